// Indexing through the DOS layer's directory search and filling a plan.
#include "driver/refs/search_index.h"

#include "platform/dos.h"
#include "support/text_compare.h"

namespace refs {
namespace {

// addFolder starts at depth 0, so folders up to 64 levels below it are indexed and deeper ones are
// passed over without a message.
constexpr int kMostDepth = 64;

std::string upper(std::string text) {
  support::upperCaseInPlace(text.data());
  return text;
}

std::string lastPart(const std::string& name, const char* separators) {
  const std::size_t at = name.find_last_of(separators);
  return at == std::string::npos ? name : name.substr(at + 1);
}

// The names a stored name may have on disk.
std::vector<std::string> candidateNames(driver::NameKind kind, const std::string& stored) {
  // Drive and folder are dropped, so only the file name counts: the font C:\ACAD\txt becomes TXT
  // and is looked up as TXT, TXT.SHX and TXT.PFB. A name that ends in a separator leaves nothing
  // and matches nothing.
  const std::string name = upper(lastPart(stored, "\\/:"));
  if (name.empty()) return {};
  if (name.find('.') != std::string::npos) return {name};
  if (kind == driver::NameKind::xref) return {name + ".DWG"};
  return {name, name + ".SHX", name + ".PFB"};
}

}  // namespace

bool SearchIndex::addFolder(const std::string& hostFolder) {
  const std::string dos = platform::dosNameOfHostPath(hostFolder);
  platform::FindData data;
  // A hit for the bare name is taken as an ordinary file, so a folder must exist and yet give no
  // hit.
  if (dos.empty() || platform::resolveExisting(dos.c_str()).empty() || platform::findFirst(dos.c_str(), data))
    return false;
  addDosFolder(dos, 0);
  return true;
}

void SearchIndex::addDosFolder(const std::string& dos, int depth) {
  platform::FileIdentity identity;
  if (depth > kMostDepth || !platform::fileIdentity(dos.c_str(), identity)) return;
  // Device and inode identify the folder whatever path led to it. A refused insert ends the visit,
  // which stops links that loop back; folders_ outlives the call, so folders given twice or nested
  // are covered too.
  if (!folders_.insert(std::to_string(identity.device) + ":" + std::to_string(identity.inode)).second) return;
  platform::FindData data;
  for (bool more = platform::findFirst((dos + "\\*.*").c_str(), data); more; more = platform::findNext(data)) {
    const std::string file = dos + "\\" + data.name;
    byName_[upper(data.name)].insert(file);
    const std::string host = platform::resolveExisting(file.c_str());
    // An empty host name is filed under the empty key, which candidateNames never asks for.
    byName_[upper(lastPart(host, "/"))].insert(file);
  }
  for (const std::string& sub : platform::listSubfolders(dos.c_str())) addDosFolder(dos + "\\" + sub, depth + 1);
}

std::vector<std::string> SearchIndex::matches(driver::NameKind kind, const std::string& stored) const {
  // The set counts a file once even when several candidates lead to it.
  std::set<std::string> found;
  for (const std::string& name : candidateNames(kind, stored)) {
    const auto at = byName_.find(name);
    if (at != byName_.end()) found.insert(at->second.begin(), at->second.end());
  }
  return {found.begin(), found.end()};
}

void fillFromSearch(std::vector<DrawingReport>& reports, const SearchIndex& index) {
  for (DrawingReport& report : reports)
    for (NameRow& row : report.rows) {
      if (row.status != Status::missing) continue;
      const std::vector<std::string> found = index.matches(row.name.kind, row.name.value);
      if (found.empty()) {
        row.note = "no match in the search folders";
      } else if (found.size() > 1) {
        row.note = "several matches:";
        for (std::size_t i = 0; i < found.size(); ++i) row.note += (i ? "; " : " ") + found[i];
      } else if (found[0].size() > driver::nameField(row.name.kind).mostKept) {
        row.note = "the match " + found[0] + " is too long for the field";
      } else {
        // Only a single match that fits sets newValue; the other branches write just the note.
        row.newValue = found[0];
        row.note = "found by --search";
      }
    }
}

}  // namespace refs
