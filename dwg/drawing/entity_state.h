// Entity reader state of an input drawing and entity writer state of an output
// drawing.
#pragma once

#include <cstdint>

namespace dwg {

// Cycle detection over the targets of the jump entities met in one walk of the
// reader (Brent's method: a target equal to the remembered one means the walk
// repeats forever). Reset when the reader is rewound or repositioned.
struct JumpLoopGuard {
  int32_t mark;    // remembered target; -1 = none yet
  uint32_t power;  // jumps until the remembered target moves on
  uint32_t steps;  // jumps since it was last moved
};

struct EntityReaderState {
  // The current entity's header as read from the file.
  uint16_t remainingLength;  // bytes of the record after the header and the extended data
  uint16_t flags;
  uint16_t options;
  uint8_t extraFlags;
  uint16_t extendedFlags;
  uint32_t jumpAddress;
  int32_t recordPosition;  // file position of the current record's type byte
  // Set by an INSERT with attributes and by a POLYLINE, consumed by the next SEQEND.
  int16_t ownerPending;
  // Set while reading inside the block-definitions section (no end test, jumps
  // relative to the section start, "AC1006" entities without handles).
  int16_t inBlockDefinitions;
  // Where the last readEntity left the file and in which mode: a reader found
  // elsewhere (or in the other mode) was repositioned.
  int32_t resumePosition;
  int16_t resumeInBlockDefinitions;
  // Set when readEntity returned 0; it keeps returning 0 until repositioned.
  int16_t stopped;
  JumpLoopGuard loop;
};

struct EntityWriterState {
  // Accumulators of the record being written.
  uint16_t flags;
  uint16_t options;
  uint16_t extendedFlags;
  uint16_t length;
  // Set by a POLYLINE and by an INSERT with attributes; the next SEQEND stores
  // ownerAddress (the owner's output position) and clears it.
  int16_t ownerPending;
  int32_t ownerAddress;
  // Where in the record just encoded its SEQEND put the owner address, or -1:
  // a record built away from its final output position has that word moved.
  int32_t ownerAddressAt;
};

}  // namespace dwg
