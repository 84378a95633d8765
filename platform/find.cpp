// Directory search (find first / find next) for ordinary files; names beginning
// with a dot are the host's hidden files and are never reported. The matches of a
// search are collected when it starts, in byte order of their host names, so files
// created during the search neither appear nor disturb it; each DOS name is
// reported once.
#include <algorithm>
#include <cstring>
#include <set>

#include "platform/dos.h"
#include "platform/dos_names.h"
#include "platform/host_fs.h"
#include "platform/resolve.h"

namespace platform {
namespace {

struct Search {
  std::vector<std::string> matches;
  std::size_t next = 0;
};

std::vector<std::string> collectMatches(const char* dosPattern) {
  std::vector<std::string> matches;
  resolve::Located located;
  if (!resolve::locate(dosPattern, located) || located.last.empty()) return matches;
  const resolve::Listing& entries = resolve::freshListing(located.dir);
  std::set<std::string> reported;
  for (const auto& [hostName, dosName] : entries.entries) {
    if (hostName[0] == '.' || !names::wildcardMatches(located.last, dosName)) continue;
    if (host::kindOf(host::join(located.dir, hostName)) != host::Kind::regular) continue;
    if (reported.insert(dosName).second) matches.push_back(dosName);
  }
  return matches;
}

bool deliverNext(FindData& data) {
  auto* search = static_cast<Search*>(data.state);
  if (search == nullptr) return false;
  if (search->next >= search->matches.size()) {
    findClose(data);
    return false;
  }
  const std::string& name = search->matches[search->next++];
  std::memset(data.name, 0, sizeof data.name);
  std::memcpy(data.name, name.data(), std::min(name.size(), sizeof data.name - 1));
  return true;
}

}  // namespace

bool findFirst(const char* dosPattern, FindData& data) {
  findClose(data);
  std::memset(data.name, 0, sizeof data.name);
  const unsigned failuresBefore = host::lookupFailures();
  std::vector<std::string> matches = collectMatches(dosPattern);
  data.failed = host::lookupFailures() != failuresBefore;
  if (matches.empty()) return false;
  data.state = new Search{std::move(matches), 0};
  return deliverNext(data);
}

bool findNext(FindData& data) { return deliverNext(data); }

void findClose(FindData& data) {
  delete static_cast<Search*>(data.state);
  data.state = nullptr;
}

}  // namespace platform
