// DOS wildcard matching. The pattern is laid out like a DOS search template of an
// 8-character name and a 3-character extension: '*' fills the rest of its part
// with '?', the rest of a part is padded with spaces, and a '?' matches any
// character including the padding, so it matches one character or none at the end
// of a part. A pattern without a dot has an empty extension and matches only
// names without one; "*.*" matches every name.
#include <array>

#include "platform/dos_names.h"

namespace platform::names {
namespace {

constexpr std::size_t kNameRoom = 8;
constexpr std::size_t kExtensionRoom = 3;
constexpr std::size_t kTemplateSize = kNameRoom + kExtensionRoom;
using Template = std::array<char, kTemplateSize>;

void fillPart(std::string_view part, char* out, std::size_t room, bool isPattern) {
  std::size_t i = 0;
  for (; i < room && i < part.size(); ++i) {
    if (isPattern && part[i] == '*') break;
    out[i] = upper(part[i]);
  }
  const char fill = (isPattern && i < part.size() && part[i] == '*') ? '?' : ' ';
  for (; i < room; ++i) out[i] = fill;
}

// Name part up to the first dot, extension part after it (DOS names hold one dot).
Template layOut(std::string_view text, bool isPattern) {
  Template laid{};
  const std::size_t dot = text.find('.');
  fillPart(text.substr(0, dot), laid.data(), kNameRoom, isPattern);
  const std::string_view extension = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  fillPart(extension, laid.data() + kNameRoom, kExtensionRoom, isPattern);
  return laid;
}

}  // namespace

bool wildcardMatches(std::string_view pattern, std::string_view dosName) {
  const Template wanted = layOut(pattern, true);
  const Template name = layOut(dosName, false);
  for (std::size_t i = 0; i < kTemplateSize; ++i) {
    if (wanted[i] != '?' && wanted[i] != name[i]) return false;
  }
  return true;
}

}  // namespace platform::names
