// Block-definition and VX table state of input and output drawings.
// (Skeleton: the block-definition and VX work defines the fields.)
#pragma once

#include <cstdint>

namespace dwg {

struct BlockReaderState {
  int32_t placeholder;
};

struct VxState {
  int16_t viewportCount;
  int32_t viewportPositions[128];
};

}  // namespace dwg
