// The file directory of an input drawing as readHeader found it: section
// boundaries, table starts and record sizes, header level.
#pragma once

#include <cstdint>

#include "dwg/tables.h"
#include "format/directory_layout.h"

namespace dwg {

struct InputDirectory {
  int32_t entitiesStart;
  int32_t entitiesEnd;
  int32_t blocksStart;
  int32_t blocksSize;
  int32_t extraStart;
  int32_t extraEnd;
  int32_t tableStart[kTableCount];   // by Table
  uint16_t recordSize[kTableCount];  // by Table
  int16_t headerLevel;
  uint8_t settingsBlock[14];
  // "AC1006" files: the descriptor-like 10 bytes at 0x512, kept but not read.
  TableDescriptor ac1006Descriptor;
};

}  // namespace dwg
