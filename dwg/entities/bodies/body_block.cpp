// Body layouts of the entities that open, close or group others: BLOCK, ENDBLK,
// INSERT, SEQEND, POLYLINE and VERTEX, with the owner-pending flag that links a
// POLYLINE or an attributed INSERT to its SEQEND.
#include "entities/bodies/body_codec.h"

namespace dwg {
namespace {

struct BlockLayout {
  using Record = BlockData;
  static const Record& record(const EntityData& d) { return d.block; }
  static double elevation(const Record& r) { return r.base[2]; }
  static Record& reset(EntityData& d, const BodyContext& ctx) {
    d.block = {};
    d.block.base[2] = ctx.elevation;
    return d.block;
  }
  template <class Io, class R>
  static void steps(Io& io, R& d) {
    io.xy(d.base);
    io.z(d.base, opt(0x0001, kFromAC1006), Written{false});  // written as the common elevation
    io.text(d.xrefPath, opt(0x0002, kOnlyAC1009));
    io.text(d.blockName, opt(0x0004, kOnlyAC1009));
  }
};

struct InsertLayout {
  using Record = InsertData;
  static const Record& record(const EntityData& d) { return d.insert; }
  static double elevation(const Record& r) { return r.insertion[2]; }
  static Record& reset(EntityData& d, const BodyContext& ctx) {
    InsertData& r = d.insert;
    r = {};
    r.insertion[2] = ctx.elevation;
    r.xScale = r.yScale = r.zScale = 1;
    r.rowCount = r.colCount = 1;
    return r;
  }
  template <class Io, class R>
  static void steps(Io& io, R& d) {
    io.attributesFollow(d.hasAttributes);
    io.word(d.blockIndex);
    io.xy(d.insertion);
    io.real(d.xScale, opt(0x0001), 1.0);
    io.real(d.yScale, opt(0x0002), 1.0);
    io.real(d.rotation, opt(0x0004));
    io.real(d.zScale, opt(0x0008), 1.0);
    io.word(d.colCount, opt(0x0010), 1);
    io.word(d.rowCount, opt(0x0020), 1);
    io.real(d.colSpacing, opt(0x0040));
    io.real(d.rowSpacing, opt(0x0080));
    io.extrusion(opt(0x0100, kFromAC1006));
  }
};

// The SEQEND body is the owner address when a POLYLINE or an attributed INSERT
// is pending, else empty.
struct SeqendLayout {
  using Record = SeqendData;
  static const Record& record(const EntityData& d) { return d.seqend; }
  static Record& reset(EntityData& d, const BodyContext&) {
    d.seqend = {};
    return d.seqend;
  }
  template <class Io, class R>
  static void steps(Io& io, R&) {
    io.ownerAddress();
  }
};

// The elevation travels as the common elevation.
struct PolylineLayout {
  using Record = PolylineData;
  static const Record& record(const EntityData& d) { return d.polyline; }
  static double elevation(const Record& r) { return r.elevation; }
  static Record& reset(EntityData& d, const BodyContext& ctx) {
    d.polyline = {};
    d.polyline.elevation = ctx.elevation;
    return d.polyline;
  }
  template <class Io, class R>
  static void steps(Io& io, R& d) {
    io.opensOwner();
    io.lowByte(d.flags, opt(0x0001));
    io.real(d.startWidth, opt(0x0002));
    io.real(d.endWidth, opt(0x0004));
    io.extrusion(opt(0x0008, kFromAC1006));
    io.word(d.meshM, opt(0x0010, kFromAC1006));
    io.word(d.meshN, opt(0x0020, kFromAC1006));
    io.word(d.smoothM, opt(0x0040, kFromAC1006));
    io.word(d.smoothN, opt(0x0080, kFromAC1006));
    io.word(d.surfaceType, opt(0x0100, kFromAC1006));
  }
};

// An "AC1009" face record carries face indices in place of the location and of
// the extrusion group.
struct VertexLayout {
  using Record = VertexData;
  static const Record& record(const EntityData& d) { return d.vertex; }
  static double elevation(const Record& r) { return r.location[2]; }
  static Record& reset(EntityData& d, const BodyContext& ctx) {
    d.vertex = {};
    d.vertex.location[2] = ctx.elevation;
    return d.vertex;
  }
  template <class Io, class R>
  static void steps(Io& io, R& d) {
    const bool faces = io.vertexHasFaces(d.faceCount);
    if (!faces) io.xy(d.location);
    io.real(d.startWidth, opt(0x0001), given(d.startWidthGiven));
    io.real(d.endWidth, opt(0x0002), given(d.endWidthGiven));
    io.real(d.bulge, opt(0x0004));
    io.lowByte(d.flags, opt(0x0008));
    io.real(d.tangent, opt(0x0010));
    if (faces) {
      io.faceIndices(d.faces, d.faceCount);
    } else {
      io.extrusion(opt(0x0020, kFromAC1006));
    }
  }
};

}  // namespace

const BodyCodec kBlockBody = codecOf<BlockLayout>();
const BodyCodec kEndblkBody = {nullptr, nullptr, nullptr};  // no body
const BodyCodec kInsertBody = codecOf<InsertLayout>();
const BodyCodec kSeqendBody = codecOf<SeqendLayout>();
const BodyCodec kPolylineBody = codecOf<PolylineLayout>();
const BodyCodec kVertexBody = codecOf<VertexLayout>();

}  // namespace dwg
