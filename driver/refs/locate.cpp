// Looking fonts and xrefs up through the DOS layer.
#include "driver/refs/locate.h"

#include "driver/font_search.h"
#include "platform/dos.h"

namespace refs {
namespace {

bool hasDrive(const std::string& path) { return path.size() >= 2 && path[1] == ':'; }

std::string folderOf(const std::string& dosName) {
  const std::size_t at = dosName.find_last_of("\\/:");
  return at == std::string::npos ? std::string() : dosName.substr(0, at + 1);
}

Location locationOf(const std::string& dosName) {
  Location location;
  if (dosName.empty()) return location;
  location.hostPath = platform::resolveExisting(dosName.c_str());
  location.found = !location.hostPath.empty();
  return location;
}

}  // namespace

std::string xrefDosName(const std::string& drawing, const std::string& xrefPath) {
  std::string name = xrefPath;
  const std::size_t lastPart = name.find_last_of("\\/:");
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || (lastPart != std::string::npos && dot < lastPart)) name += ".DWG";
  if (hasDrive(name)) return name;
  if (!name.empty() && (name[0] == '\\' || name[0] == '/'))
    return (hasDrive(drawing) ? drawing.substr(0, 2) : std::string()) + name;
  return folderOf(drawing) + name;
}

Location Locator::font(const std::string& fontName) {
  const auto kept = fonts_.find(fontName);
  if (kept != fonts_.end()) return kept->second;
  Location location;
  if (fontName.find_first_of("*?") == std::string::npos)
    location = locationOf(driver::locateFont(fontName.c_str()));
  fonts_.emplace(fontName, location);
  return location;
}

Location Locator::xref(const std::string& drawing, const std::string& xrefPath) {
  const std::string name = xrefDosName(drawing, xrefPath);
  const auto kept = files_.find(name);
  if (kept != files_.end()) return kept->second;
  Location location;
  platform::FindData data;
  // Only an ordinary file counts; a wildcard in a stored path names none.
  if (name.find_first_of("*?") == std::string::npos && platform::findFirst(name.c_str(), data))
    location = locationOf(folderOf(name) + data.name);
  files_.emplace(name, location);
  return location;
}

}  // namespace refs
