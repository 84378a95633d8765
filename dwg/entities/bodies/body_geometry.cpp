// Body layouts of the geometric entities: LINE, POINT, CIRCLE, ARC, TRACE, SOLID,
// SHAPE, 3DLINE, 3DFACE and VIEWPORT.
#include "entities/bodies/body_codec.h"

namespace dwg {
namespace {

// The start z alone is what layoutElevation reports for a line; steps then settles whether the
// body holds the z values as well.
struct LineLayout {
  using Record = LineData;
  static const Record& record(const EntityData& d) { return d.line; }
  static double elevation(const Record& r) { return r.start[2]; }
  // Both z start as the common elevation: before "AC1006" the start z travels
  // there and the end z is not stored.
  static Record& reset(EntityData& d, const BodyContext& ctx) {
    d.line = {};
    d.line.start[2] = d.line.end[2] = ctx.elevation;
    return d.line;
  }
  template <class Io, class R>
  static void steps(Io& io, R& d) {
    // Decided once, ahead of the points, because one flags bit covers both z values. The writer
    // goes by the argument: from "AC1006", start z 0 and end z 3 store both, the 0 included, while
    // 0 and 0 store neither and set bit 0x04. The reader ignores the argument, and a z left out
    // keeps the elevation set by reset.
    const bool withZ = io.bodyCarriesZ(d.start[2] != 0 || d.end[2] != 0);
    io.xy(d.start);
    if (withZ) io.z(d.start);
    io.xy(d.end);
    if (withZ) io.z(d.end);
    io.extrusion(opt(0x0001, kFromAC1006));
  }
};

struct PointLayout {
  using Record = PointData;
  static const Record& record(const EntityData& d) { return d.point; }
  static double elevation(const Record& r) { return r.point[2]; }
  static Record& reset(EntityData& d, const BodyContext& ctx) {
    d.point = {};
    d.point.point[2] = ctx.elevation;
    return d.point;
  }
  template <class Io, class R>
  static void steps(Io& io, R& d) {
    const bool withZ = io.bodyCarriesZ(d.point[2] != 0);
    io.xy(d.point);
    if (withZ) io.z(d.point);
    io.extrusion(opt(0x0001, kFromAC1006));
    // From "AC1006" a 0 is left out and reads back as the 0 that reset leaves; earlier versions do
    // not store the angle.
    io.real(d.angle, opt(0x0002, kFromAC1006));
  }
};

// No step handles the center z: elevation() reports it, and reset sets it from the common
// elevation.
struct CircleLayout {
  using Record = CircleData;
  static const Record& record(const EntityData& d) { return d.circle; }
  static double elevation(const Record& r) { return r.center[2]; }
  static Record& reset(EntityData& d, const BodyContext& ctx) {
    d.circle = {};
    d.circle.center[2] = ctx.elevation;
    return d.circle;
  }
  template <class Io, class R>
  static void steps(Io& io, R& d) {
    io.xy(d.center);
    io.real(d.radius);
    io.extrusion(opt(0x0001, kFromAC1006));
  }
};

struct ArcLayout {
  using Record = ArcData;
  static const Record& record(const EntityData& d) { return d.arc; }
  static double elevation(const Record& r) { return r.center[2]; }
  static Record& reset(EntityData& d, const BodyContext& ctx) {
    d.arc = {};
    d.arc.center[2] = ctx.elevation;
    return d.arc;
  }
  template <class Io, class R>
  static void steps(Io& io, R& d) {
    io.xy(d.center);
    io.real(d.radius);
    // Neither angle has an options bit, so an angle of 0 is still written.
    io.real(d.startAngle);
    io.real(d.endAngle);
    io.extrusion(opt(0x0001, kFromAC1006));
  }
};

// TRACE and SOLID share one body; all four z are the common elevation.
template <CornersData EntityData::*Member>
struct CornersLayout {
  using Record = CornersData;
  static const Record& record(const EntityData& d) { return d.*Member; }
  // The first corner speaks for all four: with z values 2, 2, 2 and 7 this reports 2, and the body
  // has no place for the 7.
  static double elevation(const Record& r) { return r.corner[0][2]; }
  static Record& reset(EntityData& d, const BodyContext& ctx) {
    Record& r = d.*Member;
    r = {};
    // Must follow the clearing above, which would wipe these values; the xy steps later leave them
    // alone.
    for (auto& c : r.corner) c[2] = ctx.elevation;
    return r;
  }
  template <class Io, class R>
  static void steps(Io& io, R& d) {
    for (auto& c : d.corner) io.xy(c);
    io.extrusion(opt(0x0001, kFromAC1006));
  }
};

struct ShapeLayout {
  using Record = ShapeData;
  static const Record& record(const EntityData& d) { return d.shape; }
  static double elevation(const Record& r) { return r.insertion[2]; }
  static Record& reset(EntityData& d, const BodyContext& ctx) {
    d.shape = {};
    d.shape.insertion[2] = ctx.elevation;
    // Has to equal the default given to the widthFactor step: the writer omits a factor of 1, so a
    // reader that finds no bit 0x0004 must already hold 1.
    d.shape.widthFactor = 1;
    return d.shape;
  }
  template <class Io, class R>
  static void steps(Io& io, R& d) {
    io.xy(d.insertion);
    io.real(d.scale);
    io.byte(d.shapeNumber);
    io.real(d.rotation, opt(0x0001));
    io.byte(d.styleIndex);  // always there, whatever options 0x0002 says
    // The writer sets this bit for every shape, even with styleIndex 0; in the reader the call
    // does nothing.
    io.announce(0x0002);
    io.real(d.widthFactor, opt(0x0004), 1.0);
    io.real(d.obliqueAngle, opt(0x0008));
    io.extrusion(opt(0x0010, kFromAC1006));
  }
};

// 3DLINE and 3DFACE do not use the common elevation: a z not stored is 0.
struct Line3dLayout {
  using Record = Line3dData;
  // With no elevation() here, codecOf stores a null pointer and elevationSource returns false for
  // the type.
  static const Record& record(const EntityData& d) { return d.line3d; }
  static Record& reset(EntityData& d, const BodyContext&) {
    d.line3d = {};
    return d.line3d;
  }
  template <class Io, class R>
  static void steps(Io& io, R& d) {
    const bool withZ = io.bodyCarriesZ(d.start[2] != 0 || d.end[2] != 0);
    io.xy(d.start);
    // This step and the next exclude each other by version, so a point gets at most one z. Up to
    // "AC1004" each z has its own bit: start z 0 and end z 3 set only 0x0002 and store one z.
    io.z(d.start, opt(0x0001, kAC1003ToAC1004));
    if (withZ) io.z(d.start);
    io.xy(d.end);
    io.z(d.end, opt(0x0002, kAC1003ToAC1004));
    if (withZ) io.z(d.end);
    // Bit 0x0001 is free for reuse here, since its start z meaning ends before "AC1006".
    io.extrusion(opt(0x0001, kFromAC1006));
  }
};

struct Face3dLayout {
  using Record = Face3dData;
  static const Record& record(const EntityData& d) { return d.face3d; }
  static Record& reset(EntityData& d, const BodyContext&) {
    d.face3d = {};
    return d.face3d;
  }
  template <class Io, class R>
  static void steps(Io& io, R& d) {
    bool anyZ = false;
    for (const auto& c : d.corner) anyZ = anyZ || c[2] != 0;
    // Needs all corners scanned first: from "AC1006" a single nonzero z makes the writer store all
    // four.
    const bool withZ = io.bodyCarriesZ(anyZ);
    for (int k = 0; k < 4; ++k) {
      io.xy(d.corner[k]);
      // One bit per corner, 0x0001 to 0x0008; corner 2 gets 0x0001 << 2 = 0x0004.
      io.z(d.corner[k], opt(static_cast<uint16_t>(0x0001 << k), kAC1003ToAC1004));
      if (withZ) io.z(d.corner[k]);
    }
    io.word(d.invisibleEdges, opt(0x0001, kFromAC1006));
  }
};

// The options word is neither read nor set; vxLink is filled by the entity
// reader from the VX table after the body.
struct ViewportLayout {
  using Record = ViewportData;
  static const Record& record(const EntityData& d) { return d.viewport; }
  static Record& reset(EntityData& d, const BodyContext&) {
    d.viewport = {};
    d.viewport.vxLink = -1;
    return d.viewport;
  }
  template <class Io, class R>
  static void steps(Io& io, R& d) {
    io.xy(d.center);
    // Needs no version test, because the dispatcher runs this layout only where VIEWPORT has a
    // body.
    io.z(d.center);
    io.real(d.width);
    io.real(d.height);
    io.word(d.viewportId);
  }
};

}  // namespace

// The extern declarations in body_codec.h give these constants external linkage; without them a
// const at namespace scope would stay local and the dispatch table could not refer to it.
const BodyCodec kLineBody = codecOf<LineLayout>();
const BodyCodec kPointBody = codecOf<PointLayout>();
const BodyCodec kCircleBody = codecOf<CircleLayout>();
const BodyCodec kArcBody = codecOf<ArcLayout>();
const BodyCodec kTraceBody = codecOf<CornersLayout<&EntityData::trace>>();
const BodyCodec kSolidBody = codecOf<CornersLayout<&EntityData::solid>>();
const BodyCodec kShapeBody = codecOf<ShapeLayout>();
const BodyCodec kLine3dBody = codecOf<Line3dLayout>();
const BodyCodec kFace3dBody = codecOf<Face3dLayout>();
const BodyCodec kViewportBody = codecOf<ViewportLayout>();

}  // namespace dwg
