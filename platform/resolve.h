// From DOS names to host paths: parsing, directory walk, look-up of one component
// and the spelling of a name to be created. Internal to platform/.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::resolve {

// A host directory with its entries in byte order and their DOS names.
struct Listing {
  std::string dir;
  std::vector<std::string> names;
  std::vector<std::string> dosNames;
};
Listing listing(const std::string& dir);

// The host directory that holds the last component of a DOS name, and that last
// component as given (empty when the name ends in a separator, a drive, "." or "..").
struct Located {
  std::string dir;
  std::string last;
};
// False for a malformed name, an unmapped drive or a directory part that does not exist.
bool locate(const char* dosName, Located& located);

enum class Want { anything, directory };
// Index of the entry a requested component names: the exact spelling, else the first
// host name equal ignoring case, else the first DOS name equal; -1 when none.
int matchEntry(const Listing& dir, std::string_view request, Want want);

// Host name under which a file of the requested name is written in the directory:
// the existing entry it names (`exists` set), or the spelling a new file takes.
std::string spellingForCreate(const Listing& dir, std::string_view request, bool& exists);

// Host path of a DOS name that is to be written, as `spellingForCreate` gives it;
// empty when the name can name no file (see resolveForCreate).
std::string resolveTarget(const char* dosName, bool& exists);

// DOS form (C:\DIR\NAME.EXT) of an absolute host path under the root, each component
// by its DOS name where that name leads back to it, else by its host spelling.
std::string dosPathOf(const std::string& hostPath);

}  // namespace platform::resolve
