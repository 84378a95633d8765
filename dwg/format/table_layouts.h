// Record layouts of the nine tables that use TableEntry, as constant data shared
// by the table reader and writer: the record frame, every table field with its
// place in the record and in the table's TableEntry layout, the sealing words and
// the BLOCK record places that the block-definition writer fills in later.
//
// Every record starts with the frame: flag byte at 0, name (32 bytes) at 1, and in
// "AC1009" the reference word at 33. The table fields follow the frame (at 33, or
// at 35 in "AC1009"); their offsets below count from there. "AC1009" records end
// in a CRC word. Padding fills each record up to its record size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "dwg/table_entry.h"
#include "dwg/tables.h"
#include "format/versions.h"
#include "io/crc.h"

namespace dwg {

constexpr std::size_t kFlagAt = 0;
constexpr std::size_t kNameAt = 1;
constexpr std::size_t kReferenceWordAt = 33;  // "AC1009" only
constexpr uint8_t kErasedBit = 0x80;
constexpr int16_t kNoReference = -1;  // refIndex of entries of drawings older than "AC1009"

constexpr bool hasReferenceWord(int16_t version) { return version >= AC1009; }
constexpr bool hasRecordCrc(int16_t version) { return version >= AC1009; }
// Offset of the first table field of a record.
constexpr std::size_t fieldsStart(int16_t version) { return hasReferenceWord(version) ? 35 : 33; }

// BLOCK record places (also used by the block-definition writer, which fills in the
// entity offset and, for "AC1009", the CRC after writeBlock wrote the record).
constexpr std::size_t blockEntityOffsetAt(int16_t version) { return fieldsStart(version); }
constexpr std::size_t kBlockEndMarkAt = 39;            // "AC1009": long 0xFFFFFFFF on live entries
constexpr uint32_t kBlockEndMark = 0xFFFFFFFF;
constexpr uint32_t kBlockEntityOffsetMask = 0x03FFFFFF;  // bits the reader keeps
constexpr uint32_t kBlockEntityOffsetFlag = 0x40000000;  // set by the "AC1009" writer
constexpr uint8_t kBlockAnonymousBit = 0x01;             // set for a name beginning with "*"
constexpr uint8_t kBlockOldVersionMask = 0xCF;           // bits 4 and 5 cleared before "AC1009"
constexpr std::size_t kBlockRecordSize1009 = 45;

constexpr uint8_t kStyleShapeFileBit = 0x01;  // STYLE: no big-font name in the record
constexpr uint8_t kViewErasedWriteBit = 0x01;  // VIEW: an erased entry is written with bit 0
constexpr uint8_t kLiveFlagMask = 0x7F;  // VIEW, VPORT: a live entry's flag loses bit 7

// How a field is stored in the record and held in TableEntry.
enum class FieldKind : uint8_t {
  Byte,        // byte <-> uint8_t
  Word,        // word <-> uint16_t
  SignedWord,  // word <-> int16_t
  WideByte,    // signed byte <-> int16_t (widened with its sign; the low byte is written)
  ModeWord,    // word <-> uint8_t (only the low byte is held; written widened with its sign)
  Real,        // 8-byte double
  Point2,      // two reals
  Point3,      // three reals
  Text,        // fixed-width text, zero-padded; held with one more byte for the terminator
};

constexpr std::size_t fieldWidth(FieldKind kind, std::size_t textWidth) {
  switch (kind) {
    case FieldKind::Byte: case FieldKind::WideByte: return 1;
    case FieldKind::Word: case FieldKind::SignedWord: case FieldKind::ModeWord: return 2;
    case FieldKind::Real: return 8;
    case FieldKind::Point2: return 16;
    case FieldKind::Point3: return 24;
    case FieldKind::Text: return textWidth;
  }
  return 0;
}

struct FieldLayout {
  const char* name;      // the TableEntry member's name
  FieldKind kind;
  uint16_t at;           // offset from fieldsStart(version)
  uint16_t textWidth;    // Text: width of the field in the record
  uint16_t member;       // offset of the member inside the table's TableEntry layout
  int16_t fromVersion;   // first version whose records have the field
  constexpr std::size_t width() const { return fieldWidth(kind, textWidth); }
  constexpr std::size_t end() const { return at + width(); }
};

#define TALVIREN_FIELD(Entry, member, kind, at) \
  FieldLayout{#member, FieldKind::kind, at, 0, offsetof(Entry, member), AC1002}
#define TALVIREN_FIELD_FROM(Entry, member, kind, at, version) \
  FieldLayout{#member, FieldKind::kind, at, 0, offsetof(Entry, member), version}
#define TALVIREN_TEXT(Entry, member, at, width) \
  FieldLayout{#member, FieldKind::Text, at, width, offsetof(Entry, member), AC1002}

inline constexpr FieldLayout kLayerFields[] = {
    TALVIREN_FIELD(LayerEntry, color, SignedWord, 0),
    TALVIREN_FIELD(LayerEntry, linetypeIndex, SignedWord, 2),
};

// The big-font name follows these; it is read only when flag bit 0 is clear.
inline constexpr FieldLayout kStyleFields[] = {
    TALVIREN_FIELD(StyleEntry, height, Real, 0),
    TALVIREN_FIELD(StyleEntry, widthFactor, Real, 8),
    TALVIREN_FIELD(StyleEntry, obliqueAngle, Real, 16),
    TALVIREN_FIELD(StyleEntry, generationFlags, Byte, 24),
    TALVIREN_FIELD(StyleEntry, lastHeight, Real, 25),
    TALVIREN_TEXT(StyleEntry, fontName, 33, kFontNameWidth),
};
inline constexpr FieldLayout kStyleBigFont = TALVIREN_TEXT(StyleEntry, bigFontName, 97, kFontNameWidth);

// The dash lengths follow these: kDashSlots reals from kLtypeDashesAt.
inline constexpr FieldLayout kLtypeFields[] = {
    TALVIREN_TEXT(LtypeEntry, description, 0, kDescriptionWidth),
    TALVIREN_FIELD(LtypeEntry, alignment, Byte, 48),
    TALVIREN_FIELD(LtypeEntry, dashCount, WideByte, 49),
    TALVIREN_FIELD(LtypeEntry, patternLength, Real, 50),
};
constexpr std::size_t kLtypeDashesAt = 58;

inline constexpr FieldLayout kViewFields[] = {
    TALVIREN_FIELD(ViewEntry, real1, Real, 0),
    TALVIREN_FIELD(ViewEntry, point1, Point2, 8),
    TALVIREN_FIELD(ViewEntry, real2, Real, 24),
    TALVIREN_FIELD(ViewEntry, point2, Point3, 32),
    TALVIREN_FIELD_FROM(ViewEntry, mode, ModeWord, 56, AC1006),
    TALVIREN_FIELD_FROM(ViewEntry, point3, Point3, 58, AC1006),
    TALVIREN_FIELD_FROM(ViewEntry, real3, Real, 82, AC1006),
    TALVIREN_FIELD_FROM(ViewEntry, real4, Real, 90, AC1006),
    TALVIREN_FIELD_FROM(ViewEntry, real5, Real, 98, AC1006),
    TALVIREN_FIELD_FROM(ViewEntry, real6, Real, 106, AC1006),
    TALVIREN_FIELD_FROM(ViewEntry, word1, Word, 114, AC1006),
};

inline constexpr FieldLayout kUcsFields[] = {
    TALVIREN_FIELD(UcsEntry, origin, Point3, 0),
    TALVIREN_FIELD(UcsEntry, xAxis, Point3, 24),
    TALVIREN_FIELD(UcsEntry, yAxis, Point3, 48),
};

inline constexpr FieldLayout kVportFields[] = {
    TALVIREN_FIELD(VportEntry, point1, Point2, 0),
    TALVIREN_FIELD(VportEntry, point2, Point2, 16),
    TALVIREN_FIELD(VportEntry, point3, Point3, 32),
    TALVIREN_FIELD(VportEntry, point4, Point3, 56),
    TALVIREN_FIELD(VportEntry, real1, Real, 80),
    TALVIREN_FIELD(VportEntry, real2, Real, 88),
    TALVIREN_FIELD(VportEntry, point5, Point2, 96),
    TALVIREN_FIELD(VportEntry, real3, Real, 112),
    TALVIREN_FIELD(VportEntry, real4, Real, 120),
    TALVIREN_FIELD(VportEntry, real5, Real, 128),
    TALVIREN_FIELD(VportEntry, real6, Real, 136),
    TALVIREN_FIELD(VportEntry, word1, Word, 144),
    TALVIREN_FIELD(VportEntry, word2, Word, 146),
    TALVIREN_FIELD(VportEntry, word3, Word, 148),
    TALVIREN_FIELD(VportEntry, word4, Word, 150),
    TALVIREN_FIELD(VportEntry, word5, Word, 152),
    TALVIREN_FIELD(VportEntry, word6, Word, 154),
    TALVIREN_FIELD(VportEntry, word7, Word, 156),
    TALVIREN_FIELD(VportEntry, word8, Word, 158),
    TALVIREN_FIELD(VportEntry, real7, Real, 160),
    TALVIREN_FIELD(VportEntry, point6, Point2, 168),
    TALVIREN_FIELD(VportEntry, point7, Point2, 184),
    TALVIREN_FIELD(VportEntry, point8, Point2, 200),
};

#define TALVIREN_DIM_REAL(n) TALVIREN_FIELD(DimstyleEntry, real##n, Real, 8 * ((n) - 1))
#define TALVIREN_DIM_BYTE(n) TALVIREN_FIELD(DimstyleEntry, byte##n, Byte, 120 + (n) - 1)
inline constexpr FieldLayout kDimstyleFields[] = {
    TALVIREN_DIM_REAL(1), TALVIREN_DIM_REAL(2), TALVIREN_DIM_REAL(3), TALVIREN_DIM_REAL(4),
    TALVIREN_DIM_REAL(5), TALVIREN_DIM_REAL(6), TALVIREN_DIM_REAL(7), TALVIREN_DIM_REAL(8),
    TALVIREN_DIM_REAL(9), TALVIREN_DIM_REAL(10), TALVIREN_DIM_REAL(11), TALVIREN_DIM_REAL(12),
    TALVIREN_DIM_REAL(13), TALVIREN_DIM_REAL(14), TALVIREN_DIM_REAL(15),
    TALVIREN_DIM_BYTE(1), TALVIREN_DIM_BYTE(2), TALVIREN_DIM_BYTE(3), TALVIREN_DIM_BYTE(4),
    TALVIREN_DIM_BYTE(5), TALVIREN_DIM_BYTE(6), TALVIREN_DIM_BYTE(7), TALVIREN_DIM_BYTE(8),
    TALVIREN_DIM_BYTE(9), TALVIREN_DIM_BYTE(10), TALVIREN_DIM_BYTE(11), TALVIREN_DIM_BYTE(12),
    TALVIREN_DIM_BYTE(13), TALVIREN_DIM_BYTE(14),
    TALVIREN_TEXT(DimstyleEntry, text1, 134, kDimTextShortWidth),
    TALVIREN_TEXT(DimstyleEntry, text2, 150, kDimTextShortWidth),
    TALVIREN_TEXT(DimstyleEntry, text3, 166, kDimTextLongWidth),
    TALVIREN_TEXT(DimstyleEntry, text4, 199, kDimTextLongWidth),
    TALVIREN_TEXT(DimstyleEntry, text5, 232, kDimTextLongWidth),
    TALVIREN_FIELD(DimstyleEntry, word1, Word, 265),
    TALVIREN_FIELD(DimstyleEntry, word2, Word, 267),
    TALVIREN_FIELD(DimstyleEntry, word3, Word, 269),
    TALVIREN_FIELD(DimstyleEntry, real16, Real, 271),
    TALVIREN_FIELD(DimstyleEntry, real17, Real, 279),
};
#undef TALVIREN_DIM_REAL
#undef TALVIREN_DIM_BYTE
#undef TALVIREN_FIELD
#undef TALVIREN_FIELD_FROM
#undef TALVIREN_TEXT

// The frame members of a table's TableEntry layout and its field list.
struct TableLayout {
  Table table;
  uint16_t sealWord;
  const FieldLayout* fields;
  std::size_t fieldCount;
  std::size_t frameFieldsEnd;  // end of the table fields (from fieldsStart), all versions
};

template <std::size_t N>
constexpr std::size_t fieldsEnd(const FieldLayout (&fields)[N]) {
  std::size_t end = 0;
  for (const FieldLayout& f : fields) end = f.end() > end ? f.end() : end;
  return end;
}

// The BLOCK record's table fields (entity offset, and in "AC1009" the end mark) and
// the STYLE big-font name and LTYPE dash lengths are handled by the codec itself.
inline constexpr TableLayout kTableLayouts[] = {
    {Table::Block, kSealBlock, nullptr, 0, 4},
    {Table::Layer, kSealLayer, kLayerFields, std::size(kLayerFields), fieldsEnd(kLayerFields)},
    {Table::Style, kSealStyle, kStyleFields, std::size(kStyleFields), kStyleBigFont.end()},
    {Table::Ltype, kSealLtype, kLtypeFields, std::size(kLtypeFields),
     kLtypeDashesAt + 8 * kDashSlots},
    {Table::View, kSealView, kViewFields, std::size(kViewFields), fieldsEnd(kViewFields)},
    {Table::Ucs, kSealUcs, kUcsFields, std::size(kUcsFields), fieldsEnd(kUcsFields)},
    {Table::Vport, kSealVport, kVportFields, std::size(kVportFields), fieldsEnd(kVportFields)},
    {Table::Appid, kSealAppid, nullptr, 0, 0},
    {Table::Dimstyle, kSealDimstyle, kDimstyleFields, std::size(kDimstyleFields),
     fieldsEnd(kDimstyleFields)},
};
constexpr int kEntryTableCount = 9;  // every table but VX

constexpr bool layoutsInTableOrder() {
  for (int t = 0; t < kEntryTableCount; ++t)
    if (tableIndex(kTableLayouts[t].table) != t) return false;
  return kEntryTableCount + 1 == kTableCount;
}
static_assert(layoutsInTableOrder());

constexpr const TableLayout& tableLayout(Table t) { return kTableLayouts[tableIndex(t)]; }

// Bytes a record of the version needs for its frame and fields (without CRC).
constexpr std::size_t recordFieldsEnd(Table t, int16_t version) {
  const TableLayout& layout = tableLayout(t);
  if (t == Table::Block && hasReferenceWord(version)) return kBlockEndMarkAt + 4;
  if (t == Table::View && version < AC1006) return fieldsStart(version) + kViewFields[3].end();
  return fieldsStart(version) + layout.frameFieldsEnd;
}

// Every writer record size (versions.h) holds its fields and, in "AC1009", the CRC after them.
constexpr bool writerSizesHoldFields() {
  for (int v = 0; v < kVersionCount; ++v)
    for (int t = 0; t < kEntryTableCount; ++t) {
      std::size_t size = recordSizeOf(static_cast<int16_t>(v), static_cast<Table>(t));
      if (size == 0) continue;
      std::size_t need = recordFieldsEnd(static_cast<Table>(t), static_cast<int16_t>(v));
      if (hasRecordCrc(static_cast<int16_t>(v))) need += 2;
      if (need > size) return false;
    }
  return true;
}
static_assert(writerSizesHoldFields());
static_assert(recordFieldsEnd(Table::Layer, AC1004) == 37 && recordFieldsEnd(Table::Layer, AC1009) + 2 == 41);
static_assert(recordFieldsEnd(Table::Style, AC1006) == 194 && recordFieldsEnd(Table::Style, AC1009) + 2 == 198);
static_assert(recordFieldsEnd(Table::Ltype, AC1004) == 187 && recordFieldsEnd(Table::Ltype, AC1009) + 2 == 191);
static_assert(recordFieldsEnd(Table::View, AC1004) == 89 && recordFieldsEnd(Table::View, AC1006) == 149);
static_assert(recordFieldsEnd(Table::Ucs, AC1006) == 105 && recordFieldsEnd(Table::Vport, AC1006) == 249);
static_assert(recordFieldsEnd(Table::Appid, AC1009) + 2 == 37 && recordFieldsEnd(Table::Dimstyle, AC1009) + 2 == 324);
static_assert(recordFieldsEnd(Table::Block, AC1004) == 37 && recordFieldsEnd(Table::Block, AC1009) + 2 == 45);
static_assert(std::size(kViewFields) == 11 && std::size(kVportFields) == 23 && std::size(kDimstyleFields) == 39);

}  // namespace dwg
