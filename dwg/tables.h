// The drawing versions and the ten tables: one list states, for every table in
// file order (the order of its sections, of its record sizes and of Table), its
// name, its places in the two count lists of DrawingInfo and its record size in
// each version (0: the version has no such table). Everything else about the
// tables' order and presence is derived from that list.
#pragma once

#include <cstdint>

namespace dwg {

// Version indices.
enum Version : int16_t { AC1002 = 0, AC1003 = 1, AC1004 = 2, AC1006 = 3, AC1009 = 4 };
constexpr int kVersionCount = 5;
// The version strings, by version index.
inline constexpr const char* kVersionTexts[kVersionCount] = {"AC1002", "AC1003", "AC1004", "AC1006",
                                                             "AC1009"};

// X(Name, "NAME", plural of the operations (rewindLayers), the Kind of its begin
//   operation (dwg/operations.h), entryCounts slot, writtenCounts slot,
//   record size in AC1002, AC1003, AC1004, AC1006, AC1009)
// entryCounts:   BLOCK, LAYER, STYLE, VIEW, VPORT, VX, UCS, LTYPE, DIMSTYLE, APPID
// writtenCounts: BLOCK, LAYER, LTYPE, STYLE, VIEW, UCS, VPORT, DIMSTYLE, APPID, VX
#define DWG_ENTRY_TABLES(X)                                      \
  X(Block, "BLOCK", Blocks, Handle, 0, 0, 38, 38, 37, 37, 45)    \
  X(Layer, "LAYER", Layers, Long, 1, 1, 38, 38, 37, 37, 41)      \
  X(Style, "STYLE", Styles, Long, 2, 3, 194, 194, 194, 194, 198) \
  X(Ltype, "LTYPE", Ltypes, Long, 7, 2, 188, 188, 187, 187, 191) \
  X(View, "VIEW", Views, Long, 3, 4, 92, 92, 91, 149, 153)       \
  X(Ucs, "UCS", Ucss, Long, 6, 5, 0, 0, 0, 105, 109)             \
  X(Vport, "VPORT", Vports, Long, 4, 6, 0, 0, 0, 249, 253)       \
  X(Appid, "APPID", Appids, Long, 9, 8, 0, 0, 0, 0, 37)          \
  X(Dimstyle, "DIMSTYLE", Dimstyles, Long, 8, 7, 0, 0, 0, 0, 324)
// The nine tables above keep their current entry in TableEntry; VX entries go to
// EntityData.
#define DWG_TABLES(X) \
  DWG_ENTRY_TABLES(X) \
  X(Vx, "VX", Vxs, Handle, 5, 9, 0, 0, 0, 0, 43)

#define DWG_TABLE_ENUM(Name, ...) Name,
enum class Table : uint8_t { DWG_TABLES(DWG_TABLE_ENUM) };
#undef DWG_TABLE_ENUM

struct TableFacts {
  const char* name;
  int entryCountSlot;
  int writtenCountSlot;
  uint16_t recordSize[kVersionCount];
};

#define DWG_TABLE_FACTS(Name, text, plural, beginKind, entrySlot, writtenSlot, ...) \
  {text, entrySlot, writtenSlot, {__VA_ARGS__}},
inline constexpr TableFacts kTableFacts[] = {DWG_TABLES(DWG_TABLE_FACTS)};
#undef DWG_TABLE_FACTS
constexpr int kTableCount = static_cast<int>(sizeof kTableFacts / sizeof kTableFacts[0]);

constexpr int tableIndex(Table t) { return static_cast<int>(t); }
constexpr const TableFacts& tableFacts(Table t) { return kTableFacts[tableIndex(t)]; }

constexpr int entryCountSlot(Table t) { return tableFacts(t).entryCountSlot; }
constexpr int writtenCountSlot(Table t) { return tableFacts(t).writtenCountSlot; }

constexpr bool validVersion(int v) { return v >= 0 && v < kVersionCount; }

// Record size of a table in a version (0 when the version lacks the table).
constexpr uint16_t recordSizeOf(int16_t version, Table t) {
  return validVersion(version) ? tableFacts(t).recordSize[version] : 0;
}
constexpr bool tablePresent(int16_t version, Table t) { return recordSizeOf(version, t) != 0; }

// The first version that has the table.
constexpr int16_t firstVersionOf(Table t) {
  for (int16_t v = 0; v < kVersionCount; ++v)
    if (tablePresent(v, t)) return v;
  return kVersionCount;
}

static_assert(kTableCount == 10);
static_assert(recordSizeOf(AC1009, Table::Dimstyle) == 324 && !tablePresent(AC1004, Table::Ucs));
static_assert(firstVersionOf(Table::Ucs) == AC1006 && firstVersionOf(Table::Vx) == AC1009);

}  // namespace dwg
