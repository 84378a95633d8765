// From DOS names to host paths: parsing, directory walk, look-up of one component
// and the spelling of a name to be created. Internal to platform/.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>

namespace platform::resolve {

// A host directory with its entries and their DOS names, indexed for look-ups.
struct Listing {
  // Orders host names by their bytes (std::string's order) through pointers to the
  // keys of `entries`, which stay put while their entry lives.
  struct ByName {
    bool operator()(const std::string* a, const std::string* b) const { return *a < *b; }
  };
  using Group = std::set<const std::string*, ByName>;

  std::string dir;
  std::map<std::string, std::string> entries;  // host name -> DOS name, in byte order
  // Host names by upper-case host stem: every name equal to a request ignoring case
  // shares the request's group.
  std::map<std::string, Group> byUpperStem;
  // Host names with an alias (not valid 8.3 names) by the stem of their DOS name. A
  // valid 8.3 name's DOS name is itself in upper case, found through byUpperStem.
  std::map<std::string, Group> byAliasStem;
};

// The listing of a host directory, read once and kept for the life of the process
// while the directory's stamp (device, inode, modification and change times) stays
// as recorded: one stat per look-up instead of reading the directory. The layer's
// own creates, deletes and renames update the kept listing (see noteAdded). The
// reference is valid until the next call of the layer.
const Listing& listing(const std::string& dir);
// The kept listing that may answer for a directory (as listing would give it)
// after one stamp of it, else null; never reads the directory and counts no
// reading. `current`: the directory is exactly as recorded (not a busy folder
// whose listing is recent).
const Listing* keptListing(const std::string& dir, bool& current);
// A fresh reading of the directory, kept as its listing (directory search).
const Listing& freshListing(const std::string& dir);
// From now on every folder counts as busy as soon as another program changes it.
void shareFolders();
// Drops every kept listing: each folder is read again at its next look-up.
void forgetListings();
// Around every create, delete and rename of the layer's own: beforeChange forgets the
// kept listing of the entry's directory unless it is current; after the change,
// noteAdded (created, or renamed onto) or noteRemoved (deleted, or renamed away)
// applies it to the kept listing and records the directory's new stamp.
void beforeChange(const std::string& hostPath);
void noteAdded(const std::string& hostPath);
void noteRemoved(const std::string& hostPath);

// The host directory that holds the last component of a DOS name, and that last
// component as given (empty when the name ends in a separator, a drive, "." or "..").
struct Located {
  std::string dir;
  std::string last;
};
// False for a malformed name, an unmapped drive or a directory part that does not exist.
bool locate(const char* dosName, Located& located);

enum class Want { anything, directory };
// Host name of the entry a requested component names: the exact spelling, else the
// first host name (byte order) equal ignoring case, else the first whose DOS name is
// equal; null when none. Points into the listing.
const std::string* matchEntry(const Listing& dir, std::string_view request, Want want);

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
