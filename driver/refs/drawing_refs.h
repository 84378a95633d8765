// What a drawing refers to, as the copy pass sees it: the header's menu name,
// the font and big font of every live text style and the path of every xref
// (the BLOCK entity that opens the definition of a live BLOCK entry), each with
// the record that holds it. The names are the stored bytes. The drawing library
// must be started.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "driver/copy_pass.h"

namespace refs {

struct StoredName {
  driver::NameKind kind;
  int32_t record;     // STYLE or BLOCK entry; 0 for the menu
  std::string entry;  // the style's or the block's name ("" for the menu)
  std::string value;  // the stored bytes
};

struct DrawingRefs {
  bool readable = false;
  std::string error;    // why not, when not readable
  std::string version;  // "AC1002" ... "AC1009"
  std::vector<StoredName> names;  // in file order: menu, styles, xrefs
};

DrawingRefs readDrawingRefs(const char* dosName);

}  // namespace refs
