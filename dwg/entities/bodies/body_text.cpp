// Body layouts of TEXT, ATTDEF and ATTRIB and of the text options group they
// share. The z of the insertion point is the common elevation.
#include "entities/bodies/body_codec.h"

namespace dwg {
namespace {

void resetTextOptions(TextOptions& g) {
  g = {};
  g.widthFactor = 1;
}

// The alignment point is written whenever an alignment would use it, even when
// it is (0, 0).
bool alignPointWritten(const TextOptions& g, int16_t version) {
  return g.alignPoint[0] != 0 || g.alignPoint[1] != 0 || g.hAlign != 0 ||
         (kOnlyAC1009.has(version) && g.vAlign != 0);
}

// The text options group; each field's options bit is the base bit b shifted.
// Before "AC1006" it ends after the alignment point, in "AC1006" after the
// extrusion group.
template <class Io, class G>
void textOptionSteps(Io& io, G& g, uint16_t b) {
  auto bit = [b](int shift) { return static_cast<uint16_t>(b << shift); };
  io.real(g.rotation, opt(bit(0)));
  io.real(g.widthFactor, opt(bit(1)), 1.0);
  io.real(g.obliqueAngle, opt(bit(2)));
  io.byte(g.styleIndex, opt(bit(3)));
  io.byte(g.generationFlags, opt(bit(4)));
  io.byte(g.hAlign, opt(bit(5)));
  io.xy(g.alignPoint, opt(bit(6)), Written{alignPointWritten(g, io.version())});
  io.extrusion(opt(bit(7), kFromAC1006));
  io.byte(g.vAlign, opt(bit(8), kOnlyAC1009));
}

// TEXT, ATTDEF, ATTRIB: the insertion z is the common elevation.
template <class R>
R& resetTextual(R& r, const BodyContext& ctx) {
  r = {};
  r.insertion[2] = ctx.elevation;
  resetTextOptions(r.options);
  return r;
}

// What follows the strings of ATTDEF and ATTRIB. ATTDEF writes its field length
// back as ATTRIB does, so a copy keeps it.
template <class Io, class R>
void attributeTailSteps(Io& io, R& d) {
  io.byte(d.attFlags);
  io.signedByte(d.fieldLength, opt(0x0001));
  textOptionSteps(io, d.options, 0x0002);
}

struct TextLayout {
  using Record = TextData;
  static const Record& record(const EntityData& d) { return d.text; }
  static double elevation(const Record& r) { return r.insertion[2]; }
  static Record& reset(EntityData& d, const BodyContext& ctx) { return resetTextual(d.text, ctx); }
  template <class Io, class R>
  static void steps(Io& io, R& d) {
    io.xy(d.insertion);
    io.real(d.options.height);
    io.text(d.text);
    textOptionSteps(io, d.options, 0x0001);
  }
};

struct AttdefLayout {
  using Record = AttdefData;
  static const Record& record(const EntityData& d) { return d.attdef; }
  static double elevation(const Record& r) { return r.insertion[2]; }
  static Record& reset(EntityData& d, const BodyContext& ctx) { return resetTextual(d.attdef, ctx); }
  template <class Io, class R>
  static void steps(Io& io, R& d) {
    io.xy(d.insertion);
    io.real(d.options.height);
    io.text(d.defaultValue);
    io.text(d.prompt);
    io.text(d.tag);
    attributeTailSteps(io, d);
  }
};

struct AttribLayout {
  using Record = AttribData;
  static const Record& record(const EntityData& d) { return d.attrib; }
  static double elevation(const Record& r) { return r.insertion[2]; }
  static Record& reset(EntityData& d, const BodyContext& ctx) { return resetTextual(d.attrib, ctx); }
  template <class Io, class R>
  static void steps(Io& io, R& d) {
    io.xy(d.insertion);
    io.real(d.options.height);
    io.text(d.value);
    io.text(d.tag);
    attributeTailSteps(io, d);
  }
};

}  // namespace

const BodyCodec kTextBody = codecOf<TextLayout>();
const BodyCodec kAttdefBody = codecOf<AttdefLayout>();
const BodyCodec kAttribBody = codecOf<AttribLayout>();

}  // namespace dwg
