// Ordinals and chain links of the VX table.
#include "blocks/vx_chain.h"

#include "blocks/vx_record.h"

namespace dwg {

// Ordinals count from 1, leaving 0 for a record outside the chain and -1 for one flagged but not
// found; VxChainLinks turns noted ordinals into next-record links.
int16_t vxOrdinal(const int32_t* positions, int16_t count, int32_t position, uint8_t flag) {
  if (!(flag & kVxInChain)) return 0;
  for (int16_t i = 0; i < count; ++i)
    if (positions[i] == position) return static_cast<int16_t>(i + 1);
  return -1;
}

void VxChainLinks::note(uint16_t record, uint16_t ordinal) {
  if (record == 0 || ordinal == 0 || ordinal > kVxChainPositions) return;
  // The first record noted for an ordinal keeps it.
  if (recordOf_[ordinal] == 0) recordOf_[ordinal] = record;
}

int VxChainLinks::runLength() const {
  int n = 0;
  while (n < kVxChainPositions && recordOf_[n + 1] != 0) ++n;
  return n;
}

// With ordinals 1, 2 and 4 noted the run is 2, so 2 ends it and 4 gets 0.
uint16_t VxChainLinks::nextIndexOf(uint16_t record, uint16_t ordinal) const {
  if (record == 0 || ordinal == 0 || ordinal > runLength() || recordOf_[ordinal] != record)
    return 0;
  return ordinal < runLength() ? recordOf_[ordinal + 1] : 0;
}

}  // namespace dwg
