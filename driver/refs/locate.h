// Where a font or an xref of a drawing is on this host. Fonts are looked for as
// talviren's /B looks for them: the name itself (a name without a folder in the
// current directory), the name with .SHX and .PFB, then the folders of the ACAD
// environment variable. An xref path is taken from the drawing's folder when it
// has no drive and no leading backslash, from the root of the drawing's drive
// when it has a leading backslash, and as it stands when it has a drive (through
// the drive names of the DOS layer, TALVIREN_DRIVES); a path without an
// extension names a .DWG file. Answers are kept for the life of the object.
#pragma once

#include <map>
#include <string>

namespace refs {

struct Location {
  bool found = false;
  std::string hostPath;  // when found
};

class Locator {
 public:
  Location font(const std::string& fontName);
  // `drawing`: the drawing's absolute DOS name.
  Location xref(const std::string& drawing, const std::string& xrefPath);

 private:
  std::map<std::string, Location> fonts_;
  std::map<std::string, Location> files_;  // by DOS name looked up
};

// The DOS name an xref path names from the drawing (as described above).
std::string xrefDosName(const std::string& drawing, const std::string& xrefPath);

}  // namespace refs
