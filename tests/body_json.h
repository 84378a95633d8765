// The body fields of a decoded entity against the entity's object in a sample's
// JSON file (the field names of the samples mapped to EntityData).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "dwg/entity_data.h"
#include "json.h"

namespace bodyjson {

using testjson::Value;

// Compares the fields of one decoded entity with the JSON object that describes it, reporting
// differences as test failures rather than return values. expectBody wraps the object in a
// BodyCheck, reads its "type" string and hands the matching member of EntityData to the checks
// field by field, each under its JSON key. The JSON side is the expected value and the decoded
// side the actual one. textOptions and corners hold the groups of fields that several entity types
// share. The checker keeps only a reference to the JSON object, so that object must outlive it.
class BodyCheck {
 public:
  explicit BodyCheck(const Value& e) : e_(e) {}

  void real(const char* key, double v) const { expectNear(key, e_[key].number, v); }
  // The array length must equal n before the loop indexes it. A failed ASSERT_EQ returns from this
  // method only, so the caller's remaining checks still run. p must point to at least n doubles.
  void point(const char* key, const double* p, int n) const {
    const Value& a = e_[key];
    ASSERT_EQ(a.size(), static_cast<std::size_t>(n)) << key;
    for (int i = 0; i < n; ++i) expectNear(key, a[i].number, p[i]);
  }
  // JSON numbers come from the same field that real() reads, so the value is cast to long and
  // compared exactly, without a tolerance.
  void integer(const char* key, long v) const { EXPECT_EQ(static_cast<long>(e_[key].number), v) << key; }
  // Compares characters, not pointers; v must be a non-null, terminated string because a
  // std::string is built from it.
  void text(const char* key, const char* v) const { EXPECT_EQ(e_[key].text, std::string(v)) << key; }

 private:
  static void expectNear(const char* key, double expected, double actual) {
    // The tolerance is absolute near zero and relative for large values: an expected 0 allows
    // 1e-9, an expected 999 allows 1e-6. EXPECT_NEAR takes the two values in the opposite order to
    // this function's parameters.
    EXPECT_NEAR(actual, expected, 1e-9 * (1 + std::fabs(expected))) << key;
  }
  const Value& e_;
};

inline void textOptions(const BodyCheck& c, const dwg::TextOptions& g) {
  c.real("height", g.height);
  c.real("rotation", g.rotation);
  c.real("widthFactor", g.widthFactor);
  c.real("obliqueAngle", g.obliqueAngle);
  c.integer("styleIndex", g.styleIndex);
  c.integer("generationFlags", g.generationFlags);
  c.integer("hAlign", g.hAlign);
  c.integer("vAlign", g.vAlign);
  // The alignment point has two coordinates, unlike the insertion points, which are checked with
  // three.
  c.point("alignPoint", g.alignPoint, 2);
}

// Taking the array by reference fixes its shape at compile time: four corners of three
// coordinates. Index 0 goes with "c1" and index 3 with "c4".
inline void corners(const BodyCheck& c, const double (&corner)[4][3]) {
  const char* keys[] = {"c1", "c2", "c3", "c4"};
  for (int k = 0; k < 4; ++k) c.point(keys[k], corner[k], 3);
}

// Checks the body fields of `e` (a JSON entity whose "type" names the type).
inline void expectBody(const Value& e, const dwg::EntityData& d) {
  const BodyCheck c(e);
  const std::string type = e["type"].text;
  // The trace lasts until the function returns, so a failure in any branch also names the entity
  // type.
  SCOPED_TRACE("body of " + type);
  // The JSON type alone selects the member of d that is read; d's own kind is not compared here. A
  // type that matches no branch passes without a check.
  if (type == "LINE") {
    // The comma operator runs the checks from left to right as one statement, and a failure in the
    // first does not stop the second.
    c.point("start", d.line.start, 3), c.point("end", d.line.end, 3);
  } else if (type == "POINT") {
    c.point("point", d.point.point, 3), c.real("angle", d.point.angle);
  } else if (type == "CIRCLE") {
    c.point("center", d.circle.center, 3), c.real("radius", d.circle.radius);
  } else if (type == "ARC") {
    c.point("center", d.arc.center, 3), c.real("radius", d.arc.radius);
    c.real("startAngle", d.arc.startAngle), c.real("endAngle", d.arc.endAngle);
  } else if (type == "TRACE" || type == "SOLID") {
    // Both types are decoded into the same trace member.
    corners(c, d.trace.corner);
  } else if (type == "SHAPE") {
    const dwg::ShapeData& s = d.shape;
    c.point("insertion", s.insertion, 3), c.real("scale", s.scale), c.integer("shapeNumber", s.shapeNumber);
    c.integer("styleIndex", s.styleIndex), c.real("rotation", s.rotation), c.real("widthFactor", s.widthFactor);
    c.real("obliqueAngle", s.obliqueAngle);
  } else if (type == "TEXT") {
    c.point("insertion", d.text.insertion, 3), textOptions(c, d.text.options), c.text("text", d.text.text);
  } else if (type == "ATTDEF") {
    const dwg::AttdefData& a = d.attdef;
    c.point("insertion", a.insertion, 3), c.integer("attFlags", a.attFlags), c.integer("fieldLength", a.fieldLength);
    textOptions(c, a.options);
    c.text("prompt", a.prompt), c.text("tag", a.tag), c.text("defaultValue", a.defaultValue);
  } else if (type == "ATTRIB") {
    const dwg::AttribData& a = d.attrib;
    c.point("insertion", a.insertion, 3), c.integer("attFlags", a.attFlags), c.integer("fieldLength", a.fieldLength);
    textOptions(c, a.options);
    c.text("tag", a.tag), c.text("value", a.value);
  } else if (type == "BLOCK") {
    c.point("base", d.block.base, 3), c.text("blockName", d.block.blockName), c.text("xrefPath", d.block.xrefPath);
  } else if (type == "INSERT") {
    const dwg::InsertData& i = d.insert;
    // The JSON key differs from the field name here, as it does for plFlags and vtxFlags below.
    c.integer("hasAttribs", i.hasAttributes), c.integer("blockIndex", i.blockIndex), c.point("insertion", i.insertion, 3);
    c.real("xScale", i.xScale), c.real("yScale", i.yScale), c.real("zScale", i.zScale), c.real("rotation", i.rotation);
    c.real("rowSpacing", i.rowSpacing), c.real("colSpacing", i.colSpacing);
    c.integer("rowCount", i.rowCount), c.integer("colCount", i.colCount);
  } else if (type == "POLYLINE") {
    const dwg::PolylineData& p = d.polyline;
    c.real("elevation", p.elevation), c.real("startWidth", p.startWidth), c.real("endWidth", p.endWidth);
    c.integer("surfaceType", p.surfaceType), c.integer("smoothM", p.smoothM), c.integer("smoothN", p.smoothN);
    c.integer("meshM", p.meshM), c.integer("meshN", p.meshN), c.integer("plFlags", p.flags);
  } else if (type == "VERTEX") {
    const dwg::VertexData& v = d.vertex;
    c.point("location", v.location, 3), c.real("startWidth", v.startWidth), c.real("endWidth", v.endWidth);
    // The widths above are compared whatever these two flags say.
    c.integer("startWidthGiven", v.startWidthGiven), c.integer("endWidthGiven", v.endWidthGiven);
    c.real("bulge", v.bulge), c.integer("vtxFlags", v.flags), c.real("tangent", v.tangent);
    c.integer("faceCount", v.faceCount);
    // The face numbers form an array, which integer() cannot address by key, so each is compared
    // here and the message gives its index, 0 to 3.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(static_cast<long>(e["faces"][k].number), v.faces[k]) << "face " << k;
  } else if (type == "3DLINE") {
    c.point("start", d.line3d.start, 3), c.point("end", d.line3d.end, 3);
  } else if (type == "3DFACE") {
    corners(c, d.face3d.corner), c.integer("invisibleEdges", d.face3d.invisibleEdges);
  } else if (type == "DIMENSION") {
    const dwg::DimensionData& m = d.dimension;
    // The clone point is compared even when hasClone is zero, so the JSON needs a three-number
    // "clone" for every dimension.
    c.integer("hasClone", m.hasClone), c.point("clone", m.clone, 3), c.integer("blockIndex", m.blockIndex);
    c.integer("dimType", m.dimType), c.integer("dimStyle", m.dimStyle), c.point("arc", m.arc, 3);
    c.point("p1", m.p1, 3), c.point("p2", m.p2, 3), c.point("p3", m.p3, 3);
    c.real("leaderLength", m.leaderLength), c.real("angle", m.angle), c.real("textRotation", m.textRotation);
    // textMid is checked with two coordinates, the other dimension points with three.
    c.real("extObliqueAngle", m.extObliqueAngle), c.point("textMid", m.textMid, 2), c.point("dimLine", m.dimLine, 3);
    c.real("horizDir", m.horizDir), c.text("text", m.text);
  } else if (type == "VIEWPORT") {
    const dwg::ViewportData& v = d.viewport;
    c.point("center", v.center, 3), c.real("width", v.width), c.real("height", v.height);
    c.integer("viewportId", v.viewportId);
  }
  // ENDBLK and SEQEND keep no body fields (a SEQEND's owner is a file position).
}

}  // namespace bodyjson
