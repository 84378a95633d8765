// The writer part: the services every record writer uses on an output drawing (its
// output stream, its addresses and the section sentinels), the reading back of
// what the output already holds (writer/output_readback.h), and beginEntities.
#pragma once

#include <cstddef>
#include <cstdint>

#include "drawing/drawing_record.h"
#include "drawing/part_operations.h"
#include "io/cursor.h"

namespace dwg {

// The sections of an output in file order: the entities, one per table, then the
// block definitions, the extra section and the trailer.
#define DWG_TABLE_SECTION(Name, ...) Name,
enum class Section : uint8_t { Entities, DWG_TABLES(DWG_TABLE_SECTION) BlockDefinitions, Extra, Trailer };
#undef DWG_TABLE_SECTION
constexpr Section tableSection(Table t) { return static_cast<Section>(1 + tableIndex(t)); }
static_assert(tableSection(Table::Vx) == Section::Vx && tableSection(Table::Block) == Section::Block);

// A cursor over the whole writeBuffer, positioned at its start.
WriteCursor writeBufferCursor(const DrawingRecord& d);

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
