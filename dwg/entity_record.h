// EntityRecord and ExtendedDataItem: the library's buffers of the common fields of
// the current entity and of one extended-data item; EntityData holds its body.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dwg/entity_data.h"

namespace dwg {

// In-memory codes of the linetype index (the file codes differ per version).
constexpr int16_t kLinetypeByLayer = 0x7FFF;
constexpr int16_t kLinetypeByBlock = 0x7FFE;
// In-memory codes of the color.
constexpr int16_t kColorByLayer = 0;
constexpr int16_t kColorByBlock = -1;

struct EntityRecord {
  uint8_t type;           // 1..24, never 18 after a successful read
  int16_t linetypeIndex;  // kLinetypeByLayer, kLinetypeByBlock or a LTYPE index
  double thickness;
  int16_t color;  // kColorByLayer, kColorByBlock or 1..255
  int16_t inPaperSpace;
  double extrusion[3];
  int16_t hasExtrusion;
  int16_t hasExtendedData;
  uint8_t erased;
  int16_t layerIndex;
  uint8_t handle[8];  // right-aligned: 8 - handleLength zero bytes, then the handle bytes
  int16_t handleLength;
  uint8_t entityId[4];
};

constexpr std::size_t kExtendedDataValueSize = 256;

// One extended-data item for appendExtendedDataItem.
struct ExtendedDataItem {
  int16_t code;                           // group code 1000..1071
  uint8_t length;                         // number of value bytes of a 1004 item
  uint8_t value[kExtendedDataValueSize];  // text (zero-terminated), bytes, or reals/words in memory
                                          // order
};

}  // namespace dwg
