// Windows file-system calls with the rules the DOS layer needs of them.
#include "platform/win32/files.h"

#include <climits>

namespace platform::win32 {
namespace {

constexpr int64_t kTicksPerSecond = 10'000'000;
// Seconds from 1 January 1601 to 1 January 1970.
constexpr int64_t kUnixEpochSeconds = 11'644'473'600;

}  // namespace

std::wstring wideFromDos(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > INT_MAX) return {};
  const int size = static_cast<int>(bytes.size());
  const int length = MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), size, nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), size, wide.data(), length);
  return wide;
}

bool dosFromWide(std::wstring_view wide, std::string& bytes) {
  bytes.clear();
  if (wide.empty()) return true;
  if (wide.size() > INT_MAX) return false;
  const int size = static_cast<int>(wide.size());
  BOOL lossy = FALSE;
  const int length = WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr,
                                         0, nullptr, &lossy);
  if (length <= 0 || lossy) return false;
  bytes.assign(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, wide.data(), size, bytes.data(), length,
                      nullptr, &lossy);
  if (lossy) bytes.clear();
  return !lossy;
}

std::wstring shortNameOf(const std::wstring& path) {
  const DWORD room = GetShortPathNameW(path.c_str(), nullptr, 0);
  if (room == 0) return {};
  std::wstring full(room, L'\0');
  const DWORD length = GetShortPathNameW(path.c_str(), full.data(), room);
  if (length == 0 || length >= room) return {};
  full.resize(length);
  const std::size_t slash = full.find_last_of(L"\\/");
  const std::wstring name = slash == std::wstring::npos ? full : full.substr(slash + 1);
  const std::size_t longSlash = path.find_last_of(L"\\/");
  const std::wstring longName = longSlash == std::wstring::npos ? path : path.substr(longSlash + 1);
  // A file system that keeps no short name gives the long one back; the layer's
  // own rule then names the file (a valid 8.3 name is its own alias there too).
  return name == longName ? std::wstring() : name;
}

// A file that another handle has open, even only to read its attributes (this
// program's own look at the next drawing, an indexer, a virus scanner), cannot be
// replaced while that handle lasts: the system says access denied, as it does for a
// read-only file or a folder in the way. Such a refusal is tried again for about half
// a second; a read-only file or a folder is refused at once (the caller decides).
bool replaceName(const std::wstring& from, const std::wstring& to) {
  constexpr DWORD kLongestWait = 256;  // milliseconds; the waits add up to about half a second
  for (DWORD wait = 1;; wait *= 2) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return true;
    const DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesW(to.c_str());
    const bool lasting = attributes != INVALID_FILE_ATTRIBUTES &&
                         (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY));
    if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || lasting ||
        wait > kLongestWait) {
      SetLastError(error);
      return false;
    }
    Sleep(wait);
  }
}

bool flushFile(HANDLE file) { return FlushFileBuffers(file) != 0; }

int64_t unixSecondsOf(const FILETIME& time) {
  const uint64_t ticks = (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return static_cast<int64_t>(ticks / kTicksPerSecond) - kUnixEpochSeconds;
}

FILETIME fileTimeOf(int64_t unixSeconds) {
  const int64_t seconds = unixSeconds + kUnixEpochSeconds;
  const uint64_t ticks = seconds > 0 ? static_cast<uint64_t>(seconds) * kTicksPerSecond : 0;
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
  time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return time;
}

}  // namespace platform::win32
