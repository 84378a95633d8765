// The file directory of an input drawing (section boundaries, table descriptors,
// header level) and the constant per-version data: version strings, header image
// lengths, header levels and record sizes.
#pragma once

#include <cstdint>

#include "dwg/table_id.h"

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
};

}  // namespace dwg
