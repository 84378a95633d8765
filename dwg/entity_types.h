// The entity type codes, which versions' records carry the body of each type, and
// where a type keeps its z. Stated once here for the library, the copy pass, the
// tools and the fuzz targets.
#pragma once

#include <array>
#include <cstdint>

#include "dwg/tables.h"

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

}  // namespace dwg::entity
