// Where the parts of a drawing lie, found from the file's own directory: the
// section longs at 0x14, the table descriptors (0x2C.. and, by version, at 0x3EF,
// 0x500, 0x512, 0x522 and 0x69F), the records of each table and the entity records
// of the entities and block-definitions sections (walked by their length words).
// Meant for valid drawings that a test then damages on purpose; every read is
// bounds-checked, so a map of a damaged file is merely shorter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "format/table_layouts.h"

namespace dmap {

struct TableSpan {
  int table;                  // 0 BLOCK .. 9 VX, the copy order
  uint32_t descriptorOffset;  // file offset of its 10-byte descriptor
  uint16_t recordSize;
  int32_t count;
  uint32_t start;
  uint32_t record(int32_t i) const { return start + static_cast<uint32_t>(i) * recordSize; }
  uint32_t end() const { return record(count); }
};

struct EntitySpan {
  uint32_t offset;
  uint8_t type;  // without the erased bit
  uint16_t length;
};

struct DrawingMap {
  int version = -1;  // 0 "AC1002" .. 4 "AC1009"
  uint32_t entitiesStart = 0, entitiesEnd = 0, blocksStart = 0, blocksSize = 0, extraStart = 0,
           extraEnd = 0;
  std::vector<TableSpan> tables;  // the tables the version has, in copy order
  std::vector<EntitySpan> entities;
  std::vector<EntitySpan> definitionEntities;
  // The end of the last byte that holds drawing content (entities, table records,
  // block definitions, the extra section); a file cut before it has lost part of
  // the drawing.
  uint32_t contentEnd = 0;

  const TableSpan* table(int t) const {
    for (const TableSpan& s : tables)
      if (s.table == t) return &s;
    return nullptr;
  }
};

constexpr uint32_t kFirstVxIndexOffset = 0x635;

inline uint32_t byteAt(const std::string& b, uint32_t at) {
  return at < b.size() ? static_cast<uint8_t>(b[at]) : 0;
}
inline uint32_t wordAt(const std::string& b, uint32_t at) {
  return byteAt(b, at) | byteAt(b, at + 1) << 8;
}
inline uint32_t longAt(const std::string& b, uint32_t at) {
  return wordAt(b, at) | wordAt(b, at + 2) << 16;
}
inline void putWord(std::string& b, uint32_t at, uint32_t value) {
  for (uint32_t i = 0; i < 2 && at + i < b.size(); ++i) b[at + i] = static_cast<char>(value >> (8 * i));
}
inline void putLong(std::string& b, uint32_t at, uint32_t value) {
  for (uint32_t i = 0; i < 4 && at + i < b.size(); ++i) b[at + i] = static_cast<char>(value >> (8 * i));
}

// Entity records from `from` up to `to`, as long as each has a type and a length
// that keeps it inside the span.
inline std::vector<EntitySpan> walkEntities(const std::string& b, uint32_t from, uint32_t to) {
  std::vector<EntitySpan> found;
  uint32_t limit = to < b.size() ? to : static_cast<uint32_t>(b.size());
  for (uint32_t at = from; at + 4 <= limit;) {
    uint8_t type = static_cast<uint8_t>(byteAt(b, at) & 0x7F);
    uint32_t length = wordAt(b, at + 2);
    if (type == 0 || type > 24 || length < 4 || at + length > limit) break;
    found.push_back({at, type, static_cast<uint16_t>(length)});
    at += length;
  }
  return found;
}

inline DrawingMap mapDrawing(const std::string& b) {
  static const char* const kVersions[] = {"AC1002", "AC1003", "AC1004", "AC1006", "AC1009"};
  DrawingMap m;
  for (int v = 0; v < 5; ++v)
    if (b.compare(0, 6, kVersions[v]) == 0) m.version = v;
  if (m.version < 0) return m;
  m.entitiesStart = longAt(b, 0x14);
  m.entitiesEnd = longAt(b, 0x18);
  m.blocksStart = longAt(b, 0x1C);
  m.blocksSize = longAt(b, 0x20) & 0x3FFFFFFF;
  m.extraStart = longAt(b, 0x24);
  m.extraEnd = longAt(b, 0x28) & 0x3FFFFFFF;
  // Descriptor offsets in copy order: BLOCK, LAYER, STYLE, LTYPE, VIEW, UCS, VPORT,
  // APPID, DIMSTYLE, VX, and the first version that has each table.
  static constexpr uint32_t kDescriptor[] = {0x2C, 0x36, 0x40, 0x4A, 0x54,
                                             0x3EF, 0x500, 0x512, 0x522, 0x69F};
  static constexpr int kFirstVersion[] = {0, 0, 0, 0, 0, 3, 3, 4, 4, 4};
  for (int t = 0; t < 10; ++t) {
    if (m.version < kFirstVersion[t]) continue;
    uint32_t d = kDescriptor[t];
    uint32_t count = longAt(b, d + 2);
    if (m.version <= 1) count &= 0xFFFF;
    m.tables.push_back({t, d, static_cast<uint16_t>(wordAt(b, d)), static_cast<int32_t>(count),
                        longAt(b, d + 6)});
  }
  m.entities = walkEntities(b, m.entitiesStart, m.entitiesEnd);
  m.definitionEntities = walkEntities(b, m.blocksStart, m.blocksStart + m.blocksSize);
  m.contentEnd = m.entitiesEnd;
  for (const TableSpan& t : m.tables)
    if (t.count > 0 && t.end() > m.contentEnd) m.contentEnd = t.end();
  if (m.blocksSize > 0 && m.blocksStart + m.blocksSize > m.contentEnd)
    m.contentEnd = m.blocksStart + m.blocksSize;
  // Entities reached by jumps may lie in the extra section.
  if (m.extraEnd > m.extraStart && m.extraEnd > m.contentEnd) m.contentEnd = m.extraEnd;
  return m;
}

// The drawing with one record of its block-definitions section cut out and
// everything after it moved back: the section size, the extra-section bounds and
// the entity offsets of the BLOCK records behind it are corrected, so only the
// record itself is missing.
inline std::string withoutDefinitionRecord(const std::string& original, const DrawingMap& m,
                                           const EntitySpan& e) {
  std::string b = original;
  b.erase(e.offset, e.length);
  auto moveBack = [&](uint32_t at, uint32_t flags) {
    uint32_t value = longAt(b, at);
    if ((value & ~flags) > e.offset) putLong(b, at, value - e.length);
  };
  putLong(b, 0x20, longAt(b, 0x20) - e.length);
  moveBack(0x24, 0);
  moveBack(0x28, 0xC0000000u);
  if (const TableSpan* blocks = m.table(0)) {
    const uint32_t field = static_cast<uint32_t>(dwg::blockEntityOffsetAt(static_cast<int16_t>(m.version)));
    for (int32_t i = 0; i < blocks->count; ++i) {
      const uint32_t at = blocks->record(i) + field;
      const uint32_t value = longAt(b, at);
      const uint32_t offset = value & dwg::kBlockEntityOffsetMask;
      if (m.blocksStart + offset > e.offset)
        putLong(b, at, (value & ~dwg::kBlockEntityOffsetMask) | (offset - e.length));
    }
  }
  return b;
}

}  // namespace dmap
