// Host file system primitives of the DOS layer.
#include "platform/host_fs.h"

#include <algorithm>
#include <cerrno>

#include "platform/host/host.h"

namespace platform::host {

namespace {
unsigned gLookupFailures = 0;
}  // namespace

unsigned lookupFailures() { return gLookupFailures; }

std::vector<std::string> listDirectory(const std::string& dir) {
  std::vector<std::string> names;
  int result;
  do {
    names.clear();
    result = currentHost().listFolder(dir, names);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    names.clear();
    ++gLookupFailures;
  }
  // std::string compares through char_traits<char>, which orders bytes as unsigned.
  std::sort(names.begin(), names.end());
  return names;
}

Kind kindOf(const std::string& path) {
  HostFileInfo info;
  int result;
  do {
    result = currentHost().infoAt(path, info, true);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    // Anything but a name that is not there means the host could not look.
    if (errno != ENOENT && errno != ENOTDIR && errno != ENAMETOOLONG && errno != ELOOP)
      ++gLookupFailures;
    return Kind::missing;
  }
  if (info.kind == HostKind::directory) return Kind::directory;
  if (info.kind == HostKind::regular) return Kind::regular;
  return Kind::other;
}

std::string join(const std::string& dir, const std::string& name) {
  if (!dir.empty() && dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

std::string joinStored(const std::string& dir, const std::string& name) {
  const std::string path = join(dir, name);
  const std::string stored = currentHost().storedNameOf(path);
  return stored.empty() ? path : join(dir, stored);
}

std::string currentDirectory() {
  for (;;) {
    std::string folder = currentHost().currentFolder();
    if (!folder.empty()) return folder;
    if (errno == EINTR) continue;
    ++gLookupFailures;
    return folder;
  }
}

std::vector<std::string> splitHostPath(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string parentOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return "/";
  if (slash == 2 && path[1] == ':') return path.substr(0, 3);  // a drive's root, "X:/"

  return path.substr(0, slash);
}

namespace {
// A failed sync that still leaves nothing unwritten: EINVAL, the file (a pipe,
// a device) or its file system has no sync at all, so there is nothing it could
// make durable; EROFS on a file that is neither a regular file nor a folder (a
// device or pipe, as some systems answer there). EROFS on a regular file or a
// folder means the file system went read-only after the program wrote to it
// (remounted so after an error): what was written may never reach the disk, so
// that is a failure.
bool syncedOrUnsyncable(int fd, int result) {
  if (result == 0 || errno == EINVAL) return true;
  if (errno != EROFS) return false;
  HostFileInfo info;
  const bool special = currentHost().infoOf(fd, info) == 0 && info.kind == HostKind::other;
  errno = EROFS;
  return special;
}
}  // namespace

bool syncDescriptor(int fd) { return syncedOrUnsyncable(fd, currentHost().sync(fd)); }
bool syncDescriptorData(int fd) { return syncedOrUnsyncable(fd, currentHost().syncData(fd)); }

}  // namespace platform::host
