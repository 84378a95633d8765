// EntityRecord and ExtendedDataItem: the library's buffers of the common fields of
// the current entity and of one extended-data item; EntityData holds its body.
// (Skeleton: the entity-record work completes them.)
#pragma once

#include <cstdint>

#include "dwg/entity_data.h"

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

struct ExtendedDataItem {
  int16_t code;
};

}  // namespace dwg
