// The Windows host: the one file of the DOS layer's Windows build that calls the
// operating system (with the calls of platform/win32/).
//
// Host paths are "X:/folder/name" for X:\folder\name, with names in the DOS code
// page (the system's OEM code page, the one of names in drawings) and the file
// system's wide characters behind them. A name the code
// page cannot spell is listed by its short name, or not at all when the file
// system keeps none. Descriptors are the C library's, over handles opened so that
// open files may be renamed and deleted (as on POSIX). A worker process is this
// program started again (platform/win32/processes.h), which changes no file
// until it comes to serve.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/host/host.h"
#include "platform/win32/files.h"
#include "platform/win32/folder_holds.h"
#include "platform/win32/processes.h"
#include "platform/win32/stop_requests.h"

namespace platform {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr std::size_t kLargestCall = 1u << 30;
constexpr int kNoChannel = 120;  // exit code of a worker whose pipe is gone
constexpr std::size_t kLongestName = 255;  // characters of one name of a path

struct ErrorCode {
  DWORD windows;
  int posix;
};
constexpr ErrorCode kErrors[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},      {ERROR_PATH_NOT_FOUND, ENOENT},
    {ERROR_INVALID_DRIVE, ENOENT},       {ERROR_BAD_NETPATH, ENOENT},
    {ERROR_BAD_PATHNAME, ENOENT},        {ERROR_INVALID_NAME, ENOENT},
    {ERROR_NOT_READY, ENOENT},           {ERROR_ACCESS_DENIED, EACCES},
    {ERROR_SHARING_VIOLATION, EACCES},   {ERROR_LOCK_VIOLATION, EACCES},
    {ERROR_WRITE_PROTECT, EROFS},        {ERROR_ALREADY_EXISTS, EEXIST},
    {ERROR_FILE_EXISTS, EEXIST},         {ERROR_DISK_FULL, ENOSPC},
    {ERROR_HANDLE_DISK_FULL, ENOSPC},    {ERROR_DIRECTORY, ENOTDIR},
    {ERROR_DIR_NOT_EMPTY, ENOTEMPTY},    {ERROR_NOT_SAME_DEVICE, EXDEV},
    {ERROR_INVALID_HANDLE, EBADF},       {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
    {ERROR_OUTOFMEMORY, ENOMEM},         {ERROR_CANT_RESOLVE_FILENAME, ELOOP},
    {ERROR_INVALID_PARAMETER, EINVAL},   {ERROR_NOT_SUPPORTED, EINVAL},
    {ERROR_INVALID_FUNCTION, EINVAL},    {ERROR_BROKEN_PIPE, EPIPE},
    {ERROR_NO_DATA, EPIPE},              {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
    {ERROR_CALL_NOT_IMPLEMENTED, ENOSYS},
};

int fail(int error) {
  errno = error;
  return -1;
}

// A worker that has not come to serve yet repeats what its starter did before
// it started workers: that must change nothing, and the host makes sure of it.
bool mayNotChange() {
  if (!win32::workerBeforeServing()) return false;
  errno = EACCES;
  return true;
}

// The system's last error as the POSIX error number the layer tells apart.
int failLast() {
  const DWORD error = GetLastError();
  for (const ErrorCode& code : kErrors)
    if (code.windows == error) return fail(code.posix);
  return fail(EIO);
}

bool isDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "X:", "X:/" or "X:/...": a full path on drive X.
bool onDrive(const std::string& path) {
  return path.size() >= 2 && isDriveLetter(path[0]) && path[1] == ':' &&
         (path.size() == 2 || path[2] == '/' || path[2] == '\\');
}

// The wide path of a host path ("\\?\X:\folder\name", which takes every name the
// file system takes and no length limit); a relative path keeps its form. False
// (errno set) for an empty path and for a path the code page cannot carry.
bool widePath(const std::string& path, std::wstring& wide) {
  if (path.empty()) return fail(ENOENT) == 0;
  const bool absolute = onDrive(path);
  std::string text = path;
  if (absolute) text = path.substr(0, 2) + "\\" + (path.size() > 3 ? path.substr(3) : std::string());
  std::replace(text.begin(), text.end(), '/', '\\');
  wide = win32::wideFromDos(text);
  if (wide.empty()) return fail(ENOENT) == 0;
  // A name longer than the file system takes is too long, not missing.
  std::size_t start = 0;
  for (std::size_t end; (end = wide.find(L'\\', start)) != std::wstring::npos || start < wide.size();
       start = end + 1) {
    if (end == std::wstring::npos) end = wide.size();
    if (end - start > kLongestName) return fail(ENAMETOOLONG) == 0;
  }
  if (absolute) wide.insert(0, L"\\\\?\\");
  return true;
}

// The host path of a full wide path ("C:\a\b", "\\?\C:\a\b"): "C:/a/b"; empty
// for another form (a share of the network) or a name the code page lacks.
std::string hostPathOf(std::wstring wide) {
  if (wide.rfind(L"\\\\?\\", 0) == 0) wide.erase(0, 4);
  std::string bytes;
  if (wide.size() < 2 || wide[1] != L':' || !win32::dosFromWide(wide, bytes)) return {};
  if (!isDriveLetter(bytes[0])) return {};
  std::string path(1, static_cast<char>(std::toupper(static_cast<unsigned char>(bytes[0]))));
  path += ":/";
  std::string rest = bytes.substr(2);
  std::replace(rest.begin(), rest.end(), '\\', '/');
  while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
  while (!rest.empty() && rest.back() == '/') rest.pop_back();
  return path + rest;
}

HANDLE handleOf(int fd) {
  if (fd < 0) return INVALID_HANDLE_VALUE;
  return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// The handle of a descriptor, or null with errno EBADF.
bool handleFor(int fd, HANDLE& handle) {
  handle = handleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) return fail(EBADF) == 0;
  return true;
}

HostTime hostTimeOf(const LARGE_INTEGER& ticks) {
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(ticks.QuadPart & 0xFFFFFFFF);
  time.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks.QuadPart) >> 32);
  return HostTime{win32::unixSecondsOf(time), (ticks.QuadPart % 10'000'000) * 100};
}

int fillFrom(HANDLE handle, HostFileInfo& info) {
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    info = HostFileInfo{};
    return 0;
  }
  BY_HANDLE_FILE_INFORMATION file;
  FILE_BASIC_INFO basic;
  if (!GetFileInformationByHandle(handle, &file) ||
      !GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic))
    return failLast();
  const DWORD attributes = file.dwFileAttributes;
  info.kind = (attributes & FILE_ATTRIBUTE_REPARSE_POINT)   ? HostKind::link
              : (attributes & FILE_ATTRIBUTE_DIRECTORY) ? HostKind::directory
                                                        : HostKind::regular;
  info.device = file.dwVolumeSerialNumber;
  info.inode = (static_cast<uint64_t>(file.nFileIndexHigh) << 32) | file.nFileIndexLow;
  info.size = static_cast<int64_t>((static_cast<uint64_t>(file.nFileSizeHigh) << 32) | file.nFileSizeLow);
  info.permissions = (attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  if (info.kind == HostKind::directory) info.permissions |= 0111;
  info.owner = 0;
  info.group = 0;
  info.links = file.nNumberOfLinks;
  info.modified = hostTimeOf(basic.LastWriteTime);
  info.changed = hostTimeOf(basic.ChangeTime.QuadPart != 0 ? basic.ChangeTime : basic.LastWriteTime);
  return 0;
}

DWORD dispositionOf(unsigned how) {
  const bool create = how & kOpenCreate;
  const bool truncate = how & kOpenTruncate;
  if (create && (how & kOpenExclusive)) return CREATE_NEW;
  if (create && truncate) return CREATE_ALWAYS;
  if (create) return OPEN_ALWAYS;
  if (truncate) return TRUNCATE_EXISTING;
  return OPEN_EXISTING;
}

// One read or write at an offset; the handle's own position stays where it was,
// as a read or write at a position leaves a POSIX descriptor's offset.
template <typename Call>
int64_t atOffset(HANDLE handle, int64_t offset, Call call) {
  LARGE_INTEGER kept{};
  const bool hasPosition = SetFilePointerEx(handle, LARGE_INTEGER{}, &kept, FILE_CURRENT);
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset) & 0xFFFFFFFF);
  at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  DWORD done = 0;
  const bool ok = call(&at, &done);
  const DWORD error = GetLastError();
  if (hasPosition) SetFilePointerEx(handle, kept, nullptr, FILE_BEGIN);
  if (ok) return done;
  if (error == ERROR_HANDLE_EOF) return 0;
  SetLastError(error);
  return failLast();
}

DWORD callSize(std::size_t size) { return static_cast<DWORD>(std::min(size, kLargestCall)); }

// Standard output and error write their bytes as they are ("\n", not "\r\n"), so
// that the program's output is the same on every host.
const bool kBinaryStandardStreams = [] {
  _setmode(1, _O_BINARY);
  _setmode(2, _O_BINARY);
  return true;
}();

class WindowsHost final : public Host {
 public:
  int open(const std::string& path, unsigned how, uint32_t permissions) override {
    const bool writes = how & (kOpenReadWrite | kOpenWrite);
    if ((writes || (how & (kOpenCreate | kOpenTruncate))) && mayNotChange()) return -1;
    std::wstring wide;
    if (!widePath(path, wide)) return -1;
    DWORD access = FILE_READ_ATTRIBUTES | ((how & kOpenWrite) ? 0 : GENERIC_READ);
    if (writes) access |= GENERIC_WRITE | FILE_WRITE_ATTRIBUTES;
    DWORD flags = FILE_FLAG_BACKUP_SEMANTICS;  // folders open too
    if (how & kOpenNoFollow) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
    flags |= (how & kOpenCreate) && !(permissions & 0222) ? FILE_ATTRIBUTE_READONLY
                                                          : FILE_ATTRIBUTE_NORMAL;
    HANDLE handle = CreateFileW(wide.c_str(), access, kShareAll, nullptr, dispositionOf(how), flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      // The system refuses to write a folder as a denied access or an existing
      // name; POSIX calls it a folder (unless the open was to make a new file).
      const DWORD error = GetLastError();
      const DWORD existing = writes && !(how & kOpenExclusive) ? GetFileAttributesW(wide.c_str())
                                                                : INVALID_FILE_ATTRIBUTES;
      if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_DIRECTORY)) return fail(EISDIR);
      SetLastError(error);
      return failLast();
    }
    const DWORD attributes = attributesOf(handle);
    int refused = 0;
    if ((how & kOpenNoFollow) && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) refused = ELOOP;
    const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    if ((how & kOpenDirectory) && !folder) refused = ENOTDIR;
    if (writes && folder) refused = EISDIR;
    if (refused != 0) {
      CloseHandle(handle);
      return fail(refused);
    }
    int crt = _O_BINARY | (writes ? 0 : _O_RDONLY) | ((how & kOpenAppend) ? _O_APPEND : 0);
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), crt);
    if (fd < 0) {
      CloseHandle(handle);
      return fail(EMFILE);
    }
    return fd;
  }
  int close(int fd) override {
    giveUpFolderHold(fd);
    return _close(fd);
  }
  int setBlocking(int fd) override { return isOpen(fd) ? 0 : fail(EBADF); }
  bool isOpen(int fd) override { return handleOf(fd) != INVALID_HANDLE_VALUE; }
  int64_t offsetOf(int fd) override {
    HANDLE handle;
    if (!handleFor(fd, handle)) return -1;
    if (GetFileType(handle) != FILE_TYPE_DISK) return fail(ESPIPE);
    LARGE_INTEGER at{};
    if (!SetFilePointerEx(handle, LARGE_INTEGER{}, &at, FILE_CURRENT)) return failLast();
    return at.QuadPart;
  }
  int64_t readAt(int fd, void* into, std::size_t size, int64_t offset) override {
    if (offset < 0) return _read(fd, into, static_cast<unsigned>(callSize(size)));
    HANDLE handle;
    if (!handleFor(fd, handle)) return -1;
    return atOffset(handle, offset, [&](OVERLAPPED* at, DWORD* done) {
      return ReadFile(handle, into, callSize(size), done, at) != 0;
    });
  }
  int64_t writeAt(int fd, const void* data, std::size_t size, int64_t offset) override {
    if (offset < 0) return _write(fd, data, static_cast<unsigned>(callSize(size)));
    HANDLE handle;
    if (!handleFor(fd, handle)) return -1;
    return atOffset(handle, offset, [&](OVERLAPPED* at, DWORD* done) {
      return WriteFile(handle, data, callSize(size), done, at) != 0;
    });
  }
  // One write after the other: the count of the bytes the slices' writes took.
  int64_t writeGatheredAt(int fd, const HostSlice* slices, int count, int64_t offset) override {
    int64_t total = 0;
    for (int i = 0; i < count; ++i) {
      const int64_t written =
          writeAt(fd, slices[i].data, slices[i].size, offset < 0 ? offset : offset + total);
      if (written < 0) return total > 0 ? total : -1;
      total += written;
      if (static_cast<std::size_t>(written) < slices[i].size) break;
    }
    return total;
  }
  // FlushFileBuffers needs a handle that may write: a descriptor opened for
  // reading is flushed through a second handle of the same file. A folder's
  // entries are made durable by the rename that changes them (write-through), and
  // a folder counts as one that cannot be synced (EINVAL); so do a console and a pipe.
  int sync(int fd) override {
    HANDLE handle;
    if (!handleFor(fd, handle)) return -1;
    if (GetFileType(handle) != FILE_TYPE_DISK) return fail(EINVAL);
    if (win32::flushFile(handle)) return 0;
    if (GetLastError() != ERROR_ACCESS_DENIED) return failLast();
    const DWORD attributes = attributesOf(handle);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return fail(EINVAL);
    HANDLE writer = ReOpenFile(handle, GENERIC_WRITE, kShareAll, 0);
    if (writer == INVALID_HANDLE_VALUE) return failLast();
    const bool flushed = win32::flushFile(writer);
    const DWORD error = GetLastError();
    CloseHandle(writer);
    SetLastError(error);
    return flushed ? 0 : failLast();
  }
  int syncData(int fd) override { return sync(fd); }
  void startWriteback(int) override {}
  int resize(int fd, int64_t size) override {
    if (mayNotChange()) return -1;
    HANDLE handle;
    if (!handleFor(fd, handle)) return -1;
    FILE_END_OF_FILE_INFO end;
    end.EndOfFile.QuadPart = size;
    return SetFileInformationByHandle(handle, FileEndOfFileInfo, &end, sizeof end) ? 0 : failLast();
  }
  int infoOf(int fd, HostFileInfo& info) override {
    HANDLE handle;
    if (!handleFor(fd, handle)) return -1;
    return fillFrom(handle, info);
  }
  int infoAt(const std::string& path, HostFileInfo& info, bool followLinks) override {
    std::wstring wide;
    if (!widePath(path, wide)) return -1;
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    HANDLE handle = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return failLast();
    const int result = fillFrom(handle, info);
    const int error = errno;
    CloseHandle(handle);
    errno = error;
    return result;
  }
  int setModified(int fd, int64_t seconds) override {
    if (mayNotChange()) return -1;
    HANDLE handle;
    if (!handleFor(fd, handle)) return -1;
    const FILETIME time = win32::fileTimeOf(seconds);
    return withAttributeAccess(handle, [&](HANDLE h) { return SetFileTime(h, nullptr, nullptr, &time) != 0; });
  }
  // The owner's write bit is the read-only attribute; Windows keeps no other bits.
  int setPermissions(int fd, uint32_t permissions) override {
    if (mayNotChange()) return -1;
    HANDLE handle;
    if (!handleFor(fd, handle)) return -1;
    FILE_BASIC_INFO basic;
    if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) return failLast();
    const DWORD before = basic.FileAttributes;
    const DWORD after = (permissions & 0200) ? (before & ~FILE_ATTRIBUTE_READONLY)
                                             : (before | FILE_ATTRIBUTE_READONLY);
    if (after == before) return 0;
    return withAttributeAccess(handle, [&](HANDLE h) { return setAttributes(h, after); });
  }
  // A file takes its owner from the account that makes it, its rights from its folder.
  int setOwner(int fd, uint32_t, uint32_t) override { return isOpen(fd) ? 0 : fail(EBADF); }

  // As on POSIX, a read-only file is replaced too: the system refuses to, so the
  // mark is taken off for the rename and put back on the old file afterwards
  // (through a handle, whatever names it then: a backup made as a second name).
  int rename(const std::string& from, const std::string& to) override {
    if (mayNotChange()) return -1;
    std::wstring source, target;
    if (!widePath(from, source) || !widePath(to, target)) return -1;
    if (win32::replaceName(source, target)) return 0;
    if (GetLastError() != ERROR_ACCESS_DENIED) return failLast();
    HANDLE old = CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, kShareAll,
                             nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (old == INVALID_HANDLE_VALUE) {
      SetLastError(ERROR_ACCESS_DENIED);
      return failLast();
    }
    const DWORD attributes = attributesOf(old);
    bool renamed = false;
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
        setAttributes(old, attributes & ~FILE_ATTRIBUTE_READONLY)) {
      renamed = win32::replaceName(source, target);
      const DWORD error = GetLastError();
      setAttributes(old, attributes);
      SetLastError(error);
    } else {
      SetLastError(ERROR_ACCESS_DENIED);
    }
    const DWORD error = GetLastError();
    CloseHandle(old);
    SetLastError(error);
    return renamed ? 0 : failLast();
  }
  // Without MOVEFILE_REPLACE_EXISTING the system refuses an existing name itself.
  int renameNoReplace(const std::string& from, const std::string& to) override {
    if (mayNotChange()) return -1;
    std::wstring source, target;
    if (!widePath(from, source) || !widePath(to, target)) return -1;
    return MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) ? 0 : failLast();
  }
  int link(const std::string& from, const std::string& to) override {
    if (mayNotChange()) return -1;
    std::wstring source, target;
    if (!widePath(from, source) || !widePath(to, target)) return -1;
    return CreateHardLinkW(target.c_str(), source.c_str(), nullptr) ? 0 : failLast();
  }
  // As on POSIX, where the file's own mode does not keep its name from going, a
  // file marked read-only is deleted too (an old backup in the way): the system
  // refuses to, so the mark is taken off first, and put back when the delete fails.
  int remove(const std::string& path) override {
    if (mayNotChange()) return -1;
    std::wstring wide;
    if (!widePath(path, wide)) return -1;
    if (DeleteFileW(wide.c_str())) return 0;
    const DWORD refused = GetLastError();
    const DWORD attributes = refused == ERROR_ACCESS_DENIED ? GetFileAttributesW(wide.c_str())
                                                            : INVALID_FILE_ATTRIBUTES;
    const DWORD writable = attributes & ~FILE_ATTRIBUTE_READONLY;
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY) ||
        (attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        !SetFileAttributesW(wide.c_str(), writable != 0 ? writable : FILE_ATTRIBUTE_NORMAL)) {
      SetLastError(refused);
      return failLast();
    }
    if (DeleteFileW(wide.c_str())) return 0;
    const DWORD error = GetLastError();
    SetFileAttributesW(wide.c_str(), attributes);
    SetLastError(error);
    return failLast();
  }
  int listFolder(const std::string& dir, std::vector<std::string>& names) override {
    std::wstring wide;
    if (!widePath(dir, wide)) return -1;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW((wide + L"\\*").c_str(), FindExInfoStandard, &found,
                                     FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return failLast();
    std::unordered_map<std::string, std::string> shortNames;
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      std::string bytes, alternate;
      if (found.cAlternateFileName[0] != L'\0' && !win32::dosFromWide(found.cAlternateFileName, alternate))
        alternate.clear();
      if (win32::dosFromWide(name, bytes)) {
        names.push_back(bytes);
        if (!alternate.empty()) shortNames.emplace(bytes, alternate);
      } else if (!alternate.empty()) {
        names.push_back(alternate);  // the only name of it the code page spells
      }
    } while (FindNextFileW(search, &found));
    const DWORD error = GetLastError();
    FindClose(search);
    std::lock_guard<std::mutex> hold(shortNamesLock_);
    shortNamesDir_ = dir;
    shortNames_ = std::move(shortNames);
    if (error == ERROR_NO_MORE_FILES) return 0;
    SetLastError(error);
    return failLast();
  }
  std::string currentFolder() override {
    const DWORD room = GetCurrentDirectoryW(0, nullptr);
    if (room == 0) return {};
    std::wstring wide(room, L'\0');
    const DWORD length = GetCurrentDirectoryW(room, wide.data());
    if (length == 0 || length >= room) return {};
    wide.resize(length);
    return hostPathOf(wide);
  }
  std::string executablePath(const char*) override {
    std::wstring wide(MAX_PATH, L'\0');
    for (;;) {
      const DWORD length = GetModuleFileNameW(nullptr, wide.data(), static_cast<DWORD>(wide.size()));
      if (length == 0) return {};
      if (length < wide.size()) {
        wide.resize(length);
        return hostPathOf(wide);
      }
      if (wide.size() > (1u << 16)) return {};
      wide.resize(wide.size() * 2);
    }
  }

  bool localTime(int64_t seconds, std::tm& local) override {
    const time_t when = static_cast<time_t>(seconds);
    return localtime_s(&local, &when) == 0;
  }
  bool fromLocalTime(std::tm& local, int64_t& seconds) override {
    const time_t when = std::mktime(&local);
    if (when == static_cast<time_t>(-1)) return false;
    seconds = when;
    return true;
  }

  bool hasDriveLetters() override { return true; }
  // The short name the last listing saw for entries of its folder, else the
  // file system's answer for the entry.
  std::string shortNameOf(const std::string& path) override {
    const std::size_t slash = path.find_last_of('/');
    if (slash != std::string::npos) {
      std::lock_guard<std::mutex> hold(shortNamesLock_);
      if (path.compare(0, slash, shortNamesDir_) == 0 && slash == shortNamesDir_.size()) {
        const auto found = shortNames_.find(path.substr(slash + 1));
        if (found != shortNames_.end()) return found->second;
      }
    }
    std::wstring wide;
    if (!widePath(path, wide)) return {};
    std::string name;
    return win32::dosFromWide(win32::shortNameOf(wide), name) ? name : std::string();
  }

  // The entry's own name as a listing of its folder gives it (its short name when
  // the code page cannot spell the long one).
  std::string storedNameOf(const std::string& path) override {
    std::wstring wide;
    if (!widePath(path, wide) || wide.find_first_of(L"*?", 4) != std::wstring::npos) return {};
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW(wide.c_str(), FindExInfoStandard, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return {};
    FindClose(search);
    std::string name;
    if (win32::dosFromWide(found.cFileName, name)) return name;
    if (found.cAlternateFileName[0] != L'\0' && win32::dosFromWide(found.cAlternateFileName, name)) return name;
    return {};
  }

  // The C library of Windows makes no streams over calls: descriptorStream serves.
  std::FILE* makeStream(void*, const HostStreamCalls&, const char*, bool) override {
    errno = ENOSYS;
    return nullptr;
  }
  std::FILE* descriptorStream(int fd, const char* mode, bool) override {
    std::string binary = mode;
    if (binary.find('b') == std::string::npos) binary += 'b';
    return _fdopen(fd, binary.c_str());
  }
  int standardOutput() override { return 1; }
  bool isTerminal(int fd) override { return _isatty(fd) != 0; }
  // A temporary file that the system deletes when its last handle closes.
  int captureStandardOutput() override {
    wchar_t folder[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"tvo", 0, name) == 0)
      return failLast();
    HANDLE file = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) return failLast();
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_BINARY);
    if (fd < 0) {
      CloseHandle(file);
      return fail(EMFILE);
    }
    const int moved = _dup2(fd, 1);
    _close(fd);
    return moved < 0 ? -1 : 0;
  }

  int processorCount() override {
    const unsigned count = std::thread::hardware_concurrency();
    return count > 0 ? static_cast<int>(count) : 1;
  }
  // In a worker, its own first start of a worker is where it serves its pipe.
  int startWorker(const std::function<int(int)>& body, const std::vector<int>&,
                  HostWorker& started) override {
    if (win32::workerBeforeServing()) {
      const int channel = win32::takeWorkerChannel();
      exitNow(channel < 0 ? kNoChannel : body(channel));
    }
    int64_t id = -1;
    int channel = -1;
    if (!win32::startWorkerProcess(id, channel)) return -1;
    started = HostWorker{id, channel};
    return 0;
  }
  int64_t send(int channel, const void* data, std::size_t size) override {
    return win32::sendOn(channel, data, size);
  }
  int64_t receive(int channel, void* into, std::size_t size) override {
    return win32::receiveOn(channel, into, size);
  }
  int waitForChannels(const std::vector<int>& channels, std::vector<bool>& ready) override {
    return win32::waitForPipes(channels, ready);
  }
  int waitForWorker(int64_t id, int& status) override { return win32::waitForProcess(id, status); }
  void onEveryFork(void (*)()) override {}  // Windows makes no copies of a process
  std::string shareWithWorkers(const std::string& name, const std::string& made) override {
    return win32::sharedWithWorkers(name, made);
  }
  [[noreturn]] void exitNow(int status) override { _exit(status); }

  // The whole file, as far as it may ever reach.
  int lockExclusive(int fd) override {
    HANDLE handle;
    if (!handleFor(fd, handle)) return -1;
    OVERLAPPED from{};
    return LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &from) ? 0 : failLast();
  }
  int unlock(int fd) override {
    HANDLE handle;
    if (!handleFor(fd, handle)) return -1;
    OVERLAPPED from{};
    return UnlockFileEx(handle, 0, MAXDWORD, MAXDWORD, &from) ? 0 : failLast();
  }

  int duplicate(int fd) override { return _dup(fd); }
  // One byte far past any data: Windows keeps every other open of the file from
  // the bytes it locks, so the mark locks none that are ever read or written.
  int lockAlone(int fd) override {
    HANDLE handle;
    if (!handleFor(fd, handle)) return -1;
    OVERLAPPED at{};
    at.Offset = MAXDWORD - 1;
    at.OffsetHigh = MAXDWORD;
    if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) return 0;
    return GetLastError() == ERROR_LOCK_VIOLATION ? fail(EWOULDBLOCK) : failLast();
  }
  // The hold of the folder lasts until its descriptor is closed
  // (platform/win32/folder_holds.h). A worker that has not come to serve yet
  // takes none: its run's holds are its own already (it inherited their
  // handles), and a hold of its own would meet them.
  int lockFolder(int fd, bool shared) override {
    HANDLE folder;
    if (!handleFor(fd, folder)) return -1;
    if (win32::workerBeforeServing()) return 0;
    const std::wstring identity = win32::folderIdentity(folder);
    if (identity.empty()) return fail(ENOLCK);
    HANDLE hold = win32::takeFolderHold(identity, shared);
    if (hold == nullptr) return -1;
    std::lock_guard<std::mutex> guard(folderHoldsLock_);
    HANDLE& kept = folderHolds_[fd];
    if (kept != nullptr) CloseHandle(kept);
    kept = hold;
    anyFolderHeld_.store(true, std::memory_order_release);
    return 0;
  }
  // The read-only attribute is all the host keeps of write rights.
  int mayWrite(const std::string& path) override {
    std::wstring wide;
    if (!widePath(path, wide)) return -1;
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return failLast();
    return (attributes & FILE_ATTRIBUTE_READONLY) ? fail(EACCES) : 0;
  }
  // Stop requests are the console's control events (platform/win32/stop_requests.h).
  void catchStopRequests() override {
    if (win32::workerBeforeServing()) win32::keepRunningOnRepeats();
    win32::catchConsoleEvents();
  }
  int stopRequest() override { return win32::stopRequest(); }
  // One stop word serves every worker: a request passed on reaches them all.
  int passStopRequest(int64_t, int signal) override {
    return win32::passStopToWorkers(signal) ? 0 : fail(ENOSYS);
  }
  int waitForConsoleInput() override { return waitForInputOrStop(); }

 private:
  // Sets the attributes; times of 0 stay as they are.
  static bool setAttributes(HANDLE handle, DWORD attributes) {
    FILE_BASIC_INFO change{};
    change.FileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(handle, FileBasicInfo, &change, sizeof change) != 0;
  }
  // A change of a file's times or attributes, through a second handle of the file
  // when the descriptor's own may not make it (a file opened for reading).
  template <typename Change>
  static int withAttributeAccess(HANDLE handle, Change change) {
    if (change(handle)) return 0;
    if (GetLastError() != ERROR_ACCESS_DENIED) return failLast();
    HANDLE writer = ReOpenFile(handle, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, kShareAll, 0);
    if (writer == INVALID_HANDLE_VALUE) return failLast();
    const bool changed = change(writer);
    const DWORD error = GetLastError();
    CloseHandle(writer);
    SetLastError(error);
    return changed ? 0 : failLast();
  }
  static DWORD attributesOf(HANDLE handle) {
    FILE_BASIC_INFO basic;
    if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic))
      return INVALID_FILE_ATTRIBUTES;
    return basic.FileAttributes;
  }

  // Standard input can be read: a console with input waiting, a pipe with bytes
  // or its end; a file or another device always. 0 at a stop request.
  static int waitForInputOrStop() {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    const DWORD type = input == nullptr || input == INVALID_HANDLE_VALUE ? FILE_TYPE_UNKNOWN : GetFileType(input);
    for (;;) {
      if (win32::takeStopWake()) return 0;
      if (type == FILE_TYPE_CHAR) {
        HANDLE both[] = {input, win32::stopEvent()};
        const DWORD woken = WaitForMultipleObjects(both[1] != nullptr ? 2 : 1, both, FALSE, INFINITE);
        if (woken == WAIT_OBJECT_0 + 1) {
          win32::takeStopWake();
          return 0;
        }
        return woken == WAIT_OBJECT_0 ? 1 : failLast();
      }
      if (type != FILE_TYPE_PIPE) return 1;
      DWORD waiting = 0;
      if (!PeekNamedPipe(input, nullptr, 0, nullptr, &waiting, nullptr) || waiting > 0) return 1;
      WaitForSingleObject(win32::stopEvent(), kInputLook);
    }
  }
  static constexpr DWORD kInputLook = 10;  // milliseconds between looks at an idle pipe

  void giveUpFolderHold(int fd) {
    if (!anyFolderHeld_.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> guard(folderHoldsLock_);
    const auto found = folderHolds_.find(fd);
    if (found == folderHolds_.end()) return;
    CloseHandle(found->second);
    folderHolds_.erase(found);
    anyFolderHeld_.store(!folderHolds_.empty(), std::memory_order_release);
  }

  // The holds of folders, by the descriptor of the folder they were taken on.
  std::mutex folderHoldsLock_;
  std::unordered_map<int, HANDLE> folderHolds_;
  std::atomic<bool> anyFolderHeld_{false};

  std::mutex shortNamesLock_;
  std::string shortNamesDir_;
  std::unordered_map<std::string, std::string> shortNames_;
};

std::atomic<Host*>& hostInUse() {
  static std::atomic<Host*> host{&windowsHost()};
  return host;
}

}  // namespace

// Never destroyed: streams the C library flushes at the very end still reach it.
Host& windowsHost() {
  static WindowsHost* const host = new WindowsHost;
  return *host;
}

Host& currentHost() { return *hostInUse().load(std::memory_order_acquire); }

Host* useHost(Host* host) {
  return hostInUse().exchange(host != nullptr ? host : &windowsHost(), std::memory_order_acq_rel);
}

}  // namespace platform
