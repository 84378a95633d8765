// Reads back from a drawing on disk the names that TALVIREN changes: the menu
// name, the font of every live STYLE entry, and the xref path of every BLOCK
// entity (in the entities section and at the head of each block definition).
// The library must be started.
#pragma once

#include <string>
#include <vector>

namespace tools {

struct DrawingNameReport {
  bool opened = false;
  std::string menu;
  std::vector<std::string> fonts;            // live STYLE entries, in table order
  std::vector<std::string> entityXrefs;      // BLOCK entities of the entities section
  std::vector<std::string> definitionXrefs;  // the BLOCK entity of each live definition
  std::vector<bool> definitionXrefErased;
};

DrawingNameReport readDrawingNames(const char* dosName);

}  // namespace tools
