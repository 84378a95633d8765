// Helpers of the entity record tests: hex fixtures, a blank entity, and the
// record framing (header, extended data, fields) over a byte buffer.
#pragma once

#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "drawing/drawing_record.h"
#include "entities/entity_common.h"
#include "format/entity_format.h"

namespace entity_test {

using Bytes = std::vector<uint8_t>;

// Spaces are dropped first and the digits are then taken in pairs, so "0D 00" and "0D00" give the
// same two bytes. A lone last digit is ignored, and an empty text gives no bytes.
inline Bytes hex(const std::string& text) {
  Bytes out;
  std::string digits;
  for (char c : text)
    if (c != ' ') digits += c;
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  return out;
}

// Upper-case pairs with one space between them, so that a failed comparison of two records can be
// read byte by byte. Zero bytes give an empty string.
inline std::string toHex(const uint8_t* p, std::size_t n) {
  static const char* d = "0123456789ABCDEF";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    if (i) s += ' ';
    s += d[p[i] >> 4];
    s += d[p[i] & 15];
  }
  return s;
}
inline std::string toHex(const Bytes& b) { return toHex(b.data(), b.size()); }

// An entity with every common field at its default.
inline dwg::EntityRecord blankEntity(uint8_t type, int16_t layer) {
  // Everything else is zeroed. Color and linetype get their by-layer values because those make the
  // writer leave both fields out.
  dwg::EntityRecord e{};
  e.type = type;
  e.layerIndex = layer;
  e.linetypeIndex = dwg::kLinetypeByLayer;
  e.color = dwg::kColorByLayer;
  return e;
}

// Right-aligns the bytes in the 8-byte handle: {01, 2A, 7F} lands in bytes 5 to 7 behind five
// zeros. More than 8 bytes set the length alone and leave the handle zero.
inline void setHandle(dwg::EntityRecord& e, const Bytes& bytes) {
  std::memset(e.handle, 0, sizeof e.handle);
  e.handleLength = static_cast<int16_t>(bytes.size());
  if (!bytes.empty() && bytes.size() <= 8)
    std::memcpy(e.handle + 8 - bytes.size(), bytes.data(), bytes.size());
}

struct Encoded {
  bool ok;
  Bytes bytes;
};

inline Encoded encode(dwg::DrawingRecord& d, int16_t version, const dwg::EntityRecord& e,
                      const dwg::EntityData& data, bool handlesEnabled, bool inBlock,
                      const Bytes& xdata = {}, std::size_t capacity = 16384) {
  std::vector<uint8_t> buffer(capacity);
  dwg::WriteCursor out(buffer.data(), buffer.size());
  const dwg::EntityEncoding how{version,
                                handlesEnabled,
                                inBlock,
                                0x1000,
                                xdata.empty() ? nullptr : xdata.data(),
                                static_cast<uint16_t>(xdata.size())};
  const bool ok = dwg::encodeEntityRecord(out, d, how, e, data);
  // A failed write returns no bytes, so a partly filled buffer cannot pass for a record.
  buffer.resize(ok ? out.size() : 0);
  return {ok, buffer};
}

struct Decoded {
  dwg::HeaderResult header;
  bool ok;
  Bytes xdata;
  std::size_t fieldBytesUsed;
};

// Frames a whole record as the file reader does: header, extended data, then the
// fields (an "AC1009" record's last two bytes are its CRC).
inline Decoded decode(dwg::DrawingRecord& d, int16_t version, const Bytes& record,
                      dwg::EntityRecord& e, dwg::EntityData& data) {
  dwg::ReadCursor in(record.data(), record.size());
  Decoded out{dwg::decodeEntityHeader(in, d.entityReader, e), false, {}, 0};
  if (out.header != dwg::HeaderResult::Entity) return out;
  // Counts the bytes after the header; extended data takes its own length plus the two bytes of
  // its length word off this.
  uint16_t remaining = d.entityReader.remainingLength;
  if (e.hasExtendedData) {
    const uint16_t n = in.u16();
    out.xdata.resize(n);
    in.bytes(out.xdata.data(), n);
    remaining = static_cast<uint16_t>(remaining - 2 - n);
  }
  // The length in the header has to agree with the bytes handed in, otherwise ok stays false.
  if (in.failed() || remaining != in.remaining()) return out;
  const std::size_t fields = version == dwg::AC1009 ? remaining - 2 : remaining;
  // The fields get a cursor of their own that stops before the CRC.
  dwg::ReadCursor body(in.position(), fields);
  double elevation = 0;
  out.ok = dwg::decodeEntityRecord(body, d, version, e, data, elevation);
  out.fieldBytesUsed = body.offset();
  return out;
}

// A gtest parameter name from a row's description.
inline std::string testName(const char* description) {
  std::string s;
  for (const char* c = description; *c; ++c)
    s += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  // gtest accepts only letters, digits and underscores here and wants unique names, so two
  // descriptions must differ in more than punctuation.
  return s;
}

inline std::unique_ptr<dwg::DrawingRecord> drawing() {
  return std::make_unique<dwg::DrawingRecord>();
}

}  // namespace entity_test
