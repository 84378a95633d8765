// TableEntry: the library's one buffer of the current table entry; the layouts of
// the tables overlay one another. (Skeleton: the table work fills in every layout.)
#pragma once

#include <cstdint>

namespace dwg {

struct BlockEntry {
  uint8_t flag;
  char name[32];
  uint8_t erased;
  int16_t refIndex;
};

struct StyleEntry {
  uint8_t erased;
  int16_t refIndex;
  char fontName[64];
};

union TableEntry {
  BlockEntry block;
  StyleEntry style;
};

}  // namespace dwg
