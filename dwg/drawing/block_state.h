// Block-definition and VX table state of input and output drawings.
#pragma once

#include <cstdint>

namespace dwg {

constexpr int kVxChainPositions = 16;    // chain entries that receive an ordinal
constexpr int kViewportPositions = 128;  // VIEWPORT addresses an output remembers

// Reading one block definition: the bounds of the entity reader in block mode,
// which has no end test of its own.
struct BlockReaderState {
  int32_t sectionStart;  // blocksStart of the input
  int32_t sectionEnd;    // blocksStart + block-definitions size
  int64_t bytesRead;     // record bytes read since seekBlockEntities
};

struct VxState {
  // Output: file addresses of the non-erased VIEWPORT entities in the order
  // writeEntity wrote them (filled by the entity writer, emptied by beginEntities).
  int16_t viewportCount;
  int32_t viewportPositions[kViewportPositions];
  // Output: VX writer.
  int16_t firstRecordWritten;
  int16_t listCursor;      // viewport positions already given to VX records
  int32_t recordsWritten;  // VX records this writer put into the table
  // Input: the chain positions recorded by the last rewindVxs.
  int32_t chainPositions[kVxChainPositions];
  int16_t chainCount;
  int16_t firstReadPending;
  // Input: the record read last (not part of EntityData).
  uint32_t viewportAddress;
  uint16_t nextIndex;
  // Input: VX records read by the VIEWPORT lookups of the drawing so far.
  int64_t lookupReads;
};

}  // namespace dwg
