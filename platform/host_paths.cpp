// The DOS names of host paths that a Linux command was given, and the sub-folders
// of a folder (directory search reports ordinary files only).
#include <filesystem>

#include "platform/dos.h"
#include "platform/host_fs.h"
#include "platform/resolve.h"

namespace platform {

std::string dosNameOfHostPath(const std::string& hostPath) {
  if (hostPath.empty()) return {};
  std::filesystem::path path(hostPath);
  if (path.is_relative()) {
    const std::string here = host::currentDirectory();
    if (here.empty()) return {};
    path = std::filesystem::path(here) / path;
  }
  // With "/" between the names on every host (Windows writes "\\" otherwise).
  std::string normal = path.lexically_normal().generic_string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return resolve::dosPathOf(normal);
}

std::vector<std::string> listSubfolders(const char* dosFolder) {
  std::vector<std::string> folders;
  const std::string dir = resolveExisting(dosFolder);
  if (dir.empty() || host::kindOf(dir) != host::Kind::directory) return folders;
  for (const auto& [hostName, dosName] : resolve::freshListing(dir).entries) {
    if (hostName[0] == '.') continue;
    if (host::kindOf(host::join(dir, hostName)) == host::Kind::directory)
      folders.push_back(dosName);
  }
  return folders;
}

}  // namespace platform
