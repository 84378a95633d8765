// Decoding of entity records from bytes: the header, the common fields and the
// framing of the body decoder; the jump address rule, the entity identifier and
// the guard against jump chains that loop.
#include <cstring>

#include "dwg/drawing_record.h"
#include "dwg/entity_body.h"
#include "dwg/entity_common.h"
#include "dwg/entity_format.h"

namespace dwg {

using namespace entity;

// Leaves flags, options and extraFlags in r for decodeCommonFields, which must therefore run next
// on the same record; r.remainingLength is set only when the result is Entity.
HeaderResult decodeEntityHeader(ReadCursor& in, EntityReaderState& r, EntityRecord& e) {
  const uint8_t t = in.u8();
  if (in.failed()) return HeaderResult::Truncated;
  if (t == kEndMarker) return HeaderResult::EndMarker;
  e.erased = (t & kErasedBit) ? 1 : 0;
  e.hasExtrusion = 0;
  e.hasExtendedData = 0;
  e.inPaperSpace = 0;
  r.extraFlags = 0;
  r.extendedFlags = 0;
  e.type = static_cast<uint8_t>(t & kTypeMask);
  if (!isEntityType(e.type)) return HeaderResult::NotEntity;
  r.flags = in.u8();
  const uint16_t length = in.u16();
  // A jump record carries its address where other entities have layer and options, so it leaves
  // before those are read, and its length goes unchecked.
  if (e.type == kJump) {
    r.jumpAddress = in.u32();
    return in.failed() ? HeaderResult::Truncated : HeaderResult::Jump;
  }
  e.layerIndex = in.i16();
  r.options = in.u16();
  int header = kFixedSize;
  if (r.flags & kFlagExtra) {
    r.extraFlags = in.u8();
    ++header;
    if (r.extraFlags & kExtraExtendedData) e.hasExtendedData = 1;
  }
  if (in.failed()) return HeaderResult::Truncated;
  // The length counts from the type byte, so it covers the header too. With the extra flags byte
  // the header is kFixedSize + 1 bytes, and a length of exactly that leaves 0 remaining.
  if (length < header) return HeaderResult::BadLength;
  r.remainingLength = static_cast<uint16_t>(length - header);
  return HeaderResult::Entity;
}

bool decodeCommonFields(ReadCursor& in, int16_t version, EntityReaderState& r, EntityRecord& e,
                        double& elevation) {
  // A field is stored only when its flag bit is set, so the defaults go in first; otherwise values
  // of the previous record would stay in e.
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
    // Handles are right-aligned: with n = 2 the bytes land in the last two places and the leading
    // ones stay zero.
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
  // A type without a body in this version succeeds here and leaves data untouched.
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
  // Widened to 64 bits so that adding a section start cannot overflow. In block definitions the
  // extra bit is ignored: offset 0x100 with blocksStart 5000 gives 5256.
  const int64_t offset = address & kJumpOffsetMask;
  if (inBlockDefinitions) return blocksStart + offset;
  if (address & kJumpExtraBit) return extraStart + offset;
  return offset;
}

void resetJumpGuard(JumpLoopGuard& guard) { guard = {-1, 1, 0}; }

// Compares each target with one remembered mark, moved after 1, 2, 4... steps, so a loop of any
// length is caught without a list. For targets A, B, A: A becomes the mark, B passes, the second A
// returns true.
bool jumpRepeats(JumpLoopGuard& guard, int32_t target) {
  if (target == guard.mark) return true;
  if (++guard.steps >= guard.power) {
    guard.mark = target;
    // The cap keeps the doubling from wrapping to 0, which would move the mark at every step.
    if (guard.power < 0x80000000u) guard.power *= 2;
    guard.steps = 0;
  }
  return false;
}

}  // namespace dwg
