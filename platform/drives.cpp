// Drive letters. On a host with letters of its own (Windows) drive X: is the host
// folder "X:/"; elsewhere C: is the root and the drive map
// TALVIREN_DRIVES='D=/mnt/cad;F=/srv/proj' mounts host folders as drives.
// The map is read from the environment on every look-up, so a change of the variable
// takes effect at once; each malformed entry is reported once per process.
#include "platform/drives.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string_view>
#include <vector>

#include "platform/host/host.h"
#include "platform/host_fs.h"

namespace platform::drives {
namespace {

constexpr const char* kMapVariable = "TALVIREN_DRIVES";

char upperLetter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

void warnOnce(std::string_view entry) {
  static std::set<std::string, std::less<>> warned;
  if (!warned.insert(std::string(entry)).second) return;
  std::fprintf(stderr, "TALVIREN: ignoring malformed drive mapping \"%.*s\" in %s\n",
               static_cast<int>(entry.size()), entry.data(), kMapVariable);
}

// An entry is "L=/absolute/folder" with L a letter other than C (C: is the host root).
bool parseEntry(std::string_view entry, char& letter, std::string_view& folder) {
  if (entry.size() < 3 || !isLetter(entry[0]) || entry[1] != '=' || entry[2] != '/') return false;
  letter = upperLetter(entry[0]);
  folder = entry.substr(2);
  return letter != 'C';
}

// The folder as a plain absolute path ("/mnt//cad/./x/.." gives "/mnt/cad"), so that
// a directory reached through a drive and through C: is one directory to the layer.
std::string normalized(std::string_view folder) {
  std::vector<std::string> kept;
  for (const std::string& part : host::splitHostPath(std::string(folder))) {
    if (part == "..") {
      if (!kept.empty()) kept.pop_back();
    } else if (part != ".") {
      kept.push_back(part);
    }
  }
  std::string path;
  for (const std::string& part : kept) path += "/" + part;
  return path.empty() ? std::string(1, '/') : path;
}

}  // namespace

bool driveRoot(char letter, std::string& root) {
  letter = upperLetter(letter);
  // A host with drive letters of its own has every drive's root at "X:/".
  if (currentHost().hasDriveLetters()) {
    if (!isLetter(letter)) return false;
    root = std::string(1, letter) + ":/";
    return true;
  }
  if (letter == 'C') {
    root.assign(1, '/');  // (assigning the literal trips a false -Wrestrict of GCC 12 at -O2)
    return true;
  }
  const char* map = std::getenv(kMapVariable);
  if (map == nullptr) return false;
  std::string_view rest(map);
  std::set<char> seen;
  bool found = false;
  while (!rest.empty()) {
    const std::size_t end = rest.find(';');
    const std::string_view entry = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (entry.empty()) continue;
    char entryLetter = 0;
    std::string_view folder;
    // A second entry for a letter is malformed: the first one holds.
    if (!parseEntry(entry, entryLetter, folder) || !seen.insert(entryLetter).second) {
      warnOnce(entry);
      continue;
    }
    if (entryLetter == letter && !found) {
      root = normalized(folder);
      found = true;
    }
  }
  return found;
}

}  // namespace platform::drives
