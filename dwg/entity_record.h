// EntityRecord, EntityData and ExtendedDataItem: the library's buffers of the
// current entity. (Skeleton: the entity work fills in every per-type record.)
#pragma once

#include <cstdint>

namespace dwg {

struct EntityRecord {
  uint8_t type;
  int16_t linetypeIndex;
  double thickness;
  int16_t color;
  int16_t inPaperSpace;
  double extrusion[3];
  int16_t hasExtrusion;
  int16_t hasExtendedData;
  uint8_t erased;
  int16_t layerIndex;
  uint8_t handle[8];
  int16_t handleLength;
  uint8_t entityId[4];
};

struct BlockData {
  char xrefPath[1076];
};

union EntityData {
  BlockData block;
};

struct ExtendedDataItem {
  uint8_t code;
};

}  // namespace dwg
