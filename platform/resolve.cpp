// From DOS names to host paths. A DOS name is an optional drive ("C:"), then
// components separated by '\' or '/'; a leading separator starts at the drive's
// root, otherwise at its current directory (the process's current directory for
// the current drive, the root for any other). "." and ".." are applied to the text of the
// path, as DOS does, and ".." never climbs above the drive's root.
#include "platform/resolve.h"

#include <cerrno>

#include "platform/dos.h"
#include "platform/dos_names.h"
#include "platform/drives.h"
#include "platform/host/host.h"
#include "platform/host_fs.h"
#include "platform/last_error.h"

namespace platform::resolve {
namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

struct Parsed {
  char drive = 'C';  // the current drive when the name has none
  bool absolute = false;
  std::vector<std::string> parts;
  bool endsInSeparator = false;
};

bool parse(const char* dosName, Parsed& parsed) {
  if (dosName == nullptr) return false;
  std::string_view text(dosName);
  parsed.drive = currentDrive();
  if (text.size() >= 2 && text[1] == ':') {
    const char letter = names::upper(text[0]);
    if (letter < 'A' || letter > 'Z') return false;
    parsed.drive = letter;
    text.remove_prefix(2);
  }
  parsed.absolute = !text.empty() && isSeparator(text[0]);
  std::string part;
  for (char c : text) {
    if (!isSeparator(c)) {
      part += c;
      continue;
    }
    if (!part.empty()) parsed.parts.push_back(part);
    part.clear();
  }
  if (!part.empty()) parsed.parts.push_back(part);
  parsed.endsInSeparator = !text.empty() && isSeparator(text.back());
  return true;
}

std::string hostPath(const std::string& root, const std::vector<std::string>& components) {
  std::string path = root;
  for (const std::string& component : components) path = host::join(path, component);
  return path;
}

// Descends one directory level; false when no directory answers to the component.
bool descend(const std::string& root, std::vector<std::string>& components, const std::string& part) {
  if (part == ".") return true;
  if (part == "..") {
    if (!components.empty()) components.pop_back();
    return true;
  }
  const std::string dir = hostPath(root, components);
  // Fast path: an entry spelled exactly as asked wins without reading the directory.
  if (host::kindOf(host::join(dir, part)) == host::Kind::directory) {
    const std::string stored = currentHost().storedNameOf(host::join(dir, part));
    components.push_back(stored.empty() ? part : stored);
    return true;
  }
  const std::string* match = matchEntry(listing(dir), part, Want::directory);
  if (match == nullptr) return false;
  components.push_back(*match);
  return true;
}

}  // namespace

bool locate(const char* dosName, Located& located) {
  Parsed parsed;
  if (!parse(dosName, parsed)) return false;
  std::string root;
  if (!drives::driveRoot(parsed.drive, root)) return false;
  std::vector<std::string> components;
  const bool inCurrentFolder = !parsed.absolute && parsed.drive == currentDrive();
  if (inCurrentFolder) {
    const std::string cwd = host::currentDirectory();
    if (cwd.empty()) return false;
    components = host::splitHostPath(cwd);
    // With drive letters of the host's own, the first component is the drive ("X:").
    if (currentHost().hasDriveLetters() && !components.empty()) components.erase(components.begin());
  }
  std::string last;
  const bool lastIsFile = !parsed.parts.empty() && !parsed.endsInSeparator &&
                          parsed.parts.back() != "." && parsed.parts.back() != "..";
  if (lastIsFile) {
    last = parsed.parts.back();
    parsed.parts.pop_back();
  }
  for (const std::string& part : parsed.parts) {
    if (!descend(root, components, part)) return false;
  }
  located.dir = hostPath(root, components);
  located.last = last;
  // A name in the current directory needs no check: the system has just given it
  // as the current directory, which it only does while that directory exists.
  if (parsed.parts.empty() && inCurrentFolder) return true;
  return host::kindOf(located.dir) == host::Kind::directory;
}

const std::string* matchEntry(const Listing& dir, std::string_view request, Want want) {
  auto fits = [&](const std::string& name) {
    return want == Want::anything || host::kindOf(host::join(dir.dir, name)) == host::Kind::directory;
  };
  const auto exact = dir.entries.find(std::string(request));
  if (exact != dir.entries.end() && fits(exact->first)) return &exact->first;
  const std::string upperRequest = names::upper(request);
  const auto sameCase = dir.byUpperStem.find(std::string(names::hostStem(upperRequest)));
  if (sameCase != dir.byUpperStem.end()) {
    for (const std::string* name : sameCase->second) {
      if (names::sameIgnoringCase(*name, request) && fits(*name)) return name;
    }
  }
  const auto alias = dir.byAliasStem.find(std::string(names::hostStem(upperRequest)));
  if (alias != dir.byAliasStem.end()) {
    for (const std::string* name : alias->second) {
      if (dir.entries.at(*name) == upperRequest && fits(*name)) return name;
    }
  }
  return nullptr;
}

std::string dosPathOf(const std::string& hostPath) {
  std::string result = "C:";
  std::string dir = "/";
  const std::vector<std::string> components = host::splitHostPath(hostPath);
  std::size_t first = 0;
  // With drive letters of the host's own, "X:/..." is drive X:.
  if (currentHost().hasDriveLetters() && !components.empty() && components[0].size() == 2 &&
      components[0][1] == ':') {
    result = components[0];
    dir = components[0] + "/";
    first = 1;
  }
  const std::string drive = result;
  for (std::size_t at = first; at < components.size(); ++at) {
    const std::string& component = components[at];
    const Want want = at + 1 < components.size() ? Want::directory : Want::anything;
    const Listing& entries = listing(dir);
    std::string shown = component;
    const auto entry = entries.entries.find(component);
    if (entry != entries.entries.end() && matchEntry(entries, entry->second, want) == &entry->first) {
      shown = entry->second;
    }
    result += "\\" + shown;
    dir = host::join(dir, component);
  }
  if (result == drive) result += "\\";
  return result;
}

std::string resolveTarget(const char* dosName, bool& exists) {
  exists = false;
  Located located;
  if (!locate(dosName, located)) return {};
  if (located.last.empty() || names::hasWildcard(located.last)) return {};
  return host::join(located.dir, spellingForCreate(listing(located.dir), located.last, exists));
}

}  // namespace platform::resolve

namespace platform {

std::string resolveExisting(const char* dosName) {
  resolve::Located located;
  if (!resolve::locate(dosName, located)) {
    noteError(ENOENT);
    return {};
  }
  if (located.last.empty()) return located.dir;
  if (names::hasWildcard(located.last)) {
    noteError(ENOENT);
    return {};
  }
  // A listing kept of the directory as it is answers on its own (its exact
  // spelling first). A busy folder's recent listing answers for every name it
  // holds: trying the spelling as given first would cost a look-up that fails
  // wherever the host spells the name otherwise (upper-case DOS names of
  // lower-case files), and on some file systems each such look-up waits for the
  // folder's lock, which the other processes changing the folder keep taking.
  // Otherwise (no listing may answer, or the busy folder's holds no such name)
  // an entry spelled exactly as asked wins without reading the directory, and
  // where no listing may answer a fresh reading does.
  bool current = false;
  const resolve::Listing* kept = resolve::keptListing(located.dir, current);
  if (kept != nullptr) {
    const std::string* match = resolve::matchEntry(*kept, located.last, resolve::Want::anything);
    if (match != nullptr) return host::join(located.dir, *match);
    if (current) {
      noteError(ENOENT);
      return {};
    }
  }
  const std::string exact = host::join(located.dir, located.last);
  if (host::kindOf(exact) != host::Kind::missing) return host::joinStored(located.dir, located.last);
  // The busy folder's recent listing has already been asked.
  const std::string* match =
      kept ? nullptr : resolve::matchEntry(resolve::listing(located.dir), located.last,
                                           resolve::Want::anything);
  if (match == nullptr) {
    noteError(ENOENT);
    return {};
  }
  return host::join(located.dir, *match);
}

std::string dosNameOf(const char* name) {
  resolve::Located located;
  if (!resolve::locate(name, located)) return {};
  if (located.last.empty() || names::hasWildcard(located.last)) return {};
  const resolve::Listing& entries = resolve::listing(located.dir);
  const std::string* match = resolve::matchEntry(entries, located.last, resolve::Want::anything);
  if (match == nullptr || host::kindOf(host::join(located.dir, *match)) != host::Kind::regular) return {};
  // The DOS name must lead back to this entry, else it would name another file.
  const std::string& dos = entries.entries.at(*match);
  if (resolve::matchEntry(entries, dos, resolve::Want::anything) != match) return {};
  const std::string text(name);
  return text.substr(0, text.size() - located.last.size()) + dos;
}

std::string resolveForCreate(const char* dosName) {
  bool exists = false;
  std::string path = resolve::resolveTarget(dosName, exists);
  if (path.empty()) noteError(ENOENT);
  return path;
}

}  // namespace platform
