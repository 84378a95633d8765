// The interface between the entity record frame (common part, jumps, extended data,
// CRC) and the per-type body codecs. The frame decodes the common part from the
// record in readBuffer and hands the same cursor to decodeEntityBody; the writer
// appends the common part to writeBuffer and hands the same cursor to
// encodeEntityBody, which appends the body and sets its presence bits.
#pragma once

#include <cstdint>

#include "dwg/entity_record.h"
#include "io/cursor.h"

namespace dwg {

struct DrawingRecord;

struct BodyContext {
  DrawingRecord& drawing;   // owner-pending state of the reader or writer lives here
  int16_t version;          // version index of the drawing read or written
  bool inBlockDefinitions;  // reading or writing inside the block-definitions section
  uint8_t flags;            // reader: the record's flags byte; writer: accumulator
  uint16_t options;         // reader: the record's options word; writer: accumulator
  int32_t recordPosition;   // file position of the record's first byte (input or output)
  double elevation;         // reader: the common elevation read (z of points without z)
  // Set when a codec refuses a body it could read or write but not faithfully
  // (e.g. a string longer than its field); null when the cursor failed.
  const char* damage = nullptr;
};

// Decodes the body of `type`; false when the body runs past the record (the cursor
// failed) or cannot be held faithfully (ctx.damage then says why).
bool decodeEntityBody(uint8_t type, ReadCursor& in, BodyContext& ctx, EntityRecord& entity,
                      EntityData& data);
// Encodes the body of `type`, setting options bits (and the flags bits that the
// body decides: 0x04 for LINE, POINT, 3DLINE, 3DFACE from "AC1006", 0x80 for an
// INSERT with attributes). False when the cursor overflowed.
bool encodeEntityBody(uint8_t type, WriteCursor& out, BodyContext& ctx, const EntityRecord& entity,
                      const EntityData& data);
// The value the writer emits as the common elevation of the type; false when the
// type has no elevation source.
bool elevationSource(uint8_t type, const EntityData& data, double* z);

}  // namespace dwg
