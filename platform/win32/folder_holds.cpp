// The holds of folders on Windows: named objects of the session, looked at and
// made in the folder's gate.
#include "platform/win32/folder_holds.h"

#include <cerrno>
#include <cstdint>
#include <cwchar>

namespace platform::win32 {
namespace {

// How long a take waits for another process to leave the gate: it is in there
// for a few system calls only.
constexpr DWORD kGateWait = 1000;

std::wstring hex(uint64_t value, int digits) {
  std::wstring text(static_cast<std::size_t>(digits), L'0');
  for (int i = digits - 1; i >= 0 && value != 0; --i, value >>= 4)
    text[static_cast<std::size_t>(i)] = L"0123456789abcdef"[value & 0xF];
  return text;
}

// The objects are the session's own ("Local\"): another user's programs can
// neither take nor block the holds of this one's runs.
std::wstring objectName(const std::wstring& identity, const wchar_t* part) {
  return L"Local\\talviren-folder-" + identity + L"-" + part;
}

// True when the named object exists: some process holds a handle of it. An
// object of that name that this process may not open, or of another kind, is
// there all the same.
bool exists(const std::wstring& name) {
  HANDLE found = OpenEventW(SYNCHRONIZE, FALSE, name.c_str());
  if (found != nullptr) {
    CloseHandle(found);
    return true;
  }
  return GetLastError() != ERROR_FILE_NOT_FOUND;
}

HANDLE refuse(int error) {
  errno = error;
  return nullptr;
}

}  // namespace

std::wstring identityText(uint64_t serial, uint64_t idHigh, uint64_t idLow,
                          const std::wstring& fullPath) {
  if (idHigh != 0 || idLow != 0) return hex(serial, 16) + L"-" + hex(idHigh, 16) + hex(idLow, 16);
  uint64_t hash = 0xcbf29ce484222325;  // FNV-1a over the path's characters
  for (wchar_t c : fullPath) hash = (hash ^ static_cast<uint16_t>(c)) * 0x100000001b3;
  return hex(serial, 16) + L"-path-" + hex(hash, 16);
}

std::wstring folderIdentity(HANDLE folder) {
  // The 128-bit ID where the system has it (a 64-bit one is not unique on
  // every file system), else the 64-bit one.
  uint64_t serial = 0, high = 0, low = 0;
  FILE_ID_INFO id{};
  BY_HANDLE_FILE_INFORMATION file;
  if (GetFileInformationByHandleEx(folder, FileIdInfo, &id, sizeof id)) {
    serial = id.VolumeSerialNumber;
    for (int i = 0; i < 8; ++i) {
      low |= static_cast<uint64_t>(id.FileId.Identifier[i]) << (8 * i);
      high |= static_cast<uint64_t>(id.FileId.Identifier[8 + i]) << (8 * i);
    }
  } else if (GetFileInformationByHandle(folder, &file)) {
    serial = file.dwVolumeSerialNumber;
    low = (static_cast<uint64_t>(file.nFileIndexHigh) << 32) | file.nFileIndexLow;
  } else {
    return {};
  }
  if (high != 0 || low != 0) return identityText(serial, high, low, {});
  // No ID: the folder's full path as the system resolves the handle (its long
  // names, as they are spelled on the disk).
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFinalPathNameByHandleW(
        folder, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return identityText(serial, 0, 0, path);
    }
    path.resize(length + 1);
  }
}

FolderGate::FolderGate(const std::wstring& identity, DWORD waitMilliseconds) {
  mutex_ = CreateMutexW(nullptr, FALSE, objectName(identity, L"gate").c_str());
  if (mutex_ == nullptr) return;
  const DWORD woken = WaitForSingleObject(mutex_, waitMilliseconds);
  // Abandoned: its owner died in the gate, and left nothing half made (its
  // handles went with it).
  entered_ = woken == WAIT_OBJECT_0 || woken == WAIT_ABANDONED;
}

FolderGate::~FolderGate() {
  if (mutex_ == nullptr) return;
  if (entered_) ReleaseMutex(mutex_);
  CloseHandle(mutex_);
}

HANDLE takeFolderHold(const std::wstring& identity, bool shared) {
  const FolderGate gate(identity, kGateWait);
  if (gate.madeNoMutex()) return refuse(ENOLCK);
  if (!gate.entered()) return refuse(EWOULDBLOCK);
  const std::wstring alone = objectName(identity, L"alone");
  const std::wstring together = objectName(identity, L"shared");
  if (exists(alone) || (!shared && exists(together))) return refuse(EWOULDBLOCK);
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE hold = CreateEventW(&inherited, TRUE, FALSE, (shared ? together : alone).c_str());
  if (hold == nullptr) return refuse(GetLastError() == ERROR_ACCESS_DENIED ? EWOULDBLOCK : ENOLCK);
  // A hold alone that is there already was made by a process outside the gate.
  if (!shared && GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(hold);
    return refuse(EWOULDBLOCK);
  }
  return hold;
}

}  // namespace platform::win32
