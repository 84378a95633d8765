// Character rules of DOS names: case folding and the 8.3 form.
#include <string_view>

#include "platform/dos_names.h"

namespace platform::names {

// Plain functions over bytes, with no locale and no shared state. isValid83 judges a whole name by
// way of the character tests, while hostStem and hostExtension cut a name without checking it. The
// views those two return point into the caller's text, which must outlive them.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = upper(c);
  return result;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

bool hasWildcard(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

bool isDosCharacter(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

namespace {
// True for an empty part, so isValid83 tests for emptiness itself.
bool allDosCharacters(std::string_view part) {
  for (char c : part) {
    if (!isDosCharacter(c)) return false;
  }
  return true;
}
}  // namespace

bool isValid83(std::string_view hostName) {
  // Splitting at the first dot leaves a second one in the extension, where it is refused: "a.b.c"
  // gives "b.c", short enough but containing a dot.
  const std::size_t dot = hostName.find('.');
  const std::string_view stem = hostName.substr(0, dot);
  if (stem.empty() || stem.size() > 8 || !allDosCharacters(stem)) return false;
  if (dot == std::string_view::npos) return true;
  const std::string_view extension = hostName.substr(dot + 1);
  return !extension.empty() && extension.size() <= 3 && allDosCharacters(extension);
}

std::string_view hostStem(std::string_view hostName) {
  const std::size_t dot = hostName.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return hostName;
  return hostName.substr(0, dot);
}

std::string_view hostExtension(std::string_view hostName) {
  const std::size_t dot = hostName.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  // "a.tar.gz" gives "gz"; "name." gives an empty view, just like a name without a dot.
  return hostName.substr(dot + 1);
}

}  // namespace platform::names
