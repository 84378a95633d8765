// Directory listings of the DOS layer, kept per host directory and checked against
// the directory's stamp at every look-up. A batch over a folder of thousands of
// drawings looks names up several times per drawing; reading the folder each time
// made that quadratic. A change by any program changes the stamp (the kernel gives
// a change that follows a stat a finer time than the last one), so a kept listing
// is used only while nothing changed but what the layer itself recorded.
#include <sys/stat.h>

#include "platform/dos_names.h"
#include "platform/host_fs.h"
#include "platform/resolve.h"

namespace platform::resolve {
namespace {

struct Stamp {
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  timespec changed{};
  bool operator==(const Stamp& o) const {
    return device == o.device && inode == o.inode && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
           changed.tv_nsec == o.changed.tv_nsec;
  }
};

bool stampOf(const std::string& dir, Stamp& stamp) {
  struct stat info {};
  if (stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  stamp = Stamp{info.st_dev, info.st_ino, info.st_mtim, info.st_ctim};
  return true;
}

struct Kept {
  Stamp stamp;
  Listing listing;
};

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

// The kept listing of a directory when the directory is still as recorded.
Kept* current(const std::string& dir) {
  auto found = kept().find(dir);
  if (found == kept().end()) return nullptr;
  Stamp now;
  if (stampOf(dir, now) && now == found->second.stamp) return &found->second;
  return nullptr;
}

// The stamp is taken before the reading, so a change during the reading shows at
// the next look-up. A directory that cannot be stamped is read at every look-up.
const Listing& reread(const std::string& dir) {
  Kept& k = kept()[dir];
  k.stamp = Stamp{};
  stampOf(dir, k.stamp);
  read(k.listing, dir);
  return k.listing;
}

// Applies one change of the layer's own to the kept listing (which beforeChange
// left only when it was current), then records the directory's new stamp.
template <typename Change>
void note(const std::string& hostPath, Change change) {
  const std::string dir = host::parentOf(hostPath);
  auto found = kept().find(dir);
  if (found == kept().end()) return;
  const std::string name = hostPath.substr(hostPath.find_last_of('/') + 1);
  change(found->second.listing, name);
  if (!stampOf(dir, found->second.stamp)) kept().erase(found);
}

}  // namespace

const Listing& listing(const std::string& dir) {
  if (Kept* k = current(dir)) return k->listing;
  return reread(dir);
}

const Listing& freshListing(const std::string& dir) { return reread(dir); }

void beforeChange(const std::string& hostPath) {
  const std::string dir = host::parentOf(hostPath);
  if (kept().count(dir) != 0 && current(dir) == nullptr) kept().erase(dir);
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
