// Helpers of the table tests: record fixtures built byte by byte, access to the
// layout of one table inside TableEntry, and the table descriptors of a drawing
// file read straight from its bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dwg/table_entry.h"
#include "format/table_layouts.h"
#include "io/crc.h"

namespace tabletest {

using Bytes = std::vector<uint8_t>;

// A record under construction: zero bytes of the record size, filled at offsets.
struct Record {
  Bytes bytes;
  explicit Record(std::size_t size) : bytes(size, 0) {}
  Record& byte(std::size_t at, uint8_t v) {
    bytes.at(at) = v;
    return *this;
  }
  Record& word(std::size_t at, uint16_t v) {
    byte(at, static_cast<uint8_t>(v));
    return byte(at + 1, static_cast<uint8_t>(v >> 8));
  }
  Record& longWord(std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) byte(at + i, static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  Record& real(std::size_t at, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i) byte(at + i, static_cast<uint8_t>(bits >> (8 * i)));
    return *this;
  }
  Record& text(std::size_t at, const std::string& s) {
    for (std::size_t i = 0; i < s.size(); ++i) byte(at + i, static_cast<uint8_t>(s[i]));
    return *this;
  }
  // CRC-16 of all but the last two bytes, XOR word, in the last two bytes.
  Record& seal(uint16_t word) {
    uint16_t crc = dwg::crc16(0, bytes.data(), bytes.size() - 2);
    return this->word(bytes.size() - 2, static_cast<uint16_t>(crc ^ word));
  }
};

inline uint8_t* layoutBytes(dwg::TableEntry& e, dwg::Table t) {
  switch (t) {
    case dwg::Table::Block: return reinterpret_cast<uint8_t*>(&e.block);
    case dwg::Table::Layer: return reinterpret_cast<uint8_t*>(&e.layer);
    case dwg::Table::Style: return reinterpret_cast<uint8_t*>(&e.style);
    case dwg::Table::Ltype: return reinterpret_cast<uint8_t*>(&e.ltype);
    case dwg::Table::View: return reinterpret_cast<uint8_t*>(&e.view);
    case dwg::Table::Ucs: return reinterpret_cast<uint8_t*>(&e.ucs);
    case dwg::Table::Vport: return reinterpret_cast<uint8_t*>(&e.vport);
    case dwg::Table::Appid: return reinterpret_cast<uint8_t*>(&e.appid);
    case dwg::Table::Dimstyle: return reinterpret_cast<uint8_t*>(&e.dimstyle);
    case dwg::Table::Vx: break;
  }
  return nullptr;
}

inline std::size_t layoutSize(dwg::Table t) {
  switch (t) {
    case dwg::Table::Block: return sizeof(dwg::BlockEntry);
    case dwg::Table::Layer: return sizeof(dwg::LayerEntry);
    case dwg::Table::Style: return sizeof(dwg::StyleEntry);
    case dwg::Table::Ltype: return sizeof(dwg::LtypeEntry);
    case dwg::Table::View: return sizeof(dwg::ViewEntry);
    case dwg::Table::Ucs: return sizeof(dwg::UcsEntry);
    case dwg::Table::Vport: return sizeof(dwg::VportEntry);
    case dwg::Table::Appid: return sizeof(dwg::AppidEntry);
    case dwg::Table::Dimstyle: return sizeof(dwg::DimstyleEntry);
    case dwg::Table::Vx: break;
  }
  return 0;
}

// The i-th number of a numeric field of a layout (reals of a point one by one).
inline double fieldNumber(const uint8_t* layout, const dwg::FieldLayout& f, std::size_t i = 0) {
  const uint8_t* p = layout + f.member;
  switch (f.kind) {
    case dwg::FieldKind::Byte:
    case dwg::FieldKind::ModeWord: return *p;
    case dwg::FieldKind::Word: {
      uint16_t w;
      std::memcpy(&w, p, 2);
      return w;
    }
    case dwg::FieldKind::SignedWord:
    case dwg::FieldKind::WideByte: {
      int16_t w;
      std::memcpy(&w, p, 2);
      return w;
    }
    default: {
      double d;
      std::memcpy(&d, p + 8 * i, 8);
      return d;
    }
  }
}

// Fields of a table inside its layout, by TableEntry member name (the frame
// members and the fields the codec handles itself are not in the list).
inline const dwg::FieldLayout* findField(dwg::Table t, const std::string& name) {
  const dwg::TableLayout& layout = dwg::tableLayout(t);
  for (std::size_t i = 0; i < layout.fieldCount; ++i)
    if (name == layout.fields[i].name) return &layout.fields[i];
  if (t == dwg::Table::Style && name == dwg::kStyleBigFont.name) return &dwg::kStyleBigFont;
  return nullptr;
}

// The flags setAllFrames gives the tables.
inline uint8_t liveFlag(dwg::Table t) {
  switch (t) {
    case dwg::Table::Block: return 0x42;
    case dwg::Table::Layer: return 0x41;
    case dwg::Table::Style: return 0x40;
    case dwg::Table::Ltype: return 0x7F;
    case dwg::Table::View: return 0x7E;
    case dwg::Table::Ucs: return 0x11;
    case dwg::Table::Vport: return 0x01;
    case dwg::Table::Appid: return 0x21;
    case dwg::Table::Dimstyle: return 0x33;
    case dwg::Table::Vx: break;
  }
  return 0;
}


// Fills every listed field of the table with a value derived from its position
// and the seed.
inline void fillFields(dwg::TableEntry& e, dwg::Table t, int seed = 0) {
  const dwg::TableLayout& layout = dwg::tableLayout(t);
  uint8_t* base = tabletest::layoutBytes(e, t);
  auto fill = [&](const dwg::FieldLayout& f, int n) {
    uint8_t* p = base + f.member;
    switch (f.kind) {
      case dwg::FieldKind::Byte: *p = static_cast<uint8_t>(0xA0 + n); break;
      case dwg::FieldKind::ModeWord: *p = static_cast<uint8_t>(0x80 + n); break;
      case dwg::FieldKind::Word:
      case dwg::FieldKind::SignedWord: {
        uint16_t w = static_cast<uint16_t>(0x8100 + n);
        std::memcpy(p, &w, 2);
        break;
      }
      case dwg::FieldKind::WideByte: {
        int16_t w = static_cast<int16_t>(n % 12);
        std::memcpy(p, &w, 2);
        break;
      }
      case dwg::FieldKind::Text:
        for (std::size_t i = 0; i < f.textWidth; ++i) p[i] = static_cast<uint8_t>('A' + (n + i) % 26);
        p[f.textWidth] = 0;
        break;
      default:
        for (std::size_t i = 0; i < f.width() / 8; ++i) {
          double d = -1234.5 + 17.25 * n + 0.125 * static_cast<double>(i);
          std::memcpy(p + 8 * i, &d, 8);
        }
    }
  };
  for (std::size_t i = 0; i < layout.fieldCount; ++i) fill(layout.fields[i], static_cast<int>(i) + seed);
  if (t == dwg::Table::Style) fill(dwg::kStyleBigFont, 40 + seed);
  if (t == dwg::Table::Ltype) {
    e.ltype.dashCount = static_cast<int16_t>(dwg::kDashSlots - seed % 12);
    for (int i = 0; i < dwg::kDashSlots; ++i) e.ltype.dashLengths[i] = 0.5 * i - 2.0 + seed;
  }
}

// The bytes a field is held in.
inline std::size_t heldWidth(const dwg::FieldLayout& f) {
  switch (f.kind) {
    case dwg::FieldKind::Text: return f.textWidth + 1u;
    case dwg::FieldKind::ModeWord: return 1;
    case dwg::FieldKind::WideByte: return 2;
    default: return f.width();
  }
}

// Every listed field the version's records have is the same in both entries
// (with the STYLE big font and the LTYPE dash lengths); fields the version lacks
// are zero in `read`.
inline void expectSameFields(dwg::Table t, int16_t version, dwg::TableEntry& written, dwg::TableEntry& read) {
  const uint8_t* a = layoutBytes(written, t);
  const uint8_t* b = layoutBytes(read, t);
  const dwg::TableLayout& layout = dwg::tableLayout(t);
  for (std::size_t i = 0; i < layout.fieldCount; ++i) {
    const dwg::FieldLayout& f = layout.fields[i];
    std::vector<uint8_t> zero(heldWidth(f), 0);
    bool present = version >= f.fromVersion;
    EXPECT_EQ(0, std::memcmp(present ? a + f.member : zero.data(), b + f.member, heldWidth(f)))
        << f.name << (present ? "" : " (absent from the version: left alone)");
  }
  if (t == dwg::Table::Style) {
    EXPECT_STREQ(written.style.bigFontName, read.style.bigFontName);
  }
  if (t == dwg::Table::Ltype) {
    EXPECT_EQ(written.ltype.dashCount, read.ltype.dashCount);
    for (int i = 0; i < written.ltype.dashCount; ++i) EXPECT_EQ(written.ltype.dashLengths[i], read.ltype.dashLengths[i]);
  }
}

template <class E>
void setFrame(E& e, uint8_t flag, int16_t ref) {
  e.flag = flag;
  e.erased = 0;
  e.refIndex = ref;
  for (int i = 0; i < dwg::kNameWidth; ++i) e.name[i] = static_cast<char>('a' + i % 26);  // fills the field
  e.name[dwg::kNameWidth] = 0;
}

// STYLE's flag has bit 0 clear, so its big font is kept.
inline void setAllFrames(dwg::TableEntry& e, int16_t ref) {
  setFrame(e.block, liveFlag(dwg::Table::Block), ref);
  setFrame(e.layer, liveFlag(dwg::Table::Layer), ref);
  setFrame(e.style, liveFlag(dwg::Table::Style), ref);
  setFrame(e.ltype, liveFlag(dwg::Table::Ltype), ref);
  setFrame(e.view, liveFlag(dwg::Table::View), ref);
  setFrame(e.ucs, liveFlag(dwg::Table::Ucs), ref);
  setFrame(e.vport, liveFlag(dwg::Table::Vport), ref);
  setFrame(e.appid, liveFlag(dwg::Table::Appid), ref);
  setFrame(e.dimstyle, liveFlag(dwg::Table::Dimstyle), ref);
}


struct Descriptor {
  uint16_t recordSize = 0;
  uint32_t count = 0;
  int32_t start = 0;
};

inline uint32_t fileLong(const Bytes& b, std::size_t at) {
  return static_cast<uint32_t>(b.at(at)) | static_cast<uint32_t>(b.at(at + 1)) << 8 |
         static_cast<uint32_t>(b.at(at + 2)) << 16 | static_cast<uint32_t>(b.at(at + 3)) << 24;
}

// Where each table's descriptor stands in the file (0 = the version lacks it).
inline std::size_t descriptorAt(dwg::Table t, int16_t version) {
  using dwg::Table;
  switch (t) {
    case Table::Block: return 0x2C;
    case Table::Layer: return 0x36;
    case Table::Style: return 0x40;
    case Table::Ltype: return 0x4A;
    case Table::View: return 0x54;
    case Table::Ucs: return version >= dwg::AC1006 ? 0x3EF : 0;
    case Table::Vport: return version >= dwg::AC1006 ? 0x500 : 0;
    case Table::Appid: return version >= dwg::AC1009 ? 0x512 : 0;
    case Table::Dimstyle: return version >= dwg::AC1009 ? 0x522 : 0;
    case Table::Vx: return version >= dwg::AC1009 ? 0x69F : 0;
  }
  return 0;
}

inline Descriptor readDescriptor(const Bytes& file, dwg::Table t, int16_t version) {
  Descriptor d;
  std::size_t at = descriptorAt(t, version);
  if (at == 0) return d;
  d.recordSize = static_cast<uint16_t>(file.at(at) | file.at(at + 1) << 8);
  d.count = fileLong(file, at + 2);
  if (version <= dwg::AC1003) d.count &= 0xFFFF;
  d.start = static_cast<int32_t>(fileLong(file, at + 6));
  return d;
}

inline Bytes recordOf(const Bytes& file, const Descriptor& d, std::size_t index) {
  std::size_t at = static_cast<std::size_t>(d.start) + index * d.recordSize;
  return Bytes(file.begin() + static_cast<std::ptrdiff_t>(at),
               file.begin() + static_cast<std::ptrdiff_t>(at + d.recordSize));
}

}  // namespace tabletest
