// TableEntry: the library's one buffer of the current table entry. Each table has
// its own layout, with its fields in the order the drawing format defines for it.
//
// The layouts stand side by side rather than overlaid: reading an entry of one
// table changes only that table's layout, so the bytes of every other layout stay
// exactly as they were, and no layout ever shows bytes left by another table (an
// erased entry is written with the flag held from the entry read before it in the
// same table, or 0 after a rewind). Every layout is a trivially copyable struct.
//
// Every text member has one byte more than its field in the record: a text that
// fills its whole field (stored without terminator in the file) still ends in 0
// here. The readers always store that terminator.
#pragma once

#include <cstdint>
#include <type_traits>

namespace dwg {

constexpr int kNameWidth = 32;          // every table: entry name
constexpr int kFontNameWidth = 64;      // STYLE: font and big-font file names
constexpr int kDescriptionWidth = 48;   // LTYPE: description
constexpr int kDashSlots = 12;          // LTYPE: dash lengths a record has room for
constexpr int kDashLengthsHeld = 15;    // LTYPE: dash lengths TableEntry holds
constexpr int kDimTextShortWidth = 16;  // DIMSTYLE: texts 1 and 2
constexpr int kDimTextLongWidth = 33;   // DIMSTYLE: texts 3 to 5

struct BlockEntry {
  uint8_t flag;
  char name[kNameWidth + 1];
  uint8_t erased;
  int16_t refIndex;
};

struct LayerEntry {
  uint8_t erased;
  int16_t refIndex;
  int16_t color;
  uint8_t flag;
  int16_t linetypeIndex;
  char name[kNameWidth + 1];
};

struct StyleEntry {
  char bigFontName[kFontNameWidth + 1];
  uint8_t erased;
  int16_t refIndex;
  uint8_t generationFlags;
  uint8_t flag;
  char name[kNameWidth + 1];
  char fontName[kFontNameWidth + 1];
  double obliqueAngle;
  double height;
  double widthFactor;
  double lastHeight;
};

struct LtypeEntry {
  uint8_t erased;
  int16_t refIndex;
  char name[kNameWidth + 1];
  char description[kDescriptionWidth + 1];
  double dashLengths[kDashLengthsHeld];
  uint8_t alignment;
  uint8_t flag;
  int16_t dashCount;  // 0 to 15
  double patternLength;
};

struct AppidEntry {
  int16_t refIndex;
  uint8_t erased;  // always 0 after a read: APPID entries are never treated as erased
  int16_t flag;    // the flag byte widened with its sign
  char name[kNameWidth + 1];
};

struct ViewEntry {
  uint8_t erased;
  int16_t refIndex;
  double real6;
  double point1[2];
  double point2[3];
  uint8_t flag;
  uint8_t mode;  // low byte of the record's mode word
  double real5;
  double real1;
  double real3;
  char name[kNameWidth + 1];
  double point3[3];
  double real4;
  uint16_t word1;
  double real2;
};

struct UcsEntry {
  uint8_t erased;
  int16_t refIndex;
  uint8_t flag;
  char name[kNameWidth + 1];
  double origin[3];
  double xAxis[3];
  double yAxis[3];
};

struct VportEntry {
  uint8_t erased;
  int16_t refIndex;
  uint8_t flag;
  char name[kNameWidth + 1];
  double point1[2];
  double point2[2];
  double point6[2];
  double point7[2];
  double point8[2];
  double point5[2];
  double point4[3];
  double point3[3];
  double real1;
  double real2;
  uint16_t word1;
  uint16_t word2;
  uint16_t word3;
  uint16_t word4;
  double real3;
  double real6;
  double real5;
  uint16_t word6;
  double real4;
  uint16_t word8;
  uint16_t word5;
  double real7;
  uint16_t word7;
};

struct DimstyleEntry {
  int16_t refIndex;
  uint8_t flag;
  uint8_t erased;
  char name[kNameWidth + 1];
  uint8_t byte9;
  uint8_t byte10;
  double real13;
  char text2[kDimTextShortWidth + 1];
  double real2;
  char text3[kDimTextLongWidth + 1];
  char text4[kDimTextLongWidth + 1];
  char text5[kDimTextLongWidth + 1];
  double real11;
  uint16_t word1;
  uint16_t word2;
  uint16_t word3;
  double real7;
  double real4;
  double real5;
  double real3;
  double real17;
  double real14;
  uint8_t byte2;
  char text1[kDimTextShortWidth + 1];
  double real6;
  uint8_t byte12;
  double real1;
  uint8_t byte5;
  uint8_t byte6;
  double real16;
  uint8_t byte3;
  double real9;
  uint8_t byte4;
  uint8_t byte11;
  uint8_t byte1;
  double real8;
  double real12;
  double real10;
  double real15;
  uint8_t byte14;
  uint8_t byte7;
  uint8_t byte13;
  uint8_t byte8;
};

struct TableEntry {
  BlockEntry block;
  LayerEntry layer;
  StyleEntry style;
  LtypeEntry ltype;
  ViewEntry view;
  UcsEntry ucs;
  VportEntry vport;
  AppidEntry appid;
  DimstyleEntry dimstyle;
};

static_assert(std::is_trivially_copyable_v<TableEntry> && std::is_standard_layout_v<TableEntry>);

}  // namespace dwg
