// EntityData: the library's one buffer of the body fields of the current entity, a
// union of the per-type records (member names: line, point, circle, shape, text,
// arc, trace, solid, block, insert, attdef, attrib, seqend, polyline, vertex,
// line3d, face3d, dimension, viewport). The VX table uses the same buffer.
// (Skeleton: the entity-body work fills in every per-type record.)
#pragma once

#include <cstdint>

namespace dwg {

struct BlockData {
  char xrefPath[1076];
};

struct ViewportData {
  int16_t vxLink;
};

// The VX table entry.
struct VxData {
  int16_t flag;
  int16_t vxLink;
  uint8_t erased;
  int16_t refIndex;
  char name[33];
};

union EntityData {
  BlockData block;
  ViewportData viewport;
  VxData vx;
};

}  // namespace dwg
