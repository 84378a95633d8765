// Body layout of DIMENSION. The reader takes the definition points that the
// options word announces; the writer chooses them from the dimension type. A
// DIMENSION has no elevation source: no common elevation is written for it.
#include "entities/bodies/body_codec.h"

namespace dwg {
namespace {

struct DimensionPoints {
  bool p1, p2, p3, arc;
};

// Definition points written per t, the low 3 bits of the dimension type.
constexpr DimensionPoints kNoPoints{false, false, false, false};
constexpr DimensionPoints kLinearPoints{true, true, false, false};   // 0, 1; 6 in "AC1009"
constexpr DimensionPoints kAngularPoints{true, true, true, true};    // 2; 5 in "AC1009"
constexpr DimensionPoints kRadialPoints{false, false, true, false};  // 3, 4
constexpr DimensionPoints kPointsByType[2][8] = {
    // before "AC1009"
    {kLinearPoints, kLinearPoints, kAngularPoints, kRadialPoints, kRadialPoints, kNoPoints, kNoPoints, kNoPoints},
    // "AC1009"
    {kLinearPoints, kLinearPoints, kAngularPoints, kRadialPoints, kRadialPoints, kAngularPoints, kLinearPoints,
     kNoPoints},
};

constexpr DimensionPoints pointsOf(uint8_t dimType, int16_t version) {
  return kPointsByType[kOnlyAC1009.has(version) ? 1 : 0][dimType & 0x07];
}

struct DimensionLayout {
  using Record = DimensionData;
  static const Record& record(const EntityData& d) { return d.dimension; }
  static Record& reset(EntityData& d, const BodyContext& ctx) {
    d.dimension = {};
    d.dimension.clone[2] = ctx.elevation;
    d.dimension.dimStyle = -1;
    return d.dimension;
  }
  template <class Io, class R>
  static void steps(Io& io, R& d) {
    const DimensionPoints pts = pointsOf(d.dimType, io.version());
    io.word(d.blockIndex);
    io.xy(d.dimLine);
    io.z(d.dimLine, kFromAC1006);
    io.xy(d.textMid);
    io.xy(d.clone, opt(0x0001), given(d.hasClone));
    io.byte(d.dimType, opt(0x0002));
    io.text(d.text, opt(0x0004));
    definitionPoint(io, d.p1, 0x0008, pts.p1);
    definitionPoint(io, d.p2, 0x0010, pts.p2);
    definitionPoint(io, d.p3, 0x0020, pts.p3);
    if (io.xy(d.arc, opt(0x0040), Written{pts.arc})) io.zFromElevation(d.arc, kFromAC1006);
    io.real(d.leaderLength, opt(0x0080));
    io.real(d.angle, opt(0x0100));
    io.real(d.horizDir, opt(0x2000, kOnlyAC1006));
    io.extrusion(opt(0x4000, kOnlyAC1006));
    io.real(d.extObliqueAngle, opt(0x0200, kOnlyAC1009));
    io.real(d.textRotation, opt(0x0400, kOnlyAC1009));
    io.skipReal(opt(0x0800, kOnlyAC1009));  // read past, never kept or written
    io.skipReal(opt(0x1000, kOnlyAC1009));
    io.real(d.horizDir, opt(0x2000, kOnlyAC1009));
    io.extrusion(opt(0x4000, kOnlyAC1009));
    io.word(d.dimStyle, opt(0x8000, kOnlyAC1009), -1);
  }
  // x, y, and from "AC1006" z, under one options bit.
  template <class Io, class P>
  static void definitionPoint(Io& io, P* p, uint16_t bit, bool written) {
    io.xy(p, opt(bit), Written{written});
    io.z(p, opt(bit, kFromAC1006), Written{written});
  }
};

}  // namespace

const BodyCodec kDimensionBody = codecOf<DimensionLayout>();

}  // namespace dwg
