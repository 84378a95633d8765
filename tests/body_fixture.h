// Test fixture of the entity body codecs: a body context around a zeroed drawing
// record, a little-endian byte builder for expected bodies, the defaults of every
// body record as the format defines them, and a comparison of two bodies of a type.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "drawing/drawing_record.h"
#include "dwg/entity_data.h"
#include "dwg/entity_record.h"
#include "entities/entity_body.h"

namespace bodytest {

using dwg::EntityData;
using dwg::EntityRecord;

enum Type : uint8_t {
  LINE = 1, POINT = 2, CIRCLE = 3, SHAPE = 4, TEXT = 7, ARC = 8, TRACE = 9, SOLID = 11, BLOCK = 12,
  ENDBLK = 13, INSERT = 14, ATTDEF = 15, ATTRIB = 16, SEQEND = 17, POLYLINE = 19, VERTEX = 20,
  LINE3D = 21, FACE3D = 22, DIMENSION = 23, VIEWPORT = 24,
};

// Little-endian bytes of a body, built field by field.
class Bytes {
 public:
  Bytes& byte(uint8_t v) {
    b_.push_back(v);
    return *this;
  }
  Bytes& word(int v) { return byte(static_cast<uint8_t>(v)).byte(static_cast<uint8_t>(v >> 8)); }
  Bytes& lng(uint32_t v) { return word(static_cast<int>(v & 0xFFFF)).word(static_cast<int>(v >> 16)); }
  Bytes& real(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i) byte(static_cast<uint8_t>(bits >> (8 * i)));
    return *this;
  }
  Bytes& xy(double x, double y) { return real(x).real(y); }
  Bytes& xyz(double x, double y, double z) { return real(x).real(y).real(z); }
  Bytes& text(const std::string& s) {
    word(static_cast<int>(s.size()));
    for (char c : s) byte(static_cast<uint8_t>(c));
    return *this;
  }
  std::vector<uint8_t> get() const { return b_; }
  operator std::vector<uint8_t>() const { return b_; }

 private:
  std::vector<uint8_t> b_;
};

// A drawing record and a body context as the entity frame hands them over.
struct Harness {
  std::unique_ptr<dwg::DrawingRecord> drawing = std::make_unique<dwg::DrawingRecord>();
  dwg::BodyContext ctx{*drawing, dwg::AC1009, false, 0, 0, 0, 0.0};

  explicit Harness(int16_t version) { ctx.version = version; }
};

// What the frame does around an encoded body: it writes the elevation source as
// the common elevation (not for LINE, POINT, 3DLINE, 3DFACE from "AC1006"), so
// the reader then sees it as the current elevation.
inline bool noZTypeFromAC1006(uint8_t type, int16_t version) {
  return version >= dwg::AC1006 && (type == LINE || type == POINT || type == LINE3D || type == FACE3D);
}
inline double commonElevation(uint8_t type, int16_t version, const EntityData& data) {
  double z = 0;
  if (noZTypeFromAC1006(type, version) || !dwg::elevationSource(type, data, &z)) return 0;
  return z;
}

struct Encoded {
  bool ok = false;
  std::vector<uint8_t> bytes;
  uint16_t options = 0;
  uint8_t flags = 0;
};

inline Encoded encode(Harness& h, uint8_t type, const EntityRecord& entity, const EntityData& data,
                      std::size_t capacity = 4096) {
  std::vector<uint8_t> buffer(capacity);
  dwg::WriteCursor out(buffer.data(), buffer.size());
  h.ctx.flags = 0;
  h.ctx.options = 0;
  h.ctx.damage = nullptr;
  Encoded e;
  e.ok = dwg::encodeEntityBody(type, out, h.ctx, entity, data);
  e.bytes.assign(buffer.begin(), buffer.begin() + static_cast<long>(out.size()));
  e.options = h.ctx.options;
  e.flags = h.ctx.flags;
  return e;
}

struct Decoded {
  bool ok = false;
  std::size_t consumed = 0;
};

inline Decoded decode(Harness& h, uint8_t type, const std::vector<uint8_t>& body, uint8_t flags,
                      uint16_t options, double elevation, EntityRecord& entity, EntityData& data) {
  dwg::ReadCursor in(body.data(), body.size());
  h.ctx.flags = flags;
  h.ctx.options = options;
  h.ctx.elevation = elevation;
  h.ctx.damage = nullptr;
  Decoded d;
  d.ok = dwg::decodeEntityBody(type, in, h.ctx, entity, data);
  d.consumed = in.offset();
  return d;
}

// A test name from a case's `name`.
template <class Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  std::string s;
  for (const char* p = info.param.name; *p; ++p) s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return s;
}

// The body records with every field at its default, as the decoder must set them
// (z of points stored without z: the elevation given).
EntityData defaults(uint8_t type, double elevation = 0);
// True when the two bodies of `type` hold the same fields.
bool sameBody(uint8_t type, const EntityData& a, const EntityData& b);

}  // namespace bodytest
