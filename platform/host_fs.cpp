// Host file system primitives of the DOS layer.
#include "platform/host_fs.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform::host {

std::vector<std::string> listDirectory(const std::string& dir) {
  std::vector<std::string> names;
  DIR* handle = opendir(dir.c_str());
  if (handle == nullptr) return names;
  while (const dirent* entry = readdir(handle)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(handle);
  // std::string compares through char_traits<char>, which orders bytes as unsigned.
  std::sort(names.begin(), names.end());
  return names;
}

Kind kindOf(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return Kind::missing;
  if (S_ISDIR(info.st_mode)) return Kind::directory;
  if (S_ISREG(info.st_mode)) return Kind::regular;
  return Kind::other;
}

std::string join(const std::string& dir, const std::string& name) {
  if (!dir.empty() && dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

std::string currentDirectory() {
  std::string buffer(256, '\0');
  for (;;) {
    if (getcwd(buffer.data(), buffer.size()) != nullptr) {
      buffer.resize(buffer.find('\0'));
      return buffer;
    }
    if (errno != ERANGE || buffer.size() > (1u << 20)) return {};
    buffer.resize(buffer.size() * 2);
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
  return path.substr(0, slash);
}

namespace {
bool syncedOrUnsyncable(int result) { return result == 0 || errno == EINVAL || errno == EROFS; }
}  // namespace

bool syncDescriptor(int fd) { return syncedOrUnsyncable(fsync(fd)); }
bool syncDescriptorData(int fd) { return syncedOrUnsyncable(fdatasync(fd)); }

}  // namespace platform::host
