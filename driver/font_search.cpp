// The font search: each look-up is a directory search for an ordinary file.
#include "driver/font_search.h"

#include <cstring>
#include <string>

#include "platform/dos.h"
#include "support/path_parts.h"

namespace driver {
namespace {

constexpr const char* kFontExtensions[] = {".SHX", ".PFB"};

// The DOS name of the ordinary file a name finds, or "".
std::string foundFile(const std::string& name) {
  platform::FindData data;
  if (!platform::findFirst(name.c_str(), data)) return {};
  const std::size_t folder = name.find_last_of("\\/:");
  std::string found = (folder == std::string::npos ? std::string() : name.substr(0, folder + 1)) + data.name;
  platform::findClose(data);
  return found;
}

bool isEntrySeparator(char c) { return c == ';' || c == ' '; }

// Looks for the font in every directory of the ACAD variable, with `extension`
// added when the font name has none.
std::string searchAcadPath(const char* acad, const char* fontName, bool hasExtension,
                           const char* extension) {
  const char* p = acad;
  for (;;) {
    while (*p && isEntrySeparator(*p)) ++p;
    if (!*p) return {};
    const char* start = p;
    while (*p && !isEntrySeparator(*p)) ++p;
    std::string candidate(start, p);
    char last = candidate.back();
    if (last != ':' && last != '\\') candidate += '\\';
    candidate += fontName;
    if (!hasExtension) candidate += extension;
    if (std::string found = foundFile(candidate); !found.empty()) return found;
  }
}

}  // namespace

std::string locateFont(const char* fontName) {
  if (std::string found = foundFile(fontName); !found.empty()) return found;
  support::SplitPath parts = support::splitPath(fontName);
  bool hasExtension = parts.extension[0] != '\0';
  if (!hasExtension) {
    std::string base = std::string(parts.drive) + parts.directory + parts.fileName;
    for (const char* extension : kFontExtensions)
      if (std::string found = foundFile(base + extension); !found.empty()) return found;
  }
  if (parts.drive[0] || parts.directory[0]) return {};
  const char* acad = platform::getEnv("ACAD");
  if (!acad) return {};
  for (const char* extension : kFontExtensions)
    if (std::string found = searchAcadPath(acad, fontName, hasExtension, extension); !found.empty())
      return found;
  return {};
}

bool searchFont(const char* fontName) {
  if (!locateFont(fontName).empty()) return true;
  // Without ACAD a font without a folder counts as found: nothing says where
  // else it could be.
  support::SplitPath parts = support::splitPath(fontName);
  return !parts.drive[0] && !parts.directory[0] && platform::getEnv("ACAD") == nullptr;
}

}  // namespace driver
