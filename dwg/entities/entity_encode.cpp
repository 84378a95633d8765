// Encoding of entity records into a buffer: the common part with presence bits
// derived from the values, the body through the body encoder, then the length,
// options and flags put back and ("AC1009") the CRC appended.
#include "drawing/drawing_record.h"
#include "entities/entity_body.h"
#include "entities/entity_common.h"
#include "format/entity_format.h"
#include "io/crc.h"

namespace dwg {
namespace {

using namespace entity;

// Puts back the flags byte, the length and the options word of the record's fixed
// start after one check that the start was written.
bool patchStart(WriteCursor& out, uint8_t flags, uint16_t length, uint16_t options) {
  if (out.failed() || out.size() < static_cast<std::size_t>(kFixedSize)) return false;
  uint8_t* start = out.data();
  start[kOffsetFlags] = flags;
  storeLittle(start + kOffsetLength, length);
  storeLittle(start + kOffsetOptions, options);
  return true;
}

// Handle lengths 0..8 are written with their bytes; a length above 8 (which the
// reader takes without bytes) is written as the length byte alone, so the record
// reads back as it was read.
void putHandle(WriteCursor& out, const EntityRecord& e) {
  const int n = e.handleLength;
  if (n < 0 || n > 0xFF) {
    out.putByte(0);
    return;
  }
  out.putByte(static_cast<uint8_t>(n));
  if (n <= static_cast<int>(kMaxHandleLength)) out.putBytes(e.handle + kMaxHandleLength - n, n);
}

// The most bytes of the common part besides the extended data: the fixed start,
// extra flags byte and extended data length, color, linetype word, elevation,
// thickness, handle length and bytes, extended flags word.
constexpr std::size_t kCommonPartMax =
    kFixedSize + 1 + 2 + 1 + 2 + 8 + 8 + 1 + kMaxHandleLength + 2;
static_assert(kCommonPartMax == 41);

// The common part up to the body (steps 2 to 10 of writing an entity). Its fields
// are assembled in a small cursor of their own and go to `out` in one checked
// write (two more around the extended data, when there is some).
bool encodeCommonPart(WriteCursor& out, const EntityEncoding& how, const EntityRecord& e,
                      const EntityData& data, bool body, EntityWriterState& acc) {
  const int16_t v = how.version;
  uint8_t staged[kCommonPartMax];
  WriteCursor s(staged, sizeof staged);
  s.putByte(static_cast<uint8_t>(e.type | (e.erased ? kErasedBit : 0)));
  s.putZeros(3);  // flags byte and length, put back at the end
  s.putWord(static_cast<uint16_t>(e.layerIndex));
  s.putWord(0);  // options word, put back at the end
  if (v == AC1009) {
    if (e.inPaperSpace == 1) acc.extendedFlags |= kExtendedPaperSpace;
    if (e.hasExtendedData == 1 || acc.extendedFlags != 0) {
      acc.flags |= kFlagExtra;
      s.putByte(static_cast<uint8_t>((e.hasExtendedData == 1 ? kExtraExtendedData : 0) |
                                     (acc.extendedFlags != 0 ? kExtraExtendedFlags : 0)));
      if (e.hasExtendedData == 1) {
        s.putWord(0);  // extended data length, put back at the end
        if (how.extendedData && how.extendedDataLength != 0) {
          out.putBytes(staged, s.size());
          out.putBytes(how.extendedData, how.extendedDataLength);
          s.seek(0);
        }
      }
    }
  }
  if (e.color != kColorByLayer) {
    acc.flags |= kFlagColor;
    s.putByte(e.color == kColorByBlock ? 0 : static_cast<uint8_t>(e.color));
  }
  if (e.linetypeIndex != kLinetypeByLayer) {
    acc.flags |= kFlagLinetype;
    if (v == AC1009) {
      s.putWord(static_cast<uint16_t>(e.linetypeIndex));
    } else {
      s.putByte(e.linetypeIndex == kLinetypeByBlock ? 0xFF
                                                    : static_cast<uint8_t>(e.linetypeIndex));
    }
  }
  double z = 0;
  if (body && !zInBody(e.type, v) && elevationSource(e.type, data, &z) && z != 0) {
    acc.flags |= kFlagElevation;
    s.putReal(z);
  }
  if (e.thickness != 0) {
    acc.flags |= kFlagThickness;
    s.putReal(e.thickness);
  }
  if (how.handlesEnabled && handleField(v, how.inBlockDefinitions)) {
    acc.flags |= kFlagHandle;
    putHandle(s, e);
  }
  if (acc.extendedFlags != 0) s.putWord(acc.extendedFlags);
  // The staging cursor holds the most the fields take; failing it would be a fault here.
  return !s.failed() && out.putBytes(staged, s.size());
}

// Steps 12 and 13: length, options and flags put back, extended data length, CRC.
bool finishRecord(WriteCursor& out, const EntityEncoding& how, const EntityRecord& e,
                  EntityWriterState& acc) {
  const std::size_t length = out.size() + (how.version == AC1009 ? kCrcSize : 0);
  if (out.failed() || length > 0xFFFF) return false;
  acc.length = static_cast<uint16_t>(length);
  if (!patchStart(out, static_cast<uint8_t>(acc.flags), acc.length, acc.options)) return false;
  if (how.version == AC1009) {
    if (e.hasExtendedData == 1)
      out.patchWord(kOffsetExtendedDataLength, how.extendedData ? how.extendedDataLength : 0);
    out.putWord(crc16(kCrcSeed, out.data(), length - kCrcSize));
  }
  return !out.failed();
}

}  // namespace

bool encodeEntityRecord(WriteCursor& out, DrawingRecord& d, const EntityEncoding& how,
                        const EntityRecord& e, const EntityData& data) {
  // Jump entities and codes that are no entity type are never written.
  if (!isEntityType(e.type) || e.type == kJump) return false;
  EntityWriterState& acc = d.entityWriter;
  acc.flags = acc.options = acc.extendedFlags = 0;
  acc.length = 0;
  acc.ownerAddressAt = -1;
  out.seek(0);
  const bool body = hasBody(e.type, how.version);
  if (!encodeCommonPart(out, how, e, data, body, acc) || out.failed()) return false;
  if (body) {
    BodyContext ctx{d,
                    how.version,
                    how.inBlockDefinitions,
                    static_cast<uint8_t>(acc.flags),
                    0,
                    how.recordPosition,
                    0.0};
    if (!encodeEntityBody(e.type, out, ctx, e, data)) return false;
    acc.flags |= ctx.flags;
    acc.options = ctx.options;
  }
  return finishRecord(out, how, e, acc);
}

}  // namespace dwg
