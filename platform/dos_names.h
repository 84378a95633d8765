// DOS names of host entries: case folding, the 8.3 test, aliases and wildcards.
// Internal to platform/.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::names {

char upper(char c);
std::string upper(std::string_view text);
// ASCII letters compared without regard to case; every other byte exactly.
bool sameIgnoringCase(std::string_view a, std::string_view b);
bool hasWildcard(std::string_view text);

// Characters DOS allows in a name part: letters, digits and ! # $ % & ' ( ) - @ ^ _ ` { } ~.
bool isDosCharacter(char c);
// At most 8 allowed characters, then optionally a dot and 1 to 3 allowed characters.
bool isValid83(std::string_view hostName);

// Stem and extension of a host name, split at its last dot. A name without a dot,
// or whose only dot is its first character (".hidden"), has no extension.
std::string_view hostStem(std::string_view hostName);
std::string_view hostExtension(std::string_view hostName);

// DOS names of the entries of a directory listing (same order as `entries`, which
// is in byte order). Aliases are kept per directory for the life of the process,
// so later listings of the same directory never renumber them.
std::vector<std::string> dosNames(const std::string& dir, const std::vector<std::string>& entries);

// DOS wildcard match of an upper-case DOS name (NAME.EXT) against a pattern.
bool wildcardMatches(std::string_view pattern, std::string_view dosName);

}  // namespace platform::names
