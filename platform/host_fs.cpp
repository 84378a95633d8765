// Host file system primitives of the DOS layer.
#include "platform/host_fs.h"

#include <algorithm>
#include <cerrno>

#include "platform/host/host.h"

namespace platform::host {

std::vector<std::string> listDirectory(const std::string& dir) {
  std::vector<std::string> names;
  if (currentHost().listFolder(dir, names) != 0) names.clear();
  // std::string compares through char_traits<char>, which orders bytes as unsigned.
  std::sort(names.begin(), names.end());
  return names;
}

Kind kindOf(const std::string& path) {
  HostFileInfo info;
  if (currentHost().infoAt(path, info, true) != 0) return Kind::missing;
  if (info.kind == HostKind::directory) return Kind::directory;
  if (info.kind == HostKind::regular) return Kind::regular;
  return Kind::other;
}

std::string join(const std::string& dir, const std::string& name) {
  if (!dir.empty() && dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

std::string currentDirectory() { return currentHost().currentFolder(); }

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
  return path.substr(0, slash);
}

namespace {
bool syncedOrUnsyncable(int result) { return result == 0 || errno == EINVAL || errno == EROFS; }
}  // namespace

bool syncDescriptor(int fd) { return syncedOrUnsyncable(currentHost().sync(fd)); }
bool syncDescriptorData(int fd) { return syncedOrUnsyncable(currentHost().syncData(fd)); }

}  // namespace platform::host
