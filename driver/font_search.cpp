// The font search: each look-up is a directory search for an ordinary file.
#include "driver/font_search.h"

#include <cstring>
#include <string>

#include "platform/dos.h"
#include "support/path_parts.h"

namespace driver {
namespace {

constexpr const char* kFontExtensions[] = {".SHX", ".PFB"};

bool fileExists(const std::string& name) {
  platform::FindData data;
  bool found = platform::findFirst(name.c_str(), data);
  platform::findClose(data);
  return found;
}

bool isEntrySeparator(char c) { return c == ';' || c == ' '; }

// Looks for the font in every directory of the ACAD variable, with `extension`
// added when the font name has none.
bool searchAcadPath(const char* acad, const char* fontName, bool hasExtension,
                    const char* extension) {
  const char* p = acad;
  for (;;) {
    while (*p && isEntrySeparator(*p)) ++p;
    if (!*p) return false;
    const char* start = p;
    while (*p && !isEntrySeparator(*p)) ++p;
    std::string candidate(start, p);
    char last = candidate.back();
    if (last != ':' && last != '\\') candidate += '\\';
    candidate += fontName;
    if (!hasExtension) candidate += extension;
    if (fileExists(candidate)) return true;
  }
}

}  // namespace

bool searchFont(const char* fontName) {
  if (fileExists(fontName)) return true;
  support::SplitPath parts = support::splitPath(fontName);
  bool hasExtension = parts.extension[0] != '\0';
  if (!hasExtension) {
    std::string base = std::string(parts.drive) + parts.directory + parts.fileName;
    for (const char* extension : kFontExtensions)
      if (fileExists(base + extension)) return true;
  }
  if (parts.drive[0] || parts.directory[0]) return false;
  const char* acad = platform::getEnv("ACAD");
  if (!acad) return true;
  for (const char* extension : kFontExtensions)
    if (searchAcadPath(acad, fontName, hasExtension, extension)) return true;
  return false;
}

}  // namespace driver
