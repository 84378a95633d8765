// The ten tables in file order (the order of their sections and of the per-version
// record sizes), and where each one stands in the two count lists of DrawingInfo.
#pragma once

#include <cstdint>

namespace dwg {

enum class Table : uint8_t { Block, Layer, Style, Ltype, View, Ucs, Vport, Appid, Dimstyle, Vx };
constexpr int kTableCount = 10;

constexpr int tableIndex(Table t) { return static_cast<int>(t); }

// Position of each table (in file order) inside DrawingInfo.entryCounts:
// BLOCK, LAYER, STYLE, VIEW, VPORT, VX, UCS, LTYPE, DIMSTYLE, APPID.
constexpr int kEntryCountSlot[kTableCount] = {0, 1, 2, 7, 3, 6, 4, 9, 8, 5};
// Position of each table inside DrawingInfo.writtenCounts:
// BLOCK, LAYER, LTYPE, STYLE, VIEW, UCS, VPORT, DIMSTYLE, APPID, VX.
constexpr int kWrittenCountSlot[kTableCount] = {0, 1, 3, 2, 4, 5, 6, 8, 7, 9};

constexpr int entryCountSlot(Table t) { return kEntryCountSlot[tableIndex(t)]; }
constexpr int writtenCountSlot(Table t) { return kWrittenCountSlot[tableIndex(t)]; }

// Version indices.
enum Version : int16_t { AC1002 = 0, AC1003 = 1, AC1004 = 2, AC1006 = 3, AC1009 = 4 };
constexpr int kVersionCount = 5;

}  // namespace dwg
