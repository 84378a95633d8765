// Decoding of entity records from bytes: the header, the common fields and the
// framing of the body decoder; the jump address rule, the entity identifier and
// the guard against jump chains that loop.
#include <cstring>

#include "drawing/drawing_record.h"
#include "entities/entity_body.h"
#include "entities/entity_common.h"
#include "format/entity_format.h"

namespace dwg {

using namespace entity;

namespace {

// What every type byte of an entity sets or clears.
void startHeader(uint8_t t, EntityReaderState& r, EntityRecord& e) {
  e.erased = (t & kErasedBit) ? 1 : 0;
  e.hasExtrusion = 0;
  e.hasExtendedData = 0;
  e.inPaperSpace = 0;
  r.extraFlags = 0;
  r.extendedFlags = 0;
  e.type = static_cast<uint8_t>(t & kTypeMask);
}

// After the fixed start of an entity: the extra flags byte where the flags say so,
// then the length checked against the header.
HeaderResult finishHeader(ReadCursor& in, EntityReaderState& r, EntityRecord& e, uint16_t length) {
  int header = kFixedSize;
  if (r.flags & kFlagExtra) {
    r.extraFlags = in.u8();
    ++header;
    if (r.extraFlags & kExtraExtendedData) e.hasExtendedData = 1;
  }
  if (in.failed()) return HeaderResult::Truncated;
  if (length < header) return HeaderResult::BadLength;
  r.remainingLength = static_cast<uint16_t>(length - header);
  return HeaderResult::Entity;
}

// The header where the cursor holds the whole fixed start: its fields are taken
// from the bytes after that one check, and the cursor moves past what the header
// takes as the reads one by one would (the type byte alone for the end marker and
// codes that are no entity type).
HeaderResult decodeFixedStart(ReadCursor& in, EntityReaderState& r, EntityRecord& e) {
  const uint8_t* b = in.position();
  const uint8_t t = b[0];
  if (t == kEndMarker) {
    in.skip(1);
    return HeaderResult::EndMarker;
  }
  const uint8_t flags = b[kOffsetFlags];
  const uint16_t length = loadLittle<uint16_t>(b + kOffsetLength);
  const uint16_t layer = loadLittle<uint16_t>(b + kOffsetLayer);
  const uint16_t options = loadLittle<uint16_t>(b + kOffsetOptions);
  const uint32_t address = loadLittle<uint32_t>(b + kOffsetLayer);
  startHeader(t, r, e);
  if (!isEntityType(e.type)) {
    in.skip(1);
    return HeaderResult::NotEntity;
  }
  r.flags = flags;
  in.skip(kFixedSize);
  if (e.type == kJump) {
    r.jumpAddress = address;
    return HeaderResult::Jump;
  }
  e.layerIndex = static_cast<int16_t>(layer);
  r.options = options;
  return finishHeader(in, r, e, length);
}

}  // namespace

HeaderResult decodeEntityHeader(ReadCursor& in, EntityReaderState& r, EntityRecord& e) {
  if (!in.failed() && in.remaining() >= static_cast<std::size_t>(kFixedSize))
    return decodeFixedStart(in, r, e);
  const uint8_t t = in.u8();
  if (in.failed()) return HeaderResult::Truncated;
  if (t == kEndMarker) return HeaderResult::EndMarker;
  startHeader(t, r, e);
  if (!isEntityType(e.type)) return HeaderResult::NotEntity;
  r.flags = in.u8();
  const uint16_t length = in.u16();
  if (e.type == kJump) {
    r.jumpAddress = in.u32();
    return in.failed() ? HeaderResult::Truncated : HeaderResult::Jump;
  }
  e.layerIndex = in.i16();
  r.options = in.u16();
  return finishHeader(in, r, e, length);
}

bool decodeCommonFields(ReadCursor& in, int16_t version, EntityReaderState& r, EntityRecord& e,
                        double& elevation) {
  e.color = kColorByLayer;
  e.linetypeIndex = kLinetypeByLayer;
  e.handleLength = 0;
  std::memset(e.handle, 0, sizeof e.handle);
  e.thickness = 0;
  e.extrusion[0] = e.extrusion[1] = e.extrusion[2] = 0;
  elevation = 0;
  if (r.flags & kFlagColor) {
    const uint8_t c = in.u8();
    e.color = c == 0 ? kColorByBlock : c;
  }
  if (r.flags & kFlagLinetype) {
    if (version == AC1009) {
      e.linetypeIndex = in.i16();
    } else {
      const uint8_t l = in.u8();
      e.linetypeIndex = l == 0xFF ? kLinetypeByBlock : l;
    }
  }
  if ((r.flags & kFlagElevation) && !zInBody(e.type, version)) elevation = in.real();
  if (r.flags & kFlagThickness) e.thickness = in.real();
  if ((r.flags & kFlagHandle) && handleField(version, r.inBlockDefinitions != 0)) {
    const uint8_t n = in.u8();
    e.handleLength = n;
    // A length above 8 cannot be held: the handle stays zero and no bytes are taken.
    if (n <= kMaxHandleLength) in.bytes(e.handle + kMaxHandleLength - n, n);
  }
  if (version == AC1009 && (r.extraFlags & kExtraExtendedFlags)) {
    r.extendedFlags = in.u16();
    if (r.extendedFlags & kExtendedPaperSpace) e.inPaperSpace = 1;
  }
  return !in.failed();
}

bool decodeEntityRecord(ReadCursor& in, DrawingRecord& d, int16_t version, EntityRecord& e,
                        EntityData& data, double& elevation) {
  EntityReaderState& r = d.entityReader;
  if (!decodeCommonFields(in, version, r, e, elevation)) return false;
  if (!hasBody(e.type, version)) return true;
  BodyContext ctx{d,
                  version,
                  r.inBlockDefinitions != 0,
                  static_cast<uint8_t>(r.flags),
                  r.options,
                  r.recordPosition,
                  elevation};
  return decodeEntityBody(e.type, in, ctx, e, data) && !in.failed();
}

int64_t jumpTarget(uint32_t address, bool inBlockDefinitions, int32_t blocksStart,
                   int32_t extraStart) {
  const int64_t offset = address & kJumpOffsetMask;
  if (inBlockDefinitions) return blocksStart + offset;
  if (address & kJumpExtraBit) return extraStart + offset;
  return offset;
}

void resetJumpGuard(JumpLoopGuard& guard) { guard = {-1, 1, 0}; }

bool jumpRepeats(JumpLoopGuard& guard, int32_t target) {
  if (target == guard.mark) return true;
  if (++guard.steps >= guard.power) {
    guard.mark = target;
    if (guard.power < 0x80000000u) guard.power *= 2;
    guard.steps = 0;
  }
  return false;
}

}  // namespace dwg
