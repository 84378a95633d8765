// The five drawing versions the library knows and their constants: version
// strings, header image length and header level written, and the record sizes the
// writer uses for each table (0 = the version has no such table).
#pragma once

#include <cstdint>

#include "dwg/table_id.h"

namespace dwg {

struct VersionInfo {
  char text[7];           // version string with its NUL
  int16_t headerLength;   // header image length written
  int16_t headerLevel;    // header layout level written
};

inline constexpr VersionInfo kVersions[kVersionCount] = {
    {"AC1002", 929, 114}, {"AC1003", 981, 122}, {"AC1004", 1007, 129},
    {"AC1006", 1310, 160}, {"AC1009", 1727, 205},
};

// One row of the record-size table: the ten sizes in table order, with the widths
// the table has always had, followed by the version string.
#pragma pack(push, 1)
struct RecordSizeRow {
  uint8_t block;
  uint8_t layer;
  uint16_t style;
  uint16_t ltype;
  uint16_t view;
  uint8_t ucs;
  uint16_t vport;
  uint8_t appid;
  uint16_t dimstyle;
  uint8_t vx;
  char version[7];
};
#pragma pack(pop)
static_assert(sizeof(RecordSizeRow) == 15 + 7);

inline constexpr RecordSizeRow kRecordSizes[kVersionCount] = {
    {38, 38, 194, 188, 92, 0, 0, 0, 0, 0, "AC1002"},
    {38, 38, 194, 188, 92, 0, 0, 0, 0, 0, "AC1003"},
    {37, 37, 194, 187, 91, 0, 0, 0, 0, 0, "AC1004"},
    {37, 37, 194, 187, 149, 105, 249, 0, 0, 0, "AC1006"},
    {45, 41, 198, 191, 153, 109, 253, 37, 324, 43, "AC1009"},
};

constexpr bool validVersion(int v) { return v >= 0 && v < kVersionCount; }

// Record size of a table in a version (0 when the version lacks the table).
constexpr uint16_t recordSizeOf(int16_t version, Table t) {
  if (!validVersion(version)) return 0;
  const RecordSizeRow& r = kRecordSizes[version];
  switch (t) {
    case Table::Block: return r.block;
    case Table::Layer: return r.layer;
    case Table::Style: return r.style;
    case Table::Ltype: return r.ltype;
    case Table::View: return r.view;
    case Table::Ucs: return r.ucs;
    case Table::Vport: return r.vport;
    case Table::Appid: return r.appid;
    case Table::Dimstyle: return r.dimstyle;
    case Table::Vx: return r.vx;
  }
  return 0;
}

constexpr bool tablePresent(int16_t version, Table t) { return recordSizeOf(version, t) != 0; }

// The file's codes of by-layer and by-block in table-index fields.
constexpr int16_t byLayerCodeOf(int16_t version) { return version == AC1009 ? 32767 : 256; }
constexpr int16_t byBlockCodeOf(int16_t version) { return version == AC1009 ? 32766 : 255; }

static_assert(recordSizeOf(AC1009, Table::Dimstyle) == 324 && !tablePresent(AC1004, Table::Ucs));
static_assert(kVersions[AC1009].headerLength == 1727);

}  // namespace dwg
