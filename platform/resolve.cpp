// From DOS names to host paths. A DOS name is an optional drive ("C:"), then
// components separated by '\' or '/'; a leading separator starts at the drive's
// root, otherwise at its current directory (the process's current directory for
// C:, the root for a mapped drive). "." and ".." are applied to the text of the
// path, as DOS does, and ".." never climbs above the drive's root.
#include "platform/resolve.h"

#include "platform/dos.h"
#include "platform/dos_names.h"
#include "platform/drives.h"
#include "platform/host_fs.h"

namespace platform::resolve {
namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

struct Parsed {
  char drive = 'C';
  bool absolute = false;
  std::vector<std::string> parts;
  bool endsInSeparator = false;
};

bool parse(const char* dosName, Parsed& parsed) {
  if (dosName == nullptr) return false;
  std::string_view text(dosName);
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
    components.push_back(part);
    return true;
  }
  const Listing entries = listing(dir);
  const int index = matchEntry(entries, part, Want::directory);
  if (index < 0) return false;
  components.push_back(entries.names[static_cast<std::size_t>(index)]);
  return true;
}

}  // namespace

Listing listing(const std::string& dir) {
  Listing result;
  result.dir = dir;
  result.names = host::listDirectory(dir);
  result.dosNames = names::dosNames(dir, result.names);
  return result;
}

bool locate(const char* dosName, Located& located) {
  Parsed parsed;
  if (!parse(dosName, parsed)) return false;
  std::string root;
  if (!drives::driveRoot(parsed.drive, root)) return false;
  std::vector<std::string> components;
  if (parsed.drive == 'C' && !parsed.absolute) {
    const std::string cwd = host::currentDirectory();
    if (cwd.empty()) return false;
    components = host::splitHostPath(cwd);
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
  return host::kindOf(located.dir) == host::Kind::directory;
}

int matchEntry(const Listing& dir, std::string_view request, Want want) {
  auto fits = [&](std::size_t i) {
    return want == Want::anything || host::kindOf(host::join(dir.dir, dir.names[i])) == host::Kind::directory;
  };
  const std::string upperRequest = names::upper(request);
  for (std::size_t i = 0; i < dir.names.size(); ++i) {
    if (dir.names[i] == request && fits(i)) return static_cast<int>(i);
  }
  for (std::size_t i = 0; i < dir.names.size(); ++i) {
    if (names::sameIgnoringCase(dir.names[i], request) && fits(i)) return static_cast<int>(i);
  }
  for (std::size_t i = 0; i < dir.names.size(); ++i) {
    if (dir.dosNames[i] == upperRequest && fits(i)) return static_cast<int>(i);
  }
  return -1;
}

std::string dosPathOf(const std::string& hostPath) {
  std::string result = "C:";
  std::string dir = "/";
  for (const std::string& component : host::splitHostPath(hostPath)) {
    const Listing entries = listing(dir);
    std::string shown = component;
    for (std::size_t i = 0; i < entries.names.size(); ++i) {
      if (entries.names[i] != component) continue;
      if (matchEntry(entries, entries.dosNames[i], Want::anything) == static_cast<int>(i)) {
        shown = entries.dosNames[i];
      }
      break;
    }
    result += "\\" + shown;
    dir = host::join(dir, component);
  }
  if (result == "C:") result += "\\";
  return result;
}

std::string resolveTarget(const char* dosName, bool& exists) {
  exists = false;
  Located located;
  if (!locate(dosName, located)) return {};
  if (located.last.empty() || names::hasWildcard(located.last)) return {};
  const Listing entries = listing(located.dir);
  return host::join(located.dir, spellingForCreate(entries, located.last, exists));
}

}  // namespace platform::resolve

namespace platform {

std::string resolveExisting(const char* dosName) {
  resolve::Located located;
  if (!resolve::locate(dosName, located)) return {};
  if (located.last.empty()) return located.dir;
  if (names::hasWildcard(located.last)) return {};
  const std::string exact = host::join(located.dir, located.last);
  if (host::kindOf(exact) != host::Kind::missing) return exact;
  const resolve::Listing entries = resolve::listing(located.dir);
  const int index = resolve::matchEntry(entries, located.last, resolve::Want::anything);
  if (index < 0) return {};
  return host::join(located.dir, entries.names[static_cast<std::size_t>(index)]);
}

std::string resolveForCreate(const char* dosName) {
  bool exists = false;
  return resolve::resolveTarget(dosName, exists);
}

}  // namespace platform
