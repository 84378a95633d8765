// Body codecs per type and version: a body built in the buffers is encoded to the
// bytes, options bits and flags bits that the body layout prescribes, and those
// bytes decode back to the same fields.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>

#include "body_fixture.h"

namespace bodytest {
namespace {

using namespace dwg;  // version names

// One row of a table: `build` sets up the fields, and the members after it are what encoding those
// fields must give. BodyRoundTrip runs the same steps on any row, so a new layout rule is covered
// by adding a row, not a test.
struct BodyCase {
  const char* name;
  uint8_t type;
  int16_t version;
  // Gets a body already holding the defaults of `type` and a zeroed record, so a row sets just the
  // fields it is about. Fields left alone count too: they must take the bytes and bits, or none,
  // that the row expects.
  void (*build)(EntityData&, EntityRecord&);
  // Body bytes alone, without the common elevation. The AC1004 line with z 7 at both ends expects
  // two xy pairs, 32 bytes, and its 7 reaches the decoder as a separate argument.
  std::vector<uint8_t> body;
  uint16_t options;
  // Flags bits that come out of encoding the body, such as 0x04 when z is left out from AC1006 on,
  // or 0x80 for an insert with attributes.
  uint8_t flags;
  // A false value skips just the field comparison after decoding. The bytes, the cut record and
  // the second encoding are still compared for such a row.
  bool kept = true;  // false: the version cannot carry every field built
};

// Sets the presence field along with the vector, because the round trip compares hasExtrusion as
// well as the three components.
void setExtrusion(EntityRecord& e, double x, double y, double z) {
  e.extrusion[0] = x;
  e.extrusion[1] = y;
  e.extrusion[2] = z;
  e.hasExtrusion = 1;
}
// Takes a bare pointer so that it serves the three-element arrays of different body types, and can
// stand in the comma expressions of the one-line builders.
void set3(double* p, double x, double y, double z) {
  p[0] = x;
  p[1] = y;
  p[2] = z;
}

// The table is a function-local static: it is built on the first call and the returned reference
// stays valid until the program ends. Rows of one type under several versions sit together to show
// where its layout changes.
const std::vector<BodyCase>& geometryCases() {
  static const std::vector<BodyCase> cases = {
      {"line z 0 from AC1006: no z, flags 0x04", LINE, AC1006,
       [](EntityData& d, EntityRecord&) { set3(d.line.start, 1, 2, 0), set3(d.line.end, 3, 4, 0); },
       Bytes().xy(1, 2).xy(3, 4), 0, 0x04},
      {"line with one z from AC1006: both z", LINE, AC1006,
       [](EntityData& d, EntityRecord&) { set3(d.line.start, 1, 2, 0), set3(d.line.end, 3, 4, 5); },
       Bytes().xyz(1, 2, 0).xyz(3, 4, 5), 0, 0},
      {"line before AC1006: z is the common elevation", LINE, AC1004,
       [](EntityData& d, EntityRecord&) { set3(d.line.start, 1, 2, 7), set3(d.line.end, 3, 4, 7); },
       Bytes().xy(1, 2).xy(3, 4), 0, 0},
      {"line with extrusion AC1009", LINE, AC1009,
       [](EntityData& d, EntityRecord& e) {
         // Nonzero z values from AC1006 on are stored in the body, so flags 0x04 stays clear. The
         // extrusion follows the points as three more reals and is announced by options bit
         // 0x0001: 72 bytes in all.
         set3(d.line.start, 1, 2, 3), set3(d.line.end, 4, 5, 6);
         setExtrusion(e, 0, 0, -1);
       },
       Bytes().xyz(1, 2, 3).xyz(4, 5, 6).xyz(0, 0, -1), 0x0001, 0},
      {"line extrusion not carried before AC1006", LINE, AC1004,
       [](EntityData& d, EntityRecord& e) {
         // AC1004 has neither bytes nor an options bit for the extrusion of a line, so the
         // expected output is that of a plain line and the row is marked as not kept.
         set3(d.line.start, 1, 2, 0), set3(d.line.end, 4, 5, 0);
         setExtrusion(e, 0, 0, -1);
       },
       Bytes().xy(1, 2).xy(4, 5), 0, 0, false},
      {"point AC1004: z is the elevation", POINT, AC1004, [](EntityData& d, EntityRecord&) { set3(d.point.point, 1, 2, 3); },
       Bytes().xy(1, 2), 0, 0},
      {"point AC1004 has no x-axis angle", POINT, AC1004,
       [](EntityData& d, EntityRecord&) { set3(d.point.point, 1, 2, 0), d.point.angle = 0.5; }, Bytes().xy(1, 2), 0, 0,
       false},
      {"point angle AC1009, z 0", POINT, AC1009,
       [](EntityData& d, EntityRecord&) { set3(d.point.point, 1, 2, 0), d.point.angle = 0.5; },
       Bytes().xy(1, 2).real(0.5), 0x0002, 0x04},
      {"point z and extrusion AC1006", POINT, AC1006,
       [](EntityData& d, EntityRecord& e) { set3(d.point.point, 1, 2, 3), setExtrusion(e, 0, 1, 0); },
       Bytes().xyz(1, 2, 3).xyz(0, 1, 0), 0x0001, 0},
      {"circle AC1002", CIRCLE, AC1002,
       [](EntityData& d, EntityRecord&) { set3(d.circle.center, 1, 2, 3), d.circle.radius = 4; },
       Bytes().xy(1, 2).real(4), 0, 0},
      {"circle extrusion AC1009", CIRCLE, AC1009,
       [](EntityData& d, EntityRecord& e) { set3(d.circle.center, 1, 2, 0), d.circle.radius = 4, setExtrusion(e, 1, 0, 0); },
       Bytes().xy(1, 2).real(4).xyz(1, 0, 0), 0x0001, 0},
      {"arc AC1003", ARC, AC1003,
       [](EntityData& d, EntityRecord&) {
         // The two angles follow the radius, start before end. They are mandatory fields of the
         // body, which is why options stays 0.
         set3(d.arc.center, 1, 2, 0), d.arc.radius = 3, d.arc.startAngle = 0.25, d.arc.endAngle = 1.5;
       },
       Bytes().xy(1, 2).real(3).real(0.25).real(1.5), 0, 0},
      {"arc extrusion AC1006", ARC, AC1006,
       [](EntityData& d, EntityRecord& e) {
         // startAngle is left at its default, yet a real 0 is expected for it: an arc writes both
         // angles whatever their values. The z of 9 has no place in the body and travels as the
         // common elevation.
         set3(d.arc.center, 1, 2, 9), d.arc.radius = 3, d.arc.endAngle = 1.5, setExtrusion(e, 0, 0, -1);
       },
       Bytes().xy(1, 2).real(3).real(0).real(1.5).xyz(0, 0, -1), 0x0001, 0},
      {"trace AC1004: corners at the elevation", TRACE, AC1004,
       [](EntityData& d, EntityRecord&) {
         // Corner k is (k, k + 10) and all four share z 2, so the body is eight reals, 64 bytes,
         // and the 2 is handed to the decoder as the elevation.
         for (int k = 0; k < 4; ++k) set3(d.trace.corner[k], k, k + 10, 2);
       },
       Bytes().xy(0, 10).xy(1, 11).xy(2, 12).xy(3, 13), 0, 0},
      {"solid extrusion AC1009", SOLID, AC1009,
       [](EntityData& d, EntityRecord& e) {
         // `k` is an int, so -k is plain 0 for the first corner and converts to +0.0. Negating a
         // double 0 would give -0.0, whose bytes differ from the expected xy(0, 0).
         for (int k = 0; k < 4; ++k) set3(d.solid.corner[k], k, -k, 0);
         setExtrusion(e, 0, 0, -1);
       },
       Bytes().xy(0, 0).xy(1, -1).xy(2, -2).xy(3, -3).xyz(0, 0, -1), 0x0001, 0},
      {"shape with defaults: options 0x0002 only", SHAPE, AC1009,
       [](EntityData& d, EntityRecord&) {
         // Rotation, width factor and oblique angle stay at their defaults and cost neither bytes
         // nor bits. The style byte comes with bit 0x0002, and the AC1002 rotation row below shows
         // that it is written even for style 0.
         set3(d.shape.insertion, 1, 2, 0), d.shape.scale = 2, d.shape.shapeNumber = 77, d.shape.styleIndex = 4;
       },
       Bytes().xy(1, 2).real(2).byte(77).byte(4), 0x0002, 0},
      {"shape with every field AC1006", SHAPE, AC1006,
       [](EntityData& d, EntityRecord& e) {
         // Five optional parts give the five bits of 0x001F: rotation, style, width factor,
         // oblique angle and extrusion. The shape number is mandatory and sits before them, right
         // after the scale.
         set3(d.shape.insertion, 1, 2, 3), d.shape.scale = 2, d.shape.shapeNumber = 7, d.shape.styleIndex = 1;
         d.shape.rotation = 0.5, d.shape.widthFactor = 0.8, d.shape.obliqueAngle = 0.1, setExtrusion(e, 0, 1, 0);
       },
       Bytes().xy(1, 2).real(2).byte(7).real(0.5).byte(1).real(0.8).real(0.1).xyz(0, 1, 0), 0x001F, 0},
      {"shape rotation AC1002", SHAPE, AC1002,
       [](EntityData& d, EntityRecord&) { d.shape.scale = 1, d.shape.shapeNumber = 3, d.shape.rotation = 2; },
       Bytes().xy(0, 0).real(1).byte(3).real(2).byte(0), 0x0003, 0},
      {"3dline AC1004: end z only", LINE3D, AC1004,
       [](EntityData& d, EntityRecord&) { set3(d.line3d.start, 1, 2, 0), set3(d.line3d.end, 3, 4, 5); },
       Bytes().xy(1, 2).xy(3, 4).real(5), 0x0002, 0},
      {"3dline AC1003: start z only", LINE3D, AC1003,
       [](EntityData& d, EntityRecord&) { set3(d.line3d.start, 1, 2, 6), set3(d.line3d.end, 3, 4, 0); },
       Bytes().xy(1, 2).real(6).xy(3, 4), 0x0001, 0},
      {"3dline z 0 AC1006: flags 0x04", LINE3D, AC1006,
       [](EntityData& d, EntityRecord&) { set3(d.line3d.start, 1, 2, 0), set3(d.line3d.end, 3, 4, 0); },
       Bytes().xy(1, 2).xy(3, 4), 0, 0x04},
      {"3dline z and extrusion AC1009", LINE3D, AC1009,
       [](EntityData& d, EntityRecord& e) {
         // One nonzero z makes both ends carry theirs, so the end has an explicit 0. From AC1006
         // on options bit 0x0001 stands for the extrusion, while in the AC1003 row above the same
         // bit announces the start z.
         set3(d.line3d.start, 1, 2, 1), set3(d.line3d.end, 3, 4, 0), setExtrusion(e, 0, 0, -1);
       },
       Bytes().xyz(1, 2, 1).xyz(3, 4, 0).xyz(0, 0, -1), 0x0001, 0},
      {"3dface AC1004: corner 3 z", FACE3D, AC1004,
       [](EntityData& d, EntityRecord&) {
         // Just the corner with index 2 gets a z. Its real follows that corner's own xy pair, and
         // the bit is 1 << 2 = 0x0004, so the reals run x y, x y, x y z, x y.
         for (int k = 0; k < 4; ++k) set3(d.face3d.corner[k], k, 1, k == 2 ? 2 : 0);
       },
       Bytes().xy(0, 1).xy(1, 1).xy(2, 1).real(2).xy(3, 1), 0x0004, 0},
      {"3dface z 0 and no invisible edges AC1009", FACE3D, AC1009,
       [](EntityData& d, EntityRecord&) {
         // With every z at 0 the body shrinks to four xy pairs and flags 0x04 says so.
         // invisibleEdges stays 0, which adds neither a word nor an options bit.
         for (int k = 0; k < 4; ++k) set3(d.face3d.corner[k], k, 1, 0);
       },
       Bytes().xy(0, 1).xy(1, 1).xy(2, 1).xy(3, 1), 0, 0x04},
      {"3dface one z and invisible edges AC1006", FACE3D, AC1006,
       [](EntityData& d, EntityRecord&) {
         // A z on one corner is enough for all four to be stored with z: 12 reals, 96 bytes,
         // before the edge word. There is no per-corner bit as in AC1004.
         for (int k = 0; k < 4; ++k) set3(d.face3d.corner[k], k, 1, k == 0 ? 1 : 0);
         // The value 5 is written as one word after the corners and sets options bit 0x0001.
         d.face3d.invisibleEdges = 5;
       },
       Bytes().xyz(0, 1, 1).xyz(1, 1, 0).xyz(2, 1, 0).xyz(3, 1, 0).word(5), 0x0001, 0},
      {"viewport AC1009", VIEWPORT, AC1009,
       [](EntityData& d, EntityRecord&) {
         // A viewport keeps its z in the body even though there is just one point, and it has no
         // optional parts: 24 bytes of center, 16 of size and a 2-byte id, 42 in all.
         set3(d.viewport.center, 1, 2, -3), d.viewport.width = 4, d.viewport.height = 5, d.viewport.viewportId = 99;
       },
       Bytes().xyz(1, 2, -3).real(4).real(5).word(99), 0, 0},
  };
  return cases;
}

// TEXT, ATTDEF and ATTRIB share the TextOptions fields but not the options bits. The two attribute
// types give 0x0001 to the field length, which moves the rest up by one: the extrusion is 0x0080
// in TEXT and 0x0100 in ATTRIB.
const std::vector<BodyCase>& textCases() {
  static const std::vector<BodyCase> cases = {
      {"text with defaults: options 0", TEXT, AC1009,
       [](EntityData& d, EntityRecord&) {
         // The height is one of the mandatory fields, so a text with nothing but a height and a
         // string has options 0. The z of 3 is the common elevation and does not appear in the
         // bytes.
         set3(d.text.insertion, 1, 2, 3), d.text.options.height = 2.5, std::strcpy(d.text.text, "ROOM 101");
       },
       Bytes().xy(1, 2).real(2.5).text("ROOM 101"), 0, 0},
      {"text horizontal alignment with point (0, 0)", TEXT, AC1004,
       [](EntityData& d, EntityRecord&) { d.text.options.height = 1, d.text.options.hAlign = 1; },
       Bytes().xy(0, 0).real(1).text("").byte(1).xy(0, 0), 0x0060, 0},
      {"text vertical alignment AC1009", TEXT, AC1009,
       [](EntityData& d, EntityRecord&) { d.text.options.height = 1, d.text.options.vAlign = 2; },
       Bytes().xy(0, 0).real(1).text("").xy(0, 0).byte(2), 0x0140, 0},
      {"text vertical alignment not carried in AC1006", TEXT, AC1006,
       [](EntityData& d, EntityRecord&) { d.text.options.height = 1, d.text.options.vAlign = 2; },
       Bytes().xy(0, 0).real(1).text(""), 0, 0, false},
      {"text with every option AC1006", TEXT, AC1006,
       [](EntityData& d, EntityRecord& e) {
         // Eight optional parts, eight bits, 0x00FF. The bytes follow the bit order: rotation,
         // width factor, oblique angle, style, generation flags, horizontal alignment, alignment
         // point, extrusion.
         TextOptions& g = d.text.options;
         g.height = 1, g.rotation = 0.5, g.widthFactor = 0.75, g.obliqueAngle = 0.25, g.styleIndex = 3;
         // The alignment point is a single part under one bit, so both reals are written together.
         // A nonzero hAlign brings it along even at (0, 0), as the horizontal alignment row above
         // shows.
         g.generationFlags = 2, g.hAlign = 4, g.alignPoint[0] = 8, g.alignPoint[1] = 9, setExtrusion(e, 0, 0, -1);
         std::strcpy(d.text.text, "A");
       },
       Bytes().xy(0, 0).real(1).text("A").real(0.5).real(0.75).real(0.25).byte(3).byte(2).byte(4).xy(8, 9).xyz(0, 0, -1),
       0x00FF, 0},
      {"text with every option AC1009", TEXT, AC1009,
       [](EntityData& d, EntityRecord& e) {
         TextOptions& g = d.text.options;
         // vAlign exists from AC1009 on. Its byte goes after the extrusion and its bit is 0x0100,
         // so 0x00FF grows to 0x01FF while the fields before it keep the places they have in
         // AC1006.
         g.height = 1, g.rotation = 0.5, g.widthFactor = 0.75, g.obliqueAngle = 0.25, g.styleIndex = 3;
         g.generationFlags = 2, g.hAlign = 4, g.vAlign = 1, g.alignPoint[0] = 8, setExtrusion(e, 0, 0, -1);
       },
       Bytes().xy(0, 0).real(1).text("").real(0.5).real(0.75).real(0.25).byte(3).byte(2).byte(4).xy(8, 0).xyz(0, 0, -1).byte(1),
       0x01FF, 0},
      {"attdef field length written back", ATTDEF, AC1009,
       [](EntityData& d, EntityRecord&) {
         AttdefData& a = d.attdef;
         // attFlags is a mandatory byte, present even when 0 as in the minimal row. The field
         // length is optional: 12 gives a byte and bit 0x0001, and the rotation then takes 0x0002.
         set3(a.insertion, 1, 2, 0), a.options.height = 3, a.attFlags = 8, a.fieldLength = 12, a.options.rotation = 0.3;
         // On disk the strings run default value, prompt, tag. An empty string is still written,
         // so the decoder can count on three of them.
         std::strcpy(a.defaultValue, "D"), std::strcpy(a.prompt, "Enter"), std::strcpy(a.tag, "DOOR");
       },
       Bytes().xy(1, 2).real(3).text("D").text("Enter").text("DOOR").byte(8).byte(12).real(0.3), 0x0003, 0},
      {"attdef AC1002 minimal", ATTDEF, AC1002,
       [](EntityData& d, EntityRecord&) { d.attdef.options.height = 1, std::strcpy(d.attdef.tag, "T"); },
       Bytes().xy(0, 0).real(1).text("").text("").text("T").byte(0), 0, 0},
      {"attrib field length 0x90", ATTRIB, AC1004,
       [](EntityData& d, EntityRecord&) {
         // fieldLength is signed: -112 + 256 = 144 = 0x90. The row makes sure that a byte above
         // 0x7F comes back as the same negative number.
         d.attrib.options.height = 1, d.attrib.fieldLength = -112, std::strcpy(d.attrib.tag, "T");
         // The value precedes the tag in the bytes, whatever order the builder fills them in.
         std::strcpy(d.attrib.value, "V");
       },
       Bytes().xy(0, 0).real(1).text("V").text("T").byte(0).byte(0x90), 0x0001, 0},
      {"attrib extrusion AC1006 under 0x0100", ATTRIB, AC1006,
       [](EntityData& d, EntityRecord& e) { d.attrib.options.height = 1, setExtrusion(e, 0, 0, -1); },
       Bytes().xy(0, 0).real(1).text("").text("").byte(0).xyz(0, 0, -1), 0x0100, 0},
      {"attrib vertical alignment AC1009 brings the alignment point", ATTRIB, AC1009,
       [](EntityData& d, EntityRecord&) { d.attrib.options.height = 1, d.attrib.options.vAlign = 3; },
       Bytes().xy(0, 0).real(1).text("").text("").byte(0).xy(0, 0).byte(3), 0x0280, 0},
  };
  return cases;
}

// The insertion z of an INSERT, the base z of a BLOCK, the elevation of a POLYLINE and the z of a
// VERTEX are absent from every body here. They come back through the elevation argument of decode.
const std::vector<BodyCase>& blockCases() {
  static const std::vector<BodyCase> cases = {
      {"block name only AC1009", BLOCK, AC1009,
       [](EntityData& d, EntityRecord&) { set3(d.block.base, 1, 2, 0), std::strcpy(d.block.blockName, "A"); },
       Bytes().xy(1, 2).text("A"), 0x0004, 0},
      {"block xref AC1009", BLOCK, AC1009,
       [](EntityData& d, EntityRecord&) {
         // The doubled backslashes are C++ escapes, so the stored path has single ones. The path
         // goes before the name and has bit 0x0002, the name has 0x0004, together 0x0006.
         std::strcpy(d.block.blockName, "B"), std::strcpy(d.block.xrefPath, "C:\\PROJ\\BASE.DWG");
       },
       Bytes().xy(0, 0).text("C:\\PROJ\\BASE.DWG").text("B"), 0x0006, 0},
      {"block base z is the common elevation AC1006", BLOCK, AC1006,
       [](EntityData& d, EntityRecord&) { set3(d.block.base, 1, 2, 5); }, Bytes().xy(1, 2), 0, 0},
      {"block name not carried before AC1009", BLOCK, AC1006,
       [](EntityData& d, EntityRecord&) { std::strcpy(d.block.blockName, "A"); }, Bytes().xy(0, 0), 0, 0, false},
      {"insert with defaults: 18 bytes", INSERT, AC1009,
       [](EntityData& d, EntityRecord&) { d.insert.blockIndex = 5, set3(d.insert.insertion, 1, 2, 0); },
       Bytes().word(5).xy(1, 2), 0, 0},
      {"insert row count 3", INSERT, AC1004,
       [](EntityData& d, EntityRecord&) { d.insert.blockIndex = 1, d.insert.rowCount = 3; },
       Bytes().word(1).xy(0, 0).word(3), 0x0020, 0},
      {"insert with every field AC1006", INSERT, AC1006,
       [](EntityData& d, EntityRecord& e) {
         InsertData& i = d.insert;
         // The rotation is stored between the y scale and the z scale. Each part takes the next
         // bit in byte order, which puts the row count sixth, at 0x0020, as in the row count case
         // above.
         i.blockIndex = 2, set3(i.insertion, 1, 2, 3), i.xScale = 2, i.yScale = 3, i.rotation = 0.5, i.zScale = 4;
         // Counts are words and spacings are reals: 2 + 16 bytes of mandatory fields, 32 of scales
         // and rotation, 4 of counts, 16 of spacings and 24 of extrusion make 94.
         i.colCount = 2, i.rowCount = 3, i.colSpacing = 1.5, i.rowSpacing = 2.5, setExtrusion(e, 0, 0, -1);
       },
       Bytes().word(2).xy(1, 2).real(2).real(3).real(0.5).real(4).word(2).word(3).real(1.5).real(2.5).xyz(0, 0, -1),
       0x01FF, 0},
      {"insert with attributes: flags 0x80", INSERT, AC1002,
       [](EntityData& d, EntityRecord&) { d.insert.hasAttributes = 0x80, d.insert.blockIndex = 3; },
       Bytes().word(3).xy(0, 0), 0, 0x80},
      {"polyline flags and start width AC1004", POLYLINE, AC1004,
       [](EntityData& d, EntityRecord&) { d.polyline.elevation = 2, d.polyline.flags = 1, d.polyline.startWidth = 0.5; },
       Bytes().byte(1).real(0.5), 0x0003, 0},
      {"polyline with every field AC1009", POLYLINE, AC1009,
       [](EntityData& d, EntityRecord& e) {
         PolylineData& p = d.polyline;
         // The extrusion comes before the mesh fields, so in byte order it is the fourth part. The
         // body has no mandatory field: a polyline left at its defaults encodes to no bytes at
         // all.
         p.flags = 16, p.startWidth = 1, p.endWidth = 2, setExtrusion(e, 0, 0, -1), p.meshM = 3, p.meshN = 4;
         p.smoothM = 5, p.smoothN = 6, p.surfaceType = 8;
       },
       Bytes().byte(16).real(1).real(2).xyz(0, 0, -1).word(3).word(4).word(5).word(6).word(8), 0x01FF, 0},
      {"polyline mesh not carried before AC1006", POLYLINE, AC1004,
       [](EntityData& d, EntityRecord&) { d.polyline.meshM = 3; }, Bytes(), 0, 0, false},
      {"vertex start width 0 given", VERTEX, AC1004,
       [](EntityData& d, EntityRecord&) { set3(d.vertex.location, 1, 2, 3), d.vertex.startWidthGiven = 1; },
       Bytes().xy(1, 2).real(0), 0x0001, 0},
      {"vertex with every field AC1009", VERTEX, AC1009,
       [](EntityData& d, EntityRecord& e) {
         VertexData& v = d.vertex;
         // Each width has its own given mark, because a width of 0 that was stated differs from
         // one that was not: the row above expects a real 0 and bit 0x0001 for a start width of 0.
         set3(v.location, 1, 2, 0), v.startWidth = 1, v.startWidthGiven = 1, v.endWidth = 2, v.endWidthGiven = 1;
         v.bulge = 0.5, v.flags = 32, v.tangent = 0.25, setExtrusion(e, 0, 0, -1);
       },
       Bytes().xy(1, 2).real(1).real(2).real(0.5).byte(32).real(0.25).xyz(0, 0, -1), 0x003F, 0},
      {"vertex with three face indices AC1009", VERTEX, AC1009,
       [](EntityData& d, EntityRecord&) {
         VertexData& v = d.vertex;
         // No xy pair is expected here: the body opens with the flags byte. faceCount has no bytes
         // of its own, and the indices are signed words, -2 being stored as 0xFFFE.
         v.location[2] = -5.73, v.flags = 128, v.faceCount = 3, v.faces[0] = -2, v.faces[1] = -9, v.faces[2] = 2;
       },
       Bytes().byte(128).word(-2).word(-9).word(2), 0x40E8, 0},
      {"vertex extrusion AC1006", VERTEX, AC1006,
       [](EntityData& d, EntityRecord& e) { set3(d.vertex.location, 1, 2, 0), setExtrusion(e, 0, 1, 0); },
       Bytes().xy(1, 2).xyz(0, 1, 0), 0x0020, 0},
  };
  return cases;
}

// The points of a dimension are stored as xy in AC1004 and as xyz from AC1006 on, while the text
// middle point is xy throughout. The rows differ in dimType because each type uses other points.
const std::vector<BodyCase>& dimensionCases() {
  static const std::vector<BodyCase> cases = {
      {"aligned dimension AC1009: points 1 and 2 with z", DIMENSION, AC1009,
       [](EntityData& d, EntityRecord&) {
         DimensionData& m = d.dimension;
         // textMid has two components, hence no set3. The type takes bit 0x0002, p1 0x0008 and p2
         // 0x0010, which adds up to 0x001A.
         m.blockIndex = 5, set3(m.dimLine, 1, 2, 3), m.textMid[0] = 4, m.textMid[1] = 5, m.dimType = 1;
         set3(m.p1, 6, 7, 8), set3(m.p2, 9, 10, 11);
       },
       Bytes().word(5).xyz(1, 2, 3).xy(4, 5).byte(1).xyz(6, 7, 8).xyz(9, 10, 11), 0x001A, 0},
      {"angular dimension AC1004: xy points, arc point, leader, angle", DIMENSION, AC1004,
       [](EntityData& d, EntityRecord&) {
         DimensionData& m = d.dimension;
         // AC1004 writes these points without z, so the builder leaves each z at 0. The four
         // points take bits 0x0008 to 0x0040 in the order of the bytes.
         m.dimType = 2, set3(m.p1, 1, 1, 0), set3(m.p2, 2, 2, 0), set3(m.p3, 3, 3, 0), set3(m.arc, 4, 4, 0);
         // The text is stored right after the type byte, before the points, although it is set
         // last here.
         m.leaderLength = 0.5, m.angle = 0.25, std::strcpy(m.text, "<>");
       },
       Bytes().word(0).xy(0, 0).xy(0, 0).byte(2).text("<>").xy(1, 1).xy(2, 2).xy(3, 3).xy(4, 4).real(0.5).real(0.25),
       0x01FE, 0},
      {"radius dimension AC1006 with clone, direction and extrusion", DIMENSION, AC1006,
       [](EntityData& d, EntityRecord& e) {
         DimensionData& m = d.dimension;
         // Setting one component of the clone point still writes both reals, (7, 0), after the
         // text middle point. p3 follows the type byte directly, since the unused p1 and p2 leave
         // no gap.
         m.hasClone = 1, m.clone[0] = 7, m.dimType = 4, set3(m.p3, 1, 2, 3), m.horizDir = 0.5, setExtrusion(e, 0, 0, -1);
       },
       Bytes().word(0).xyz(0, 0, 0).xy(0, 0).xy(7, 0).byte(4).xyz(1, 2, 3).real(0.5).xyz(0, 0, -1), 0x6023, 0},
      {"dimension type 0x81 AC1009 with every AC1009 field", DIMENSION, AC1009,
       [](EntityData& d, EntityRecord& e) {
         DimensionData& m = d.dimension;
         // The type byte is written whole, high bit included, so 0x81 must come back as 0x81.
         m.dimType = 0x81, set3(m.p1, 1, 2, 3), set3(m.p2, 4, 5, 6), m.extObliqueAngle = 0.1, m.textRotation = 0.2;
         // Style 0 has to be set explicitly because it is not the default: the aligned row leaves
         // dimStyle alone and expects no style word, while this one ends with word 0.
         m.horizDir = 0.3, setExtrusion(e, 0, 0, -1), m.dimStyle = 0;
       },
       Bytes().word(0).xyz(0, 0, 0).xy(0, 0).byte(0x81).xyz(1, 2, 3).xyz(4, 5, 6).real(0.1).real(0.2).real(0.3)
           .xyz(0, 0, -1).word(0),
       0xE61A, 0},
  };
  return cases;
}

// GoogleTest finds this overload through the namespace of BodyCase, so it must stay beside the
// struct. A failing row then shows its name instead of a dump of raw bytes.
void PrintTo(const BodyCase& c, std::ostream* os) { *os << c.name; }

// Holds no state: each row builds its own Harness for its version, so nothing carries over from
// one row to the next.
class BodyRoundTrip : public ::testing::TestWithParam<BodyCase> {};

// Runs one row through encode, decode, a decode of a shortened copy and a second encode. The first
// comparison ties the encoder to literal bytes; without it, an encoder and a decoder that share
// the same mistake would still agree with each other.
TEST_P(BodyRoundTrip, EncodesAsLaidOutAndDecodesBack) {
  const BodyCase& c = GetParam();
  Harness h(c.version);
  EntityData data = defaults(c.type);
  EntityRecord entity{};
  c.build(data, entity);

  Encoded e = encode(h, c.type, entity, data);
  // Fatal, because the decoding below works on e.bytes and would report follow-up failures that
  // say nothing new.
  ASSERT_TRUE(e.ok);
  EXPECT_EQ(e.bytes, c.body);
  EXPECT_EQ(e.options, c.options);
  EXPECT_EQ(e.flags, c.flags);

  // The elevation lies outside the body bytes, so it is worked out from the built fields and
  // passed to decode. For the AC1004 line at z 7 this is the one way the 7 can return.
  const double z = commonElevation(c.type, c.version, data);
  // Starts from the defaults of another type, one that no row uses. A field that takes no bytes
  // must therefore get its default from decode, not from this preparation.
  EntityData back = defaults(SEQEND);
  EntityRecord entityBack{};
  Decoded d = decode(h, c.type, e.bytes, e.flags, e.options, z, entityBack, back);
  ASSERT_TRUE(d.ok);
  // The decoder has to use up the body exactly; a field it skipped would otherwise go unnoticed
  // when its value happens to equal the default.
  EXPECT_EQ(d.consumed, e.bytes.size());
  if (c.kept) {
    EXPECT_TRUE(sameBody(c.type, back, data));
    EXPECT_EQ(entityBack.hasExtrusion, entity.hasExtrusion);
    // Compared for rows without an extrusion too: there the built vector is all zeros, and the
    // decoded record has to agree.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(entityBack.extrusion[i], entity.extrusion[i]);
  }
  // A record that ends before its body does is refused.
  if (!e.bytes.empty()) {
    // Drops the last byte while flags and options still announce the full body: the default insert
    // has 17 bytes here instead of 18. The guard above matters for the empty polyline body, where
    // end() - 1 would be undefined.
    std::vector<uint8_t> cut(e.bytes.begin(), e.bytes.end() - 1);
    // A body of its own for the refused decode, so that `back` keeps the fields which the second
    // encoding needs.
    EntityData partial = defaults(SEQEND);
    EXPECT_FALSE(decode(h, c.type, cut, e.flags, e.options, z, entityBack, partial).ok);
  }
  // Whatever the version could not carry, the decoded body encodes to the same bytes.
  Encoded again = encode(h, c.type, entityBack, back);
  // For rows that are not kept this shows that the loss happens once: the dropped extrusion of the
  // AC1004 line yields the same 32 bytes the second time.
  EXPECT_EQ(again.bytes, e.bytes);
  EXPECT_EQ(again.options, e.options);
  EXPECT_EQ(again.flags, e.flags);
}

// caseName turns the row's free text into a test name. GoogleTest wants those names unique within
// an instantiation and made of letters, digits and underscores, so two rows of one table must not
// share a name.
INSTANTIATE_TEST_SUITE_P(Geometry, BodyRoundTrip, ::testing::ValuesIn(geometryCases()), caseName<BodyCase>);
INSTANTIATE_TEST_SUITE_P(Text, BodyRoundTrip, ::testing::ValuesIn(textCases()), caseName<BodyCase>);
INSTANTIATE_TEST_SUITE_P(Block, BodyRoundTrip, ::testing::ValuesIn(blockCases()), caseName<BodyCase>);
INSTANTIATE_TEST_SUITE_P(Dimension, BodyRoundTrip, ::testing::ValuesIn(dimensionCases()), caseName<BodyCase>);

}  // namespace
}  // namespace bodytest
