// Expanding PATH arguments through the DOS layer's names.
#include "driver/refs/drawing_set.h"

#include <fstream>
#include <set>

#include "platform/dos.h"
#include "support/text_compare.h"

namespace refs {
namespace {

class Collector {
 public:
  Collector(bool recursive, std::vector<DrawingItem>& drawings)
      : recursive_(recursive), drawings_(drawings) {}

  bool path(const std::string& path, std::string& error) {
    if (path.size() > 1 && path[0] == '@') return list(path.substr(1), error);
    const std::string dos = platform::dosNameOfHostPath(path);
    platform::FindData data;
    if (!dos.empty() && !platform::findFirst(dos.c_str(), data) &&
        !platform::resolveExisting(dos.c_str()).empty()) {
      folder(path, dos);
      return true;
    }
    add(path, dos);
    return true;
  }

 private:
  bool list(const std::string& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      error = "cannot read the list file " + file;
      return false;
    }
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty()) continue;
      if (!path(line, error)) return false;
    }
    return true;
  }

  void folder(const std::string& shown, const std::string& dos) {
    const std::string prefix = shown.empty() || shown.back() == '/' ? shown : shown + "/";
    platform::FindData data;
    for (bool more = platform::findFirst((dos + "\\*.DWG").c_str(), data); more;
         more = platform::findNext(data)) {
      const std::string child = dos + "\\" + data.name;
      add(prefix + hostName(child), child);
    }
    if (!recursive_) return;
    for (const std::string& sub : platform::listSubfolders(dos.c_str())) {
      const std::string child = dos + "\\" + sub;
      folder(prefix + hostName(child), child);
    }
  }

  static std::string hostName(const std::string& dos) {
    const std::string host = platform::resolveExisting(dos.c_str());
    const std::size_t slash = host.rfind('/');
    return slash == std::string::npos ? host : host.substr(slash + 1);
  }

  void add(const std::string& shown, const std::string& dos) {
    std::string key = dos;
    support::upperCaseInPlace(key.data());
    if (seen_.insert(key).second) drawings_.push_back({shown, dos});
  }

  bool recursive_;
  std::vector<DrawingItem>& drawings_;
  std::set<std::string> seen_;
};

}  // namespace

bool collectDrawings(const std::vector<std::string>& paths, bool recursive,
                     std::vector<DrawingItem>& drawings, std::string& error) {
  Collector collector(recursive, drawings);
  for (const std::string& path : paths)
    if (!collector.path(path, error)) return false;
  return true;
}

}  // namespace refs
