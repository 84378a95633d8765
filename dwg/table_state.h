// Positioning state of the table readers of an input drawing.
// (Skeleton: the table work defines the fields.)
#pragma once

#include <cstdint>

#include "dwg/table_id.h"

namespace dwg {

struct TableReaderState {
  int32_t nextBlockPosition;
  int32_t blockEntityOffset;
};

}  // namespace dwg
