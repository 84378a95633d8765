// Layout constants of entity records: type codes and the versions that carry each
// body, the bits of the flags byte, the extra flags byte and the extended flags
// word, the jump address fields and the fixed offsets of the record. No I/O.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "dwg/table_id.h"

namespace dwg::entity {

enum Type : uint8_t {
  kLine = 1,
  kPoint = 2,
  kCircle = 3,
  kShape = 4,
  kText = 7,
  kArc = 8,
  kTrace = 9,
  kSolid = 11,
  kBlock = 12,
  kEndblk = 13,
  kInsert = 14,
  kAttdef = 15,
  kAttrib = 16,
  kSeqend = 17,
  kJump = 18,
  kPolyline = 19,
  kVertex = 20,
  kLine3d = 21,
  kFace3d = 22,
  kDimension = 23,
  kViewport = 24,
};
constexpr uint8_t kLastType = kViewport;
constexpr uint8_t kTypeMask = 0x7F;
constexpr uint8_t kErasedBit = 0x80;
constexpr uint8_t kEndMarker = 0xFF;

// Per type code: whether it is an entity type, and the first version whose
// records carry its body (kNoBody: never, as ENDBLK and the jump entity).
struct TypeInfo {
  bool isEntity;
  int16_t bodyFrom;
};
constexpr int16_t kNoBody = 99;
constexpr TypeInfo kNotAType = {false, kNoBody};
constexpr std::array<TypeInfo, kLastType + 1> kTypes = {{
    kNotAType,        // 0
    {true, AC1002},   // 1 LINE
    {true, AC1002},   // 2 POINT
    {true, AC1002},   // 3 CIRCLE
    {true, AC1002},   // 4 SHAPE
    kNotAType,        // 5
    kNotAType,        // 6
    {true, AC1002},   // 7 TEXT
    {true, AC1002},   // 8 ARC
    {true, AC1002},   // 9 TRACE
    kNotAType,        // 10
    {true, AC1002},   // 11 SOLID
    {true, AC1002},   // 12 BLOCK
    {true, kNoBody},  // 13 ENDBLK
    {true, AC1002},   // 14 INSERT
    {true, AC1002},   // 15 ATTDEF
    {true, AC1002},   // 16 ATTRIB
    {true, AC1002},   // 17 SEQEND
    {true, kNoBody},  // 18 jump entity (a record of its own, see readEntity)
    {true, AC1002},   // 19 POLYLINE
    {true, AC1002},   // 20 VERTEX
    {true, AC1003},   // 21 3DLINE
    {true, AC1003},   // 22 3DFACE
    {true, AC1003},   // 23 DIMENSION
    {true, AC1009},   // 24 VIEWPORT
}};

constexpr bool isEntityType(uint8_t code) { return code <= kLastType && kTypes[code].isEntity; }
constexpr bool hasBody(uint8_t type, int16_t version) {
  return isEntityType(type) && version >= kTypes[type].bodyFrom;
}
// From "AC1006" on, LINE, POINT, 3DLINE and 3DFACE keep their z in the body and
// flags bit 0x04 means "no z" instead of "common elevation follows".
constexpr bool zInBody(uint8_t type, int16_t version) {
  return version >= AC1006 &&
         (type == kLine || type == kPoint || type == kLine3d || type == kFace3d);
}
// Whether a record of this version and section has a handle field when flagged.
constexpr bool handleField(int16_t version, bool inBlockDefinitions) {
  return version == AC1009 || (version == AC1006 && !inBlockDefinitions);
}

// Flags byte.
constexpr uint8_t kFlagColor = 0x01;
constexpr uint8_t kFlagLinetype = 0x02;
constexpr uint8_t kFlagElevation = 0x04;
constexpr uint8_t kFlagThickness = 0x08;
constexpr uint8_t kFlagHandle = 0x20;
constexpr uint8_t kFlagExtra = 0x40;
constexpr uint8_t kFlagAttributes = 0x80;
// Extra flags byte.
constexpr uint8_t kExtraExtendedData = 0x02;
constexpr uint8_t kExtraExtendedFlags = 0x04;
// Extended flags word.
constexpr uint16_t kExtendedPaperSpace = 0x0001;

// Fixed offsets of the record.
constexpr int kOffsetFlags = 1;
constexpr int kOffsetLength = 2;
constexpr int kOffsetLayer = 4;  // the jump address of a jump entity stands here
constexpr int kOffsetOptions = 6;
constexpr int kOffsetExtraFlags = 8;
constexpr int kOffsetExtendedDataLength = 9;
constexpr int kFixedSize = 8;  // type, flags, length, then layer + options or the jump address
constexpr int kCrcSize = 2;
constexpr uint16_t kCrcSeed = 0xC0C1;
constexpr std::size_t kMaxHandleLength = 8;

// Jump address: bits 0-25 the offset, bit 31 "relative to the extra section"
// (outside block definitions); bits 26-30 are ignored.
constexpr uint32_t kJumpOffsetMask = 0x03FFFFFF;
constexpr uint32_t kJumpExtraBit = 0x80000000u;
// Bit 31 of the position from which entityId is derived marks block definitions.
constexpr uint32_t kIdBlockBit = 0x80000000u;

}  // namespace dwg::entity
