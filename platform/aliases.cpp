// 8.3 aliases of host names that are not valid DOS names.
//
// An alias is up to six characters of the stem (spaces and dots removed, other
// characters DOS does not allow turned into '_', upper case), "~N", and a dot with
// the first three characters of the last extension treated alike. N counts from 1
// among the host stems of the directory that shorten to the same six characters,
// in byte order; every extension of one host stem shares its number. A number
// whose alias stem is already the stem of a valid 8.3 name or of another alias is
// skipped, and when "~N" has more digits the six characters are cut so the stem
// keeps 8 characters. Numbers are kept per directory for the life of the process:
// a stem that appears later takes the next free number of its group, so creating
// a file never renumbers an existing one.
#include <map>
#include <set>
#include <string>

#include "platform/dos_names.h"

namespace platform::names {
namespace {

struct DirectoryAliases {
  std::map<std::string, std::string> aliasOfStem;  // host stem -> alias stem ("SITEPL~1")
  std::map<std::string, int> lastNumber;           // shortened stem -> last number given
  std::set<std::string> takenStems;                // stems of the DOS names in use
};

std::map<std::string, DirectoryAliases>& aliasCache() {
  static std::map<std::string, DirectoryAliases> cache;
  return cache;
}

std::string shortened(std::string_view part, std::size_t room) {
  std::string result;
  for (char c : part) {
    if (result.size() == room) break;
    if (c == ' ' || c == '.') continue;
    result += isDosCharacter(c) ? upper(c) : '_';
  }
  return result;
}

std::string aliasStem(const std::string& prefix, int number) {
  const std::string suffix = "~" + std::to_string(number);
  return prefix.substr(0, 8 - suffix.size()) + suffix;
}

void numberNewStems(DirectoryAliases& aliases, const std::vector<std::string>& entries) {
  for (const std::string& entry : entries) {
    if (isValid83(entry)) {
      aliases.takenStems.insert(upper(hostStem(entry)));
    }
  }
  for (const std::string& entry : entries) {
    if (isValid83(entry)) continue;
    const std::string stem(hostStem(entry));
    if (aliases.aliasOfStem.count(stem) != 0) continue;
    std::string prefix = shortened(stem, 6);
    if (prefix.empty()) prefix = "_";
    std::string alias;
    do {
      alias = aliasStem(prefix, ++aliases.lastNumber[prefix]);
    } while (aliases.takenStems.count(alias) != 0);
    aliases.takenStems.insert(alias);
    aliases.aliasOfStem.emplace(stem, alias);
  }
}

}  // namespace

std::vector<std::string> dosNames(const std::string& dir, const std::vector<std::string>& entries) {
  DirectoryAliases& aliases = aliasCache()[dir];
  numberNewStems(aliases, entries);
  std::vector<std::string> result;
  result.reserve(entries.size());
  for (const std::string& entry : entries) {
    if (isValid83(entry)) {
      result.push_back(upper(entry));
    } else {
      std::string name = aliases.aliasOfStem.at(std::string(hostStem(entry)));
      const std::string extension = shortened(hostExtension(entry), 3);
      if (!extension.empty()) name += "." + extension;
      result.push_back(name);
    }
  }
  return result;
}

}  // namespace platform::names
