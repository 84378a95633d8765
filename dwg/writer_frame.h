// Internal services of the writer frame used by every record writer: the output
// stream of an output drawing, its addresses and the section sentinels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dwg/cursor.h"
#include "dwg/drawing_record.h"

namespace dwg {

enum class Section : uint8_t {
  Entities, Block, Layer, Style, Ltype, View, Ucs, Vport, Appid, Dimstyle, Vx,
  BlockDefinitions, Extra, Trailer
};

// A cursor over the whole writeBuffer, positioned at its start.
WriteCursor writeBufferCursor();

// Appends bytes at the output's current position; false when the file refuses them.
bool outputWrite(DrawingRecord& d, const void* data, std::size_t n);
// Writes the first cursor.size() bytes of the cursor's buffer; false when the cursor
// overflowed or the file refuses them.
bool outputWriteCursor(DrawingRecord& d, const WriteCursor& cursor);
// Hands the gathered writes to the stream (the other services do so themselves
// before they use it); false when the stream refused them or an earlier write.
bool outputFlush(DrawingRecord& d);
int32_t outputTell(DrawingRecord& d);
bool outputSeek(DrawingRecord& d, int32_t position);
// Positions the output at its end.
bool outputSeekEnd(DrawingRecord& d);
// Reads n bytes at the output's current position (after a seek); false when short.
bool outputRead(DrawingRecord& d, void* data, std::size_t n);
bool outputWriteWord(DrawingRecord& d, uint16_t value);
bool outputWriteLong(DrawingRecord& d, uint32_t value);

// "AC1009" outputs: writes the end sentinel of the section before s followed by the
// start sentinel of s (the entities section has only its start sentinel). Other
// versions write nothing. False when the file refuses the bytes.
bool writeSectionSentinels(DrawingRecord& d, Section s);

}  // namespace dwg
