// Directory listings of the DOS layer, kept per host directory and checked against
// the directory's stamp at every look-up. A batch over a folder of thousands of
// drawings looks names up several times per drawing; reading the folder each time
// made that quadratic. A change by any program changes the stamp (the kernel gives
// a change that follows a stat a finer time than the last one), so a kept listing
// is used while nothing changed but what the layer itself recorded, and in a busy
// folder (see kBusyAfter) for at most a second after its reading.
#include <chrono>

#include "platform/dos.h"
#include "platform/dos_names.h"
#include "platform/host/host.h"
#include "platform/host_fs.h"
#include "platform/resolve.h"

namespace platform::resolve {
namespace {

struct Stamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  HostTime modified;
  HostTime changed;
  bool operator==(const Stamp&) const = default;
};

bool stampOf(const std::string& dir, Stamp& stamp) {
  HostFileInfo info;
  if (currentHost().infoAt(dir, info, true) != 0 || info.kind != HostKind::directory) return false;
  stamp = Stamp{info.device, info.inode, info.modified, info.changed};
  return true;
}

using Clock = std::chrono::steady_clock;

// A folder that other programs keep changing (other runs of this program side by
// side, each on its own drawings) would be read again at nearly every look-up. After
// this many readings caused by other programs, a changed folder is read again only
// when its kept listing is older than kBusyRefresh; in between, the kept listing
// (with this process's own changes) answers.
constexpr int kBusyAfter = 32;
constexpr Clock::duration kBusyRefresh = std::chrono::seconds(1);

struct Kept {
  Stamp stamp;
  Listing listing;
  int rereadsForOthers = 0;
  Clock::time_point readAt;
  bool valid = false;  // false: read again at the next look-up, take no changes
};

// Set when this process's folders are changed by its own worker processes, each
// on drawings of its own: every folder then counts as busy from its first change.
bool& sharedFolders() {
  static bool shared = false;
  return shared;
}

std::map<std::string, Kept>& kept() {
  static std::map<std::string, Kept> listings;
  return listings;
}

void index(Listing& l, std::map<std::string, std::string>::iterator entry) {
  const std::string& host = entry->first;
  l.byUpperStem[names::upper(names::hostStem(host))].insert(&host);
  if (!names::isValid83(host)) l.byAliasStem[std::string(names::hostStem(entry->second))].insert(&host);
}

void unindex(Listing& l, std::map<std::string, std::string>::iterator entry) {
  auto drop = [&](std::map<std::string, Listing::Group>& groups, const std::string& key) {
    auto group = groups.find(key);
    if (group == groups.end()) return;
    group->second.erase(&entry->first);
    if (group->second.empty()) groups.erase(group);
  };
  drop(l.byUpperStem, names::upper(names::hostStem(entry->first)));
  drop(l.byAliasStem, std::string(names::hostStem(entry->second)));
}

void read(Listing& l, const std::string& dir) {
  l = Listing{};
  l.dir = dir;
  const std::vector<std::string> hostNames = host::listDirectory(dir);
  const std::vector<std::string> dosNames = names::dosNames(dir, hostNames);
  for (std::size_t i = 0; i < hostNames.size(); ++i) {
    index(l, l.entries.emplace_hint(l.entries.end(), hostNames[i], dosNames[i]));
  }
}

// A changed folder whose kept listing may still answer: a busy one, read recently.
bool busyAndRecent(const Kept& k) {
  const int busyAfter = sharedFolders() ? 0 : kBusyAfter;
  return k.rereadsForOthers >= busyAfter && Clock::now() - k.readAt < kBusyRefresh;
}

// The kept listing of a directory when it may answer: the directory is still as
// recorded, or it is a busy folder whose listing is recent.
Kept* usable(const std::string& dir) {
  auto found = kept().find(dir);
  if (found == kept().end()) return nullptr;
  Kept& k = found->second;
  Stamp now;
  if (!k.valid || !stampOf(dir, now)) return nullptr;
  if (now == k.stamp || busyAndRecent(k)) return &k;
  ++k.rereadsForOthers;
  return nullptr;
}

// The stamp is taken before the reading, so a change during the reading shows at
// the next look-up. A directory that cannot be stamped is read at every look-up.
const Listing& reread(const std::string& dir) {
  Kept& k = kept()[dir];
  k.stamp = Stamp{};
  stampOf(dir, k.stamp);
  k.readAt = Clock::now();
  k.valid = true;
  read(k.listing, dir);
  return k.listing;
}

// Applies one change of the layer's own to the kept listing (which beforeChange
// left only when it could answer), then records the directory's new stamp.
template <typename Change>
void note(const std::string& hostPath, Change change) {
  const std::string dir = host::parentOf(hostPath);
  auto found = kept().find(dir);
  if (found == kept().end() || !found->second.valid) return;
  const std::string name = hostPath.substr(hostPath.find_last_of('/') + 1);
  change(found->second.listing, name);
  if (!stampOf(dir, found->second.stamp)) found->second.valid = false;
}

}  // namespace

const Listing& listing(const std::string& dir) {
  if (Kept* k = usable(dir)) return k->listing;
  return reread(dir);
}

const Listing* keptListing(const std::string& dir, bool& current) {
  current = false;
  auto found = kept().find(dir);
  Stamp now;
  if (found == kept().end() || !found->second.valid || !stampOf(dir, now)) return nullptr;
  const Kept& k = found->second;
  current = now == k.stamp;
  return current || busyAndRecent(k) ? &k.listing : nullptr;
}

const Listing& freshListing(const std::string& dir) { return reread(dir); }

void shareFolders() { sharedFolders() = true; }

void forgetListings() { kept().clear(); }

void beforeChange(const std::string& hostPath) {
  const std::string dir = host::parentOf(hostPath);
  auto found = kept().find(dir);
  if (found != kept().end() && usable(dir) == nullptr) found->second.valid = false;
}

void noteAdded(const std::string& hostPath) {
  note(hostPath, [](Listing& l, const std::string& name) {
    if (l.entries.count(name) != 0) return;
    const std::string dosName = names::dosNames(l.dir, {name}).front();
    index(l, l.entries.emplace(name, dosName).first);
  });
}

void noteRemoved(const std::string& hostPath) {
  note(hostPath, [](Listing& l, const std::string& name) {
    auto entry = l.entries.find(name);
    if (entry == l.entries.end()) return;
    unindex(l, entry);
    l.entries.erase(entry);
  });
}

}  // namespace platform::resolve

namespace platform {
void shareFolders() { resolve::shareFolders(); }
void forgetListings() { resolve::forgetListings(); }
}  // namespace platform
