// Encoding of entity records into a buffer: the common part with presence bits
// derived from the values, the body through the body encoder, then the length,
// options and flags put back and ("AC1009") the CRC appended.
#include "dwg/crc.h"
#include "dwg/drawing_record.h"
#include "dwg/entity_body.h"
#include "dwg/entity_common.h"
#include "dwg/entity_format.h"

namespace dwg {
namespace {

using namespace entity;

bool patchByte(WriteCursor& out, std::size_t offset, uint8_t value) {
  if (out.failed() || offset >= out.size()) return false;
  out.data()[offset] = value;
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

// The common part up to the body (steps 2 to 10 of writing an entity).
void encodeCommonPart(WriteCursor& out, const EntityEncoding& how, const EntityRecord& e,
                      const EntityData& data, EntityWriterState& acc) {
  const int16_t v = how.version;
  out.putByte(static_cast<uint8_t>(e.type | (e.erased ? kErasedBit : 0)));
  out.putZeros(3);  // flags byte and length, put back at the end
  out.putWord(static_cast<uint16_t>(e.layerIndex));
  out.putWord(0);  // options word, put back at the end
  if (v == AC1009) {
    if (e.inPaperSpace == 1) acc.extendedFlags |= kExtendedPaperSpace;
    if (e.hasExtendedData == 1 || acc.extendedFlags != 0) {
      acc.flags |= kFlagExtra;
      if (e.hasExtendedData == 1) {
        out.putByte(kExtraExtendedData);
        out.putWord(0);  // extended data length, put back at the end
        if (how.extendedData) out.putBytes(how.extendedData, how.extendedDataLength);
      } else {
        out.putByte(0);
      }
    }
  }
  if (e.color != kColorByLayer) {
    acc.flags |= kFlagColor;
    out.putByte(e.color == kColorByBlock ? 0 : static_cast<uint8_t>(e.color));
  }
  if (e.linetypeIndex != kLinetypeByLayer) {
    acc.flags |= kFlagLinetype;
    if (v == AC1009) {
      out.putWord(static_cast<uint16_t>(e.linetypeIndex));
    } else {
      out.putByte(e.linetypeIndex == kLinetypeByBlock ? 0xFF
                                                      : static_cast<uint8_t>(e.linetypeIndex));
    }
  }
  double z = 0;
  if (hasBody(e.type, v) && elevationSource(e.type, data, &z) && z != 0 && !zInBody(e.type, v)) {
    acc.flags |= kFlagElevation;
    out.putReal(z);
  }
  if (e.thickness != 0) {
    acc.flags |= kFlagThickness;
    out.putReal(e.thickness);
  }
  if (how.handlesEnabled && handleField(v, how.inBlockDefinitions)) {
    acc.flags |= kFlagHandle;
    putHandle(out, e);
  }
  if (v == AC1009 && acc.extendedFlags != 0) {
    out.putWord(acc.extendedFlags);
    acc.flags |= kFlagExtra;
    const uint8_t extra = out.size() > kOffsetExtraFlags ? out.data()[kOffsetExtraFlags] : 0;
    patchByte(out, kOffsetExtraFlags, static_cast<uint8_t>(extra | kExtraExtendedFlags));
  }
}

// Steps 12 and 13: length, options and flags put back, extended data length, CRC.
bool finishRecord(WriteCursor& out, const EntityEncoding& how, const EntityRecord& e,
                  EntityWriterState& acc) {
  const std::size_t length = out.size() + (how.version == AC1009 ? kCrcSize : 0);
  if (out.failed() || length > 0xFFFF) return false;
  acc.length = static_cast<uint16_t>(length);
  out.patchWord(kOffsetLength, acc.length);
  out.patchWord(kOffsetOptions, acc.options);
  patchByte(out, kOffsetFlags, static_cast<uint8_t>(acc.flags));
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
  out.seek(0);
  encodeCommonPart(out, how, e, data, acc);
  if (out.failed()) return false;
  if (hasBody(e.type, how.version)) {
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
