// The viewport chain of the VX table as plain logic: the reader's walk that turns
// the chain into positions and ordinals, and the writer's fix-up that turns the
// ordinals of the written records back into chain links.
#pragma once

#include <cstdint>

#include "drawing/block_state.h"

namespace dwg {

// The chain positions recorded by a walk.
struct VxChainPositions {
  int32_t position[kVxChainPositions];
  int16_t count;
};

// Walks the chain from firstIndex, recording the file address of each entry
// (tableStart + index * recordSize). The first index is recorded even when it is 0
// (the walk is a do-while); an index of 0 after it ends the chain. The walk also
// ends after kVxChainPositions entries (later entries get no ordinal anyway), at an
// index that returns to an entry already recorded (a loop), and at an index that is
// not below entryCount (no record of the table lies there; nothing is read).
// nextOf(index, position) reads the record and returns its next index.
template <class NextOf>
VxChainPositions walkVxChain(uint16_t firstIndex, int32_t entryCount, int32_t tableStart,
                             uint16_t recordSize, NextOf nextOf) {
  VxChainPositions chain{};
  uint16_t visited[kVxChainPositions];
  uint16_t index = firstIndex;
  do {
    if (index >= entryCount) break;
    for (int i = 0; i < chain.count; ++i)
      if (visited[i] == index) return chain;
    int32_t position = tableStart + static_cast<int32_t>(index) * recordSize;
    visited[chain.count] = index;
    chain.position[chain.count++] = position;
    index = nextOf(index, position);
  } while (index != 0 && chain.count < kVxChainPositions);
  return chain;
}

// The ordinal (vxLink) of an entry read at `position` with the given flag byte,
// other than the first entry after a rewind: 0 when the entry is not in the chain
// (flag bit 0 clear), 1 + its chain position, or -1 when it is not among them.
int16_t vxOrdinal(const int32_t* positions, int16_t count, int32_t position, uint8_t flag);

// The fix-up: the ordinals of the written records are noted one by one (record
// index and the ordinal word it carries); then every record learns the next index
// it must carry and the chain its first index.
//
// Only the run of ordinals 1, 2, 3, ... is linked, each entry to the record of the
// next ordinal, the last one to 0. For an ordinal held by several records the
// first record in table order takes part; the others, the records of ordinals after
// a gap, records whose word is no ordinal (above 16) and all records of a table
// without ordinal 1 get next index 0, so the chain never holds a loop, a dangling
// index or an entry reachable twice.
class VxChainLinks {
 public:
  void note(uint16_t record, uint16_t ordinal);
  uint16_t firstIndex() const { return runLength() > 0 ? recordOf_[1] : 0; }
  // The next index that the record noted with this ordinal must carry.
  uint16_t nextIndexOf(uint16_t record, uint16_t ordinal) const;

 private:
  int runLength() const;
  uint16_t recordOf_[kVxChainPositions + 1] = {};  // by ordinal; 0 = none (record 0 never counts)
};

}  // namespace dwg
