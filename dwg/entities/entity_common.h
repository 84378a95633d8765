// The common part of entity records as functions over cursors: the header that
// starts every record, the common fields after it, the jump address rule, the
// entity identifier, and the whole record encoder and decoder that frame a body.
// The file-level reader and writer (entity_reader.cpp, entity_writer.cpp) move the
// bytes; everything that interprets them is here.
#pragma once

#include <cstdint>

#include "drawing/entity_state.h"
#include "dwg/entity_record.h"
#include "io/cursor.h"

namespace dwg {

struct DrawingRecord;

enum class HeaderResult : uint8_t {
  Entity,     // an entity header: type, flags, length, layer, options (and extra flags)
  Jump,       // a jump entity: jumpAddress holds its address
  EndMarker,  // the type byte 0xFF
  NotEntity,  // a type code that is no entity type
  Truncated,  // the bytes end inside the header
  EndOfFile,  // no byte at all: the file ends where a record would start
  BadLength,  // the record's length is shorter than its own header
};

// Reads an entity header from the record's first bytes. EndMarker and NotEntity
// consume only the type byte; a jump entity consumes its first 8 bytes. Fills the
// header fields of `r` and type, erased, layerIndex and hasExtendedData of `e`
// (clearing erased, hasExtrusion, hasExtendedData and inPaperSpace first).
HeaderResult decodeEntityHeader(ReadCursor& in, EntityReaderState& r, EntityRecord& e);

// The common fields that follow the header and the extended data (color to the
// extended flags word). False when the record ends inside them.
bool decodeCommonFields(ReadCursor& in, int16_t version, EntityReaderState& r, EntityRecord& e,
                        double& elevation);

// The common fields, then the body of the type. False when a field runs past the
// record or the body cannot be held.
bool decodeEntityRecord(ReadCursor& in, DrawingRecord& d, int16_t version, EntityRecord& e,
                        EntityData& data, double& elevation);

// The file position a jump address leads to (see the jump address table).
int64_t jumpTarget(uint32_t address, bool inBlockDefinitions, int32_t blocksStart,
                   int32_t extraStart);

// entityId from the source position q: bytes b2 b0 b3 b1 of q, the first word XOR
// the low word of the key, the second word XOR its high word.
inline void deriveEntityId(uint32_t q, uint32_t key, uint8_t id[4]) {
  // As a little-endian long: b2 b0 b3 b1 from the low byte up, XOR the key.
  const uint32_t shuffled = ((q >> 16) & 0xFF) | ((q & 0xFF) << 8) | ((q >> 24) << 16) |
                            (((q >> 8) & 0xFF) << 24);
  storeLittle(id, shuffled ^ key);
}

// True when `target` repeats the walk (it was reached before by the same chain);
// otherwise remembers what Brent's method needs.
bool jumpRepeats(JumpLoopGuard& guard, int32_t target);
void resetJumpGuard(JumpLoopGuard& guard);

struct EntityEncoding {
  int16_t version;              // output version index
  bool handlesEnabled;          // the output header's handles-enabled variable
  bool inBlockDefinitions;      // writing inside the block-definitions section
  int32_t recordPosition;       // output position where the record starts
  const uint8_t* extendedData;  // the extended-data output buffer (may be null)
  uint16_t extendedDataLength;
};

// Builds a whole record in `out` from its start: common part, body, length,
// options, flags and ("AC1009") the CRC. The accumulators end in d.entityWriter.
// False when the type cannot be written, the body refuses its fields, or the
// record does not fit in the cursor or in a 16-bit length.
bool encodeEntityRecord(WriteCursor& out, DrawingRecord& d, const EntityEncoding& how,
                        const EntityRecord& e, const EntityData& data);

}  // namespace dwg
