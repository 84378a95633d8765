// Raw header blocks an input drawing keeps for copying into an output drawing.
// (Skeleton: the header work defines the blocks.)
#pragma once

#include <cstdint>

namespace dwg {

struct RawHeaderBlocks {
  uint8_t placeholder;
};

}  // namespace dwg
