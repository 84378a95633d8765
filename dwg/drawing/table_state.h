// Positioning state of the table readers of an input drawing.
#pragma once

#include <cstdint>

#include "dwg/tables.h"

namespace dwg {

struct TableReaderState {
  // By Table: index of the record that the table's next read-next returns. Every
  // read positions the input itself, so reads of other sections in between (the
  // entities of a block definition between two BLOCK reads) do not disturb a table.
  int32_t nextIndex[kTableCount];
  int32_t nextBlockPosition;  // file address of BLOCK record nextIndex[Block]
  int32_t blockEntityOffset;  // masked entity offset of the BLOCK record read last
};

}  // namespace dwg
