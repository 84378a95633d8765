// The drawings a command line names: a PATH is a drawing (any name), a folder
// (its .DWG files; with `recursive` those of its sub-folders too, in byte order
// of their host names) or @LIST, a text file with one PATH a line. Each drawing
// is kept once, in the order first named.
#pragma once

#include <string>
#include <vector>

namespace refs {

struct DrawingItem {
  std::string shown;  // the host path, as the user named it or as found in a folder
  std::string dos;    // its absolute DOS name
};

// False, with `error` set, when a list file cannot be read. A PATH that names
// nothing is kept as a drawing (reading it then says so).
bool collectDrawings(const std::vector<std::string>& paths, bool recursive,
                     std::vector<DrawingItem>& drawings, std::string& error);

}  // namespace refs
