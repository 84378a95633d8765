// The files under the folders given with --search, indexed by name the way DOS
// finds names: without regard to case, by the host name and by its 8.3 alias.
// A missing font or xref whose file name (with .SHX or .PFB for a font, .DWG for
// an xref, when it has no extension) matches exactly one indexed file gets that
// file's DOS name as its new value; several matches are listed in the note.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "driver/copy_pass.h"
#include "driver/refs/report.h"

namespace refs {

class SearchIndex {
 public:
  // Every ordinary file under the host folder, at any depth (a folder reached
  // twice, through a link, is indexed once). False when it is no folder.
  bool addFolder(const std::string& hostFolder);
  // DOS names of the indexed files that a stored name may be, in byte order.
  std::vector<std::string> matches(driver::NameKind kind, const std::string& stored) const;

 private:
  void addDosFolder(const std::string& dos, int depth);
  std::map<std::string, std::set<std::string>> byName_;  // upper-case name -> DOS names
  std::set<std::string> folders_;  // identities of the folders indexed
};

// Fills the new value (or the note) of every missing name of the reports.
void fillFromSearch(std::vector<DrawingReport>& reports, const SearchIndex& index);

}  // namespace refs
