// Defaults and comparison of the body records for the body codec tests.
#include "body_fixture.h"

namespace bodytest {

// Zeroes the whole record, then sets only the fields whose default is not zero. LINE3D, FACE3D,
// ENDBLK and SEQEND have no case and stay all zero whatever z is; VIEWPORT ignores z too.
EntityData defaults(uint8_t type, double z) {
  EntityData d;
  // Must come before the switch. It also clears padding, which the memcmp in sameBody would
  // otherwise see as a difference.
  std::memset(&d, 0, sizeof d);
  switch (type) {
    case LINE: d.line.start[2] = d.line.end[2] = z; break;
    case POINT: d.point.point[2] = z; break;
    case CIRCLE: d.circle.center[2] = z; break;
    case ARC: d.arc.center[2] = z; break;
    case TRACE:
    case SOLID:
      // All corners lie at the same elevation, and SOLID uses the trace record too.
      for (auto& c : d.trace.corner) c[2] = z;
      break;
    case SHAPE:
      d.shape.insertion[2] = z;
      d.shape.widthFactor = 1;
      break;
    case TEXT:
      d.text.insertion[2] = z;
      d.text.options.widthFactor = 1;
      break;
    case ATTDEF:
      d.attdef.insertion[2] = z;
      d.attdef.options.widthFactor = 1;
      break;
    case ATTRIB:
      d.attrib.insertion[2] = z;
      d.attrib.options.widthFactor = 1;
      break;
    case BLOCK: d.block.base[2] = z; break;
    case INSERT:
      d.insert.insertion[2] = z;
      // Scales and counts of 1 stand for a single insertion at its own size; the zeros from memset
      // would not.
      d.insert.xScale = d.insert.yScale = d.insert.zScale = 1;
      d.insert.rowCount = d.insert.colCount = 1;
      break;
    case POLYLINE: d.polyline.elevation = z; break;
    case VERTEX: d.vertex.location[2] = z; break;
    case DIMENSION:
      d.dimension.clone[2] = z;
      d.dimension.dimStyle = -1;
      break;
    // -1 means that no VX entry is linked, since 0 is a valid ordinal.
    case VIEWPORT: d.viewport.vxLink = -1; break;
    default: break;
  }
  return d;
}

// Compares only the member that belongs to the type, so differences elsewhere in the two records
// go unnoticed.
bool sameBody(uint8_t type, const EntityData& a, const EntityData& b) {
  switch (type) {
    case LINE: return a.line == b.line;
    case POINT: return a.point == b.point;
    case CIRCLE: return a.circle == b.circle;
    case ARC: return a.arc == b.arc;
    case TRACE:
    case SOLID: return a.trace == b.trace;
    case SHAPE: return a.shape == b.shape;
    case TEXT: return a.text == b.text;
    case ATTDEF: return a.attdef == b.attdef;
    case ATTRIB: return a.attrib == b.attrib;
    case BLOCK: return a.block == b.block;
    case INSERT: return a.insert == b.insert;
    case POLYLINE: return a.polyline == b.polyline;
    case VERTEX: return a.vertex == b.vertex;
    case LINE3D: return a.line3d == b.line3d;
    case FACE3D: return a.face3d == b.face3d;
    case DIMENSION: return a.dimension == b.dimension;
    case VIEWPORT: return a.viewport == b.viewport;
    // Types without a case, such as ENDBLK and SEQEND, are compared byte for byte over the whole
    // record, so both sides need to start from zeroed memory, as defaults provides.
    default: return std::memcmp(&a, &b, sizeof a) == 0;
  }
}

}  // namespace bodytest
