// Per-output-drawing state of the writer frame: the output stream, the record
// sizes of the version written and the addresses recorded while writing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "dwg/tables.h"

namespace dwg {

// Offsets of block definitions not yet put into their BLOCK records: a run of
// consecutive record indices from `first` (dwg/blocks/block_offsets.h). The records
// are rewritten together when the run is full or broken, and when the drawing is
// finished, instead of one seek back and one rewrite per definition.
struct PendingBlockOffsets {
  static constexpr int32_t kCapacity = 1024;
  int32_t first;
  int32_t count;
  uint32_t values[kCapacity];
};

struct OutputState {
  std::FILE* file;
  uint8_t* streamBuffer;
  int16_t version;                   // version index written (as DrawingInfo.writeVersion)
  uint16_t recordSize[kTableCount];  // by Table
  int32_t entitiesStart;
  int32_t entitiesEnd;
  int32_t tableStart[kTableCount];  // by Table
  int32_t blocksStart;
  int16_t writingBlockDefinitions;
  int32_t extraStart;
  int16_t headerLength;
  // The stream's position as the writer frame moved it (known after a seek or from
  // the first tell), so that the tell taken per record costs no system call.
  int64_t position;
  bool positionKnown;
  // Writes smaller than gatherCapacity are gathered here and handed to the stream
  // in one call when the next would not fit, and before any other use of the
  // stream: an entity of a few dozen bytes then costs a copy, not a call of the C
  // library. The capacity is that of the stream's buffer (at most kGatherSize), so
  // the file sees the writes, and refuses them, when the stream's buffer alone
  // would have passed them on. `streamFailed` keeps what the stream reported at
  // its last call.
  static constexpr std::size_t kGatherSize = 8192;
  std::size_t gatherCapacity;
  std::size_t gathered;
  bool streamFailed;
  uint8_t gather[kGatherSize];
  PendingBlockOffsets pendingBlocks;
};

}  // namespace dwg
