// Entity reader state of an input drawing and entity writer state of an output
// drawing. (Skeleton: the entity work defines the fields.)
#pragma once

#include <cstdint>

namespace dwg {

struct EntityReaderState {
  int16_t inBlockDefinitions;
  int16_t ownerPending;
};

struct EntityWriterState {
  int16_t ownerPending;
  int32_t ownerAddress;
};

}  // namespace dwg
