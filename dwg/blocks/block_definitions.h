// Block definitions: the bound of the entity reader inside the block-definitions
// section, and the pure rules of the writer side (where a BLOCK record keeps its
// entity offset, the handles of placeholder definitions).
#pragma once

#include <cstddef>
#include <cstdint>

#include "drawing/drawing_record.h"

namespace dwg {

// The entity reader in block-definition mode has no end test of its own; it calls
// this for every record it is about to read there (jump entities included), with
// the record's file position and its length word. True when the record lies inside
// the block-definitions section and the definition being read has not consumed
// more bytes than the section holds (a reading that returns to bytes it has already
// read loops through jumps and would never reach its ENDBLK). Otherwise the drawing
// is reported damaged and the reader must return 0.
bool blockRecordInSection(DrawingRecord& d, int32_t position, uint32_t length);

// Where a BLOCK record of the version keeps its entity offset, and the long stored
// there for a definition that starts `offset` bytes into the section.
struct BlockOffsetField {
  std::size_t recordOffset;
  uint32_t value;
};
BlockOffsetField blockOffsetField(int16_t version, int32_t offset);

// Takes the next handle from a handle seed (an 8-byte big-endian number): the
// handle right-aligned in 8 bytes, its length in significant bytes (at least 1),
// and the seed advanced by one.
void takeHandle(uint8_t seed[8], uint8_t handle[8], int16_t* length);

}  // namespace dwg
