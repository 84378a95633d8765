// 8.3 aliases of host names that are not valid DOS names. Where the file system
// keeps a short name of its own for an entry (Windows), the stem of that name is
// the alias stem of the entry's host stem, shared by all its extensions (as below);
// the rule below names the stems the file system names not.
//
// An alias is up to six characters of the stem (spaces and dots removed, other
// characters DOS does not allow, a UTF-8 sequence counting as one, turned into
// '_', upper case), "~N", and a dot with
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
#include "platform/host/host.h"
#include "platform/host_fs.h"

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

bool isUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// A character of a host name is one byte, or one UTF-8 sequence: "café" gives "CAF_".
std::string shortened(std::string_view part, std::size_t room) {
  std::string result;
  for (std::size_t i = 0; i < part.size() && result.size() < room; ++i) {
    const char c = part[i];
    if (c == ' ' || c == '.') continue;
    if (i > 0 && isUtf8Continuation(c) && static_cast<unsigned char>(part[i - 1]) >= 0x80) continue;
    result += isDosCharacter(c) ? upper(c) : '_';
  }
  return result;
}

std::string aliasStem(const std::string& prefix, int number) {
  const std::string suffix = "~" + std::to_string(number);
  return prefix.substr(0, 8 - suffix.size()) + suffix;
}

// The short names the file system keeps for the entries that are not valid 8.3
// names and whose stem has no alias yet (empty where it keeps none, or one that is
// no valid 8.3 name either).
std::vector<std::string> fileSystemShortNames(const DirectoryAliases& aliases, const std::string& dir,
                                              const std::vector<std::string>& entries) {
  std::vector<std::string> kept(entries.size());
  Host& host = currentHost();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (isValid83(entries[i]) || aliases.aliasOfStem.count(std::string(hostStem(entries[i]))) != 0)
      continue;
    std::string name = host.shortNameOf(host::join(dir, entries[i]));
    if (isValid83(name)) kept[i] = upper(name);
  }
  return kept;
}

void numberNewStems(DirectoryAliases& aliases, const std::vector<std::string>& entries,
                    const std::vector<std::string>& shortNames) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (isValid83(entries[i])) aliases.takenStems.insert(upper(hostStem(entries[i])));
    if (!shortNames[i].empty()) aliases.takenStems.insert(std::string(hostStem(shortNames[i])));
  }
  // A stem the file system names takes the stem of the short name of its first
  // entry that has one, so every extension of the stem keeps sharing its alias.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!shortNames[i].empty())
      aliases.aliasOfStem.emplace(std::string(hostStem(entries[i])), std::string(hostStem(shortNames[i])));
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string& entry = entries[i];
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
  const std::vector<std::string> shortNames = fileSystemShortNames(aliases, dir, entries);
  numberNewStems(aliases, entries, shortNames);
  std::vector<std::string> result;
  result.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string& entry = entries[i];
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
