// EntityData: the library's one buffer of the body fields of the current entity, a
// union of the per-type records. String fields are zero-terminated and hold at most
// capacity - 1 characters. The VX table reader and writer use the same buffer (`vx`);
// its entry fields sit around the VIEWPORT body so that looking up a VIEWPORT's VX
// entry never overwrites that body.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dwg {

// Capacities of the string fields, terminator included.
constexpr std::size_t kTextCapacity = 1024;           // TEXT: up to 1023 characters
constexpr std::size_t kAttributeTextCapacity = 257;   // ATTDEF, ATTRIB: up to 256
constexpr std::size_t kBlockNameCapacity = 33;        // BLOCK name: up to 32
constexpr std::size_t kXrefPathCapacity = 1076;       // BLOCK xref path: up to 1075
constexpr std::size_t kDimensionTextCapacity = 290;   // DIMENSION: up to 289
constexpr std::size_t kVxNameCapacity = 33;           // VX entry name: 32 bytes in the record

struct LineData {
  double start[3];
  double end[3];
  bool operator==(const LineData&) const = default;
};

struct PointData {
  double point[3];
  double angle;  // x-axis angle
  bool operator==(const PointData&) const = default;
};

struct CircleData {
  double center[3];
  double radius;
  bool operator==(const CircleData&) const = default;
};

struct ArcData {
  double center[3];
  double radius;
  double startAngle;
  double endAngle;
  bool operator==(const ArcData&) const = default;
};

// TRACE and SOLID.
struct CornersData {
  double corner[4][3];
  bool operator==(const CornersData&) const = default;
};

struct ShapeData {
  double insertion[3];
  double scale;
  uint8_t styleIndex;
  uint8_t shapeNumber;
  double rotation;      // [0]
  double widthFactor;   // [1]
  double obliqueAngle;  // [0]
  bool operator==(const ShapeData&) const = default;
};

struct Line3dData {
  double start[3];  // z [0]
  double end[3];    // z [0]
  bool operator==(const Line3dData&) const = default;
};

struct Face3dData {
  double corner[4][3];  // z [0]
  int16_t invisibleEdges;
  bool operator==(const Face3dData&) const = default;
};

// The VIEWPORT body. `vxFlag` is room for the flag of the VX entry that the
// lookup reads into this buffer; it is not part of the body.
struct ViewportData {
  int16_t vxFlag;
  int16_t vxLink;  // ordinal of the entity's VX entry, -1 for none
  double center[3];
  double width;
  double height;
  int16_t viewportId;
  bool operator==(const ViewportData&) const = default;
};

// The optional text fields that TEXT, ATTDEF and ATTRIB share.
struct TextOptions {
  double height;
  double rotation;      // [0]
  double widthFactor;   // [1]
  double obliqueAngle;  // [0]
  uint8_t styleIndex;
  uint8_t generationFlags;
  uint8_t hAlign;
  uint8_t vAlign;
  double alignPoint[2];
  bool operator==(const TextOptions&) const = default;
};

struct TextData {
  double insertion[3];
  TextOptions options;
  char text[kTextCapacity];
  bool operator==(const TextData&) const = default;
};

struct AttdefData {
  double insertion[3];
  uint8_t attFlags;
  int16_t fieldLength;  // [0]
  TextOptions options;
  char prompt[kAttributeTextCapacity];
  char tag[kAttributeTextCapacity];
  char defaultValue[kAttributeTextCapacity];
  bool operator==(const AttdefData&) const = default;
};

struct AttribData {
  double insertion[3];
  uint8_t attFlags;
  int16_t fieldLength;  // [0]
  TextOptions options;
  char tag[kAttributeTextCapacity];
  char value[kAttributeTextCapacity];
  bool operator==(const AttribData&) const = default;
};

struct BlockData {
  double base[3];
  char blockName[kBlockNameCapacity];
  char xrefPath[kXrefPathCapacity];
  bool operator==(const BlockData&) const = default;
};

struct InsertData {
  int16_t hasAttributes;  // 0x80 when ATTRIB entities follow, else 0
  int16_t blockIndex;
  double insertion[3];
  double xScale;       // [1]
  double yScale;       // [1]
  double zScale;       // [1]
  double rotation;     // [0]
  double rowSpacing;   // [0]
  double colSpacing;   // [0]
  int16_t rowCount;    // [1]
  int16_t colCount;    // [1]
  bool operator==(const InsertData&) const = default;
};

// SEQEND keeps nothing: the owner address it carries is recomputed on writing.
struct SeqendData {
  bool operator==(const SeqendData&) const = default;
};

struct PolylineData {
  double elevation;
  double startWidth;
  double endWidth;
  int16_t surfaceType;
  int16_t smoothM;
  int16_t smoothN;
  int16_t meshM;
  int16_t meshN;
  int16_t flags;  // a byte
  bool operator==(const PolylineData&) const = default;
};

struct VertexData {
  double location[3];
  double startWidth;
  double endWidth;
  int16_t startWidthGiven;
  int16_t endWidthGiven;
  double bulge;
  int16_t flags;  // a byte
  double tangent;
  // Face index slots 0 to faceCount - 1 are carried; a slot inside that range
  // that the record did not hold is 0.
  int16_t faceCount;
  int16_t faces[4];
  bool operator==(const VertexData&) const = default;
};

struct DimensionData {
  int16_t hasClone;
  double clone[3];  // clone insertion point
  int16_t blockIndex;
  uint8_t dimType;
  int16_t dimStyle;  // [-1: none]
  double arc[3];
  double p1[3];
  double p2[3];
  double p3[3];
  double leaderLength;
  double angle;
  double textRotation;
  double extObliqueAngle;
  double textMid[2];
  double dimLine[3];
  double horizDir;
  char text[kDimensionTextCapacity];
  bool operator==(const DimensionData&) const = default;
};

// A VX table entry. The bytes between vxLink and erased belong to the VIEWPORT
// body (see ViewportData) and are left alone by the VX codecs.
struct VxData {
  int16_t flag;
  int16_t vxLink;
  uint8_t viewportBody[sizeof(ViewportData) - offsetof(ViewportData, vxLink) - sizeof(int16_t)];
  uint8_t erased;
  uint16_t refIndex;
  char name[kVxNameCapacity];
};

union EntityData {
  LineData line;
  PointData point;
  CircleData circle;
  ShapeData shape;
  TextData text;
  ArcData arc;
  CornersData trace;
  CornersData solid;
  BlockData block;
  InsertData insert;
  AttdefData attdef;
  AttribData attrib;
  SeqendData seqend;
  PolylineData polyline;
  VertexData vertex;
  Line3dData line3d;
  Face3dData face3d;
  DimensionData dimension;
  ViewportData viewport;
  VxData vx;
};

static_assert(offsetof(VxData, flag) == offsetof(ViewportData, vxFlag));
static_assert(offsetof(VxData, vxLink) == offsetof(ViewportData, vxLink));
static_assert(offsetof(VxData, erased) >= sizeof(ViewportData));
static_assert(sizeof(BlockData::xrefPath) == 1076);

}  // namespace dwg
