// Helpers of the table tests: record fixtures built byte by byte, access to the
// layout of one table inside TableEntry, and the table descriptors of a drawing
// file read straight from its bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dwg/crc.h"
#include "dwg/table_entry.h"
#include "dwg/table_layouts.h"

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
