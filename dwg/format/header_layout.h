// The header variables as data: one row per variable of the header image, from
// 0x05E to the check word, with its file offset, width and kind, the versions and
// header levels that have it, what it holds when absent, and where it lives
// (a HeaderRecord field, a raw block of the drawing, a table descriptor). The
// reader and the writer both walk this table; nothing here does I/O.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dwg/header_record.h"
#include "dwg/library.h"
#include "dwg/tables.h"
#include "format/directory_layout.h"
#include "format/header_raw.h"
#include "format/versions.h"

namespace dwg {

// The header image has two parts: the first kPrefixWindow bytes are read with
// the directory, the rest (up to the entities start) in a second read.
constexpr uint16_t kHeaderVariablesStart = 0x05E;
// A version-0 drawing has the second part only above this level.
constexpr int16_t kSecondPartLevel = 104;

constexpr bool hasSecondPart(int version, int level) { return version > 0 || level > kSecondPartLevel; }

// In-memory codes of the by-layer and by-block table indices (hdr31D holds the
// file's codes of its version translated to these).
constexpr int16_t kIndexByLayer = 0x7FFF;
constexpr int16_t kIndexByBlock = 0x7FFE;

// The menu name's two fields: its first 14 characters and a NUL, then the next 45.
constexpr int kMenuHeadWidth = 15;
constexpr int kMenuTailWidth = 45;

enum class VarKind : uint8_t {
  Real,         // `count` reals
  Word,         // `count` words
  Long,
  Byte,
  Text,         // fixed text of `width` bytes; the field may have more room (zero-filled)
  Bytes,        // uninterpreted bytes kept in a HeaderRecord field
  TableIndex,   // word with the by-layer / by-block codes of the version (hdr31D)
  Hdr3ED,       // word kept only when 0 or 1; the drawing records that it was present
  SignedByte,   // hdr156: a byte inside raw14C, sign-extended into a word
  MenuHead,     // menuName characters 0..13 and a NUL in a 15-byte field (kMenuHeadWidth)
  MenuTail,     // menuName characters 14..58
  Raw,          // raw block held by the input drawing, `aux` = RawBlock
  StoredWord,   // word the input drawing stores, written as 0 (`field` in RawHeaderBlocks)
  Descriptor,   // table descriptor (record size, count, start), `aux` = Table
  Descriptor512 // "AC1006": a descriptor the drawing keeps (InputDirectory::ac1006Descriptor)
};

// What a variable holds when the file does not have it.
enum class Absent : uint8_t { Keep, Zero, One };

// Versions minVersion..maxVersion have the variable, from header level minLevel on.
struct Presence {
  int8_t minVersion;
  int8_t maxVersion;
  int16_t minLevel;
};
constexpr Presence all{0, 4, 0};
constexpr Presence fromVersion(int8_t v, int16_t minLevel = 0) { return {v, 4, minLevel}; }
constexpr Presence onlyVersion(int8_t v, int16_t minLevel = 0) { return {v, v, minLevel}; }
constexpr Presence upToVersion(int8_t v) { return {0, v, 0}; }

struct HeaderVar {
  const char* name;
  uint16_t offset;     // file offset
  uint16_t width;      // bytes in the file
  VarKind kind;
  uint8_t count;       // elements of a Real or Word row
  Presence when;
  Absent absent;
  uint16_t field;      // offset of the field in HeaderRecord (RawHeaderBlocks for Raw/StoredWord)
  uint16_t fieldSize;  // bytes of that field
  uint8_t aux;         // RawBlock or Table
  bool overlay;        // lies inside another row's bytes (written after it)
};

constexpr bool presentIn(const HeaderVar& v, int version, int level) {
  return version >= v.when.minVersion && version <= v.when.maxVersion && level >= v.when.minLevel;
}

// Shapes of the plain kinds: kind, width in the file, element count.
struct Shape {
  VarKind kind;
  uint16_t width;
  uint8_t count;
};
constexpr Shape kReal{VarKind::Real, 8, 1};
constexpr Shape kPoint2{VarKind::Real, 16, 2};
constexpr Shape kPoint3{VarKind::Real, 24, 3};
constexpr Shape kWord{VarKind::Word, 2, 1};
constexpr Shape kLong{VarKind::Long, 4, 1};
constexpr Shape kByte{VarKind::Byte, 1, 1};
constexpr Shape reals(uint8_t n) { return {VarKind::Real, static_cast<uint16_t>(8 * n), n}; }
constexpr Shape words(uint8_t n) { return {VarKind::Word, static_cast<uint16_t>(2 * n), n}; }
constexpr Shape text(uint16_t n) { return {VarKind::Text, n, 1}; }
constexpr Shape bytes(uint16_t n) { return {VarKind::Bytes, n, 1}; }
constexpr Shape special(VarKind k, uint16_t width) { return {k, width, 1}; }

constexpr HeaderVar headerVar(uint16_t offset, Shape s, const char* name, std::size_t field,
                              std::size_t fieldSize, Presence when = all, Absent absent = Absent::Keep,
                              bool overlay = false) {
  return {name, offset, s.width, s.kind, s.count, when, absent, static_cast<uint16_t>(field),
          static_cast<uint16_t>(fieldSize), 0, overlay};
}
constexpr HeaderVar rawVar(uint16_t offset, const char* name, RawBlock b, std::size_t field,
                           std::size_t size, Presence when = all) {
  return {name, offset, static_cast<uint16_t>(size), VarKind::Raw, 1, when, Absent::Keep,
          static_cast<uint16_t>(field), static_cast<uint16_t>(size), static_cast<uint8_t>(b), false};
}
constexpr HeaderVar storedWord(uint16_t offset, const char* name, std::size_t field, Presence when) {
  return {name, offset, 2, VarKind::StoredWord, 1, when, Absent::Keep, static_cast<uint16_t>(field), 2, 0,
          false};
}
constexpr HeaderVar descriptor(uint16_t offset, const char* name, Table t, Presence when) {
  return {name, offset, 10, VarKind::Descriptor, 1, when, Absent::Keep, 0, 0, static_cast<uint8_t>(t),
          false};
}

#define TALVIREN_HVAR(offset, shape, name, ...) \
  headerVar(offset, shape, #name, offsetof(HeaderRecord, name), sizeof(HeaderRecord::name) __VA_OPT__(, ) __VA_ARGS__)
#define TALVIREN_HRAW(offset, name, ...)                                                 \
  rawVar(offset, #name, RawBlock::name, offsetof(RawHeaderBlocks, name), sizeof(RawHeaderBlocks::name) \
                                                     __VA_OPT__(, ) __VA_ARGS__)

// clang-format off
inline constexpr HeaderVar kHeaderVars[] = {
  TALVIREN_HVAR(0x05E, kPoint3, hdr05E),
  TALVIREN_HVAR(0x076, kWord,   hdr076, onlyVersion(AC1009)),
  storedWord(0x076, "word076", offsetof(RawHeaderBlocks, word076), upToVersion(AC1006)),
  TALVIREN_HVAR(0x078, kPoint3, hdr078),
  TALVIREN_HVAR(0x090, kPoint3, hdr090),
  TALVIREN_HVAR(0x0A8, kPoint2, hdr0A8),
  TALVIREN_HVAR(0x0B8, kPoint2, hdr0B8),
  TALVIREN_HVAR(0x0C8, kPoint3, hdr0C8),
  TALVIREN_HVAR(0x0E0, kReal,   hdr0E0),
  TALVIREN_HVAR(0x0E8, kWord,   hdr0E8),
  TALVIREN_HVAR(0x0EA, kPoint2, hdr0EA),
  TALVIREN_HVAR(0x0FA, kPoint2, hdr0FA),
  TALVIREN_HVAR(0x10A, kReal,   hdr10A),
  TALVIREN_HVAR(0x112, kWord,   hdr112),
  TALVIREN_HVAR(0x114, kWord,   hdr114),
  TALVIREN_HVAR(0x116, kWord,   hdr116),
  TALVIREN_HVAR(0x118, kPoint2, hdr118),
  TALVIREN_HVAR(0x128, kWord,   hdr128),
  TALVIREN_HVAR(0x12A, kWord,   hdr12A),
  TALVIREN_HVAR(0x12C, kWord,   hdr12C),
  TALVIREN_HVAR(0x12E, kWord,   hdr12E),
  TALVIREN_HVAR(0x130, kWord,   hdr130),
  TALVIREN_HVAR(0x132, kReal,   hdr132),
  TALVIREN_HVAR(0x13A, kReal,   hdr13A),
  TALVIREN_HVAR(0x142, kReal,   hdr142),
  TALVIREN_HVAR(0x14A, kWord,   hdr14A),
  TALVIREN_HRAW(0x14C, raw14C),
  TALVIREN_HVAR(0x156, special(VarKind::SignedByte, 1), hdr156, onlyVersion(AC1009), Absent::Zero, true),
  TALVIREN_HVAR(0x158, kWord,   hdr158, onlyVersion(AC1009), Absent::Zero, true),
  TALVIREN_HVAR(0x164, kWord,   hdr164),
  TALVIREN_HVAR(0x166, kWord,   hdr166),
  TALVIREN_HVAR(0x168, kWord,   hdr168),
  TALVIREN_HVAR(0x16A, kPoint2, hdr16A),
  TALVIREN_HVAR(0x17A, kReal,   hdr17A),
  TALVIREN_HVAR(0x182, kReal,   hdr182),
  TALVIREN_HVAR(0x18A, kWord,   hdr18A),
  TALVIREN_HVAR(0x18C, kWord,   hdr18C),
  TALVIREN_HVAR(0x18E, kWord,   hdr18E),
  TALVIREN_HVAR(0x190, kWord,   hdr190),
  TALVIREN_HVAR(0x192, kWord,   hdr192),
  TALVIREN_HVAR(0x194, special(VarKind::MenuHead, kMenuHeadWidth), menuName),
  TALVIREN_HVAR(0x1A3, kReal,   hdr1A3),
  TALVIREN_HVAR(0x1AB, kReal,   hdr1AB),
  TALVIREN_HVAR(0x1B3, kReal,   hdr1B3),
  TALVIREN_HVAR(0x1BB, kReal,   hdr1BB),
  TALVIREN_HVAR(0x1C3, kReal,   hdr1C3),
  TALVIREN_HVAR(0x1CB, kReal,   hdr1CB),
  TALVIREN_HVAR(0x1D3, kReal,   hdr1D3),
  TALVIREN_HVAR(0x1DB, kReal,   hdr1DB),
  TALVIREN_HVAR(0x1E3, kReal,   hdr1E3),
  TALVIREN_HVAR(0x1EB, kReal,   hdr1EB),
  TALVIREN_HVAR(0x1F3, kByte,   hdr1F3),
  TALVIREN_HVAR(0x1F4, kByte,   hdr1F4),
  TALVIREN_HVAR(0x1F5, kByte,   hdr1F5),
  TALVIREN_HVAR(0x1F6, kByte,   hdr1F6),
  TALVIREN_HVAR(0x1F7, kByte,   hdr1F7),
  TALVIREN_HVAR(0x1F8, kByte,   hdr1F8),
  TALVIREN_HVAR(0x1F9, kByte,   hdr1F9),
  TALVIREN_HVAR(0x1FA, kWord,   hdr1FA),
  TALVIREN_HVAR(0x1FC, special(VarKind::MenuTail, kMenuTailWidth), menuName),
  TALVIREN_HVAR(0x229, kReal,   hdr229),
  TALVIREN_HVAR(0x231, kReal,   hdr231),
  TALVIREN_HVAR(0x239, kPoint3, hdr239),
  TALVIREN_HRAW(0x251, raw251),
  TALVIREN_HVAR(0x2E3, kWord,   hdr2E3),
  TALVIREN_HVAR(0x2E5, kByte,   hdr2E5),
  TALVIREN_HVAR(0x2E6, kReal,   hdr2E6),
  TALVIREN_HVAR(0x2EE, kReal,   hdr2EE),
  TALVIREN_HVAR(0x2F6, text(31), hdr2F6),
  TALVIREN_HRAW(0x315, raw315),
  TALVIREN_HVAR(0x319, kWord,   hdr319),
  TALVIREN_HVAR(0x31B, kWord,   hdr31B),
  TALVIREN_HVAR(0x31D, special(VarKind::TableIndex, 2), hdr31D),
  TALVIREN_HVAR(0x31F, kLong,   hdr31F),
  TALVIREN_HVAR(0x323, kLong,   hdr323),
  TALVIREN_HVAR(0x327, kLong,   hdr327),
  TALVIREN_HVAR(0x32B, kLong,   hdr32B),
  TALVIREN_HVAR(0x32F, kLong,   hdr32F),
  TALVIREN_HVAR(0x333, kLong,   hdr333),
  TALVIREN_HVAR(0x337, kLong,   hdr337),
  TALVIREN_HVAR(0x33B, kLong,   hdr33B),
  TALVIREN_HVAR(0x33F, kWord,   hdr33F),
  TALVIREN_HVAR(0x341, kWord,   hdr341),
  TALVIREN_HVAR(0x343, kWord,   hdr343),
  TALVIREN_HRAW(0x345, raw345),
  TALVIREN_HVAR(0x353, kReal,   hdr353),
  TALVIREN_HVAR(0x35B, kWord,   hdr35B),
  TALVIREN_HVAR(0x35D, kWord,   hdr35D),
  TALVIREN_HVAR(0x35F, kReal,   hdr35F),
  TALVIREN_HVAR(0x367, kReal,   hdr367),
  // Second part (file offsets from kPrefixWindow on).
  TALVIREN_HVAR(0x36F, words(5), hdr36F, all, Absent::Zero),
  TALVIREN_HVAR(0x379, reals(5), hdr379, all, Absent::Zero),
  TALVIREN_HVAR(0x3A1, kByte,   hdr3A1, fromVersion(AC1003)),
  TALVIREN_HVAR(0x3A2, kByte,   hdr3A2, fromVersion(AC1003)),
  TALVIREN_HVAR(0x3A3, kByte,   hdr3A3, fromVersion(AC1003)),
  TALVIREN_HVAR(0x3A4, kByte,   hdr3A4, fromVersion(AC1003)),
  TALVIREN_HVAR(0x3A5, kPoint2, hdr3A5, fromVersion(AC1003)),
  TALVIREN_HVAR(0x3B5, kPoint2, hdr3B5, fromVersion(AC1003)),
  TALVIREN_HVAR(0x3C5, kReal,   hdr3C5, fromVersion(AC1003)),
  TALVIREN_HVAR(0x3CD, kReal,   hdr3CD, fromVersion(AC1003)),
  TALVIREN_HVAR(0x3D5, kWord,   hdr3D5, fromVersion(AC1004)),
  TALVIREN_HVAR(0x3D7, kWord,   hdr3D7, fromVersion(AC1004)),
  TALVIREN_HVAR(0x3D9, kWord,   hdr3D9, fromVersion(AC1004)),
  TALVIREN_HVAR(0x3DB, kWord,   hdr3DB, fromVersion(AC1004)),
  TALVIREN_HVAR(0x3DD, kReal,   hdr3DD, fromVersion(AC1004)),
  TALVIREN_HVAR(0x3E5, kReal,   hdr3E5, fromVersion(AC1004)),
  TALVIREN_HVAR(0x3ED, special(VarKind::Hdr3ED, 2), hdr3ED, fromVersion(AC1004, 81), Absent::Zero),
  descriptor(0x3EF, "UCS descriptor", Table::Ucs, fromVersion(AC1006)),
  TALVIREN_HVAR(0x3F9, kWord,   hdr3F9, onlyVersion(AC1009)),
  TALVIREN_HRAW(0x3F9, raw3F9, onlyVersion(AC1006)),
  TALVIREN_HVAR(0x3FB, kPoint3, hdr3FB, fromVersion(AC1006)),
  TALVIREN_HVAR(0x413, kPoint3, hdr413, fromVersion(AC1006)),
  TALVIREN_HVAR(0x42B, kPoint3, hdr42B, fromVersion(AC1006)),
  TALVIREN_HVAR(0x443, kPoint3, hdr443, fromVersion(AC1006)),
  TALVIREN_HVAR(0x45B, kReal,   hdr45B, fromVersion(AC1006)),
  TALVIREN_HVAR(0x463, kReal,   hdr463, fromVersion(AC1006)),
  TALVIREN_HVAR(0x46B, kReal,   hdr46B, fromVersion(AC1006)),
  TALVIREN_HVAR(0x473, kReal,   hdr473, fromVersion(AC1006)),
  TALVIREN_HVAR(0x47B, kWord,   hdr47B, fromVersion(AC1006)),
  TALVIREN_HVAR(0x47D, kByte,   hdr47D, fromVersion(AC1006)),
  TALVIREN_HVAR(0x47E, text(32), hdr47E, fromVersion(AC1006)),
  TALVIREN_HRAW(0x49E, raw49E, fromVersion(AC1006)),
  TALVIREN_HVAR(0x49F, text(32), hdr49F, fromVersion(AC1006)),
  TALVIREN_HRAW(0x4BF, raw4BF, fromVersion(AC1006)),
  TALVIREN_HVAR(0x4C0, kByte,   hdr4C0, fromVersion(AC1006)),
  TALVIREN_HVAR(0x4C1, kByte,   hdr4C1, fromVersion(AC1006)),
  TALVIREN_HVAR(0x4C2, kByte,   hdr4C2, fromVersion(AC1006)),
  TALVIREN_HVAR(0x4C3, kReal,   hdr4C3, fromVersion(AC1006)),
  TALVIREN_HVAR(0x4CB, text(32), hdr4CB, fromVersion(AC1006)),
  TALVIREN_HRAW(0x4EB, raw4EB, fromVersion(AC1006)),
  TALVIREN_HVAR(0x4EC, kWord,   handlesEnabled, fromVersion(AC1006)),
  TALVIREN_HVAR(0x4EE, bytes(8), hdr4EE, fromVersion(AC1006)),
  TALVIREN_HVAR(0x4F6, kWord,   hdr4F6, fromVersion(AC1006)),
  TALVIREN_HVAR(0x4F8, kWord,   hdr4F8, fromVersion(AC1006)),
  TALVIREN_HVAR(0x4FA, kWord,   hdr4FA, fromVersion(AC1006)),
  TALVIREN_HVAR(0x4FC, kWord,   hdr4FC, fromVersion(AC1006)),
  TALVIREN_HVAR(0x4FE, kWord,   hdr4FE, fromVersion(AC1006)),
  descriptor(0x500, "VPORT descriptor", Table::Vport, fromVersion(AC1006)),
  TALVIREN_HVAR(0x50A, kWord,   hdr50A, fromVersion(AC1006)),
  TALVIREN_HVAR(0x50C, kWord,   hdr50C, fromVersion(AC1006)),
  TALVIREN_HVAR(0x50E, kWord,   hdr50E, fromVersion(AC1006)),
  TALVIREN_HVAR(0x510, kWord,   hdr510, fromVersion(AC1006)),
  descriptor(0x512, "APPID descriptor", Table::Appid, onlyVersion(AC1009, 160)),
  {"raw512", 0x512, 10, VarKind::Descriptor512, 1, onlyVersion(AC1006, 160), Absent::Keep, 0, 0,
   static_cast<uint8_t>(RawBlock::raw512), false},
  TALVIREN_HVAR(0x51C, kWord,   hdr51C, fromVersion(AC1006, 160), Absent::One),
  TALVIREN_HVAR(0x51E, kWord,   hdr51E, onlyVersion(AC1009)),
  TALVIREN_HVAR(0x520, kWord,   hdr520, onlyVersion(AC1009)),
  descriptor(0x522, "DIMSTYLE descriptor", Table::Dimstyle, onlyVersion(AC1009)),
  TALVIREN_HVAR(0x52C, kWord,   hdr52C, onlyVersion(AC1009)),
  TALVIREN_HRAW(0x52E, raw52E, onlyVersion(AC1009)),
  TALVIREN_HVAR(0x531, kWord,   hdr531, onlyVersion(AC1009)),
  TALVIREN_HVAR(0x533, kWord,   hdr533, onlyVersion(AC1009)),
  TALVIREN_HVAR(0x535, kWord,   hdr535, onlyVersion(AC1009)),
  TALVIREN_HVAR(0x537, kWord,   hdr537, onlyVersion(AC1009)),
  TALVIREN_HVAR(0x539, kWord,   hdr539, onlyVersion(AC1009)),
  TALVIREN_HRAW(0x53B, raw53B, onlyVersion(AC1009)),
  TALVIREN_HVAR(0x53D, kWord,   hdr53D, onlyVersion(AC1009)),
  TALVIREN_HRAW(0x53F, raw53F, onlyVersion(AC1009)),
  TALVIREN_HVAR(0x5DF, kReal,   hdr5DF, onlyVersion(AC1009)),
  TALVIREN_HVAR(0x5E7, kPoint3, hdr5E7, onlyVersion(AC1009)),
  TALVIREN_HVAR(0x5FF, kPoint3, hdr5FF, onlyVersion(AC1009)),
  TALVIREN_HVAR(0x617, kPoint3, hdr617, onlyVersion(AC1009)),
  TALVIREN_HVAR(0x62F, kWord,   hdr62F, onlyVersion(AC1009)),
  TALVIREN_HVAR(0x631, kWord,   hdr631, onlyVersion(AC1009)),
  TALVIREN_HVAR(0x633, kWord,   hdr633, onlyVersion(AC1009)),
  TALVIREN_HVAR(0x635, kWord,   hdr635, onlyVersion(AC1009)),
  TALVIREN_HVAR(0x637, kPoint3, hdr637, onlyVersion(AC1009)),
  TALVIREN_HVAR(0x64F, kPoint3, hdr64F, onlyVersion(AC1009)),
  TALVIREN_HVAR(0x667, kPoint2, hdr667, onlyVersion(AC1009)),
  TALVIREN_HVAR(0x677, kPoint2, hdr677, onlyVersion(AC1009)),
  TALVIREN_HVAR(0x687, kPoint3, hdr687, onlyVersion(AC1009)),
  descriptor(0x69F, "VX descriptor", Table::Vx, onlyVersion(AC1009)),
  TALVIREN_HVAR(0x6A9, kWord,   hdr6A9, onlyVersion(AC1009)),
  TALVIREN_HVAR(0x6AB, kReal,   hdr6AB, onlyVersion(AC1009)),
  TALVIREN_HVAR(0x6B3, kReal,   hdr6B3, onlyVersion(AC1009)),
  TALVIREN_HVAR(0x6BB, kWord,   hdr6BB, onlyVersion(AC1009, 205)),
  storedWord(0x6BD, "check word", offsetof(RawHeaderBlocks, checkWord), onlyVersion(AC1009)),
};
// clang-format on

#undef TALVIREN_HVAR
#undef TALVIREN_HRAW

constexpr std::size_t kHeaderVarCount = sizeof(kHeaderVars) / sizeof(kHeaderVars[0]);

// Compile-time checks of the table: per version, the rows that a written image
// has tile the variables area from 0x05E to the image end without gap or overlap
// (overlays aside), rows are in file order, and each row fits its field.
namespace header_layout_checks {

constexpr bool tiles(int version) {
  uint16_t at = kHeaderVariablesStart;
  for (const HeaderVar& v : kHeaderVars) {
    if (v.overlay || !presentIn(v, version, kVersions[version].headerLevel)) continue;
    if (v.offset != at) return false;
    at = static_cast<uint16_t>(at + v.width);
  }
  return at == kVersions[version].headerLength;
}

constexpr bool inFileOrder() {
  for (std::size_t i = 1; i < kHeaderVarCount; ++i)
    if (kHeaderVars[i].offset < kHeaderVars[i - 1].offset) return false;
  return true;
}

constexpr bool fieldFits(const HeaderVar& v) {
  switch (v.kind) {
    case VarKind::Real: return v.fieldSize == 8 * v.count && v.width == 8 * v.count;
    case VarKind::Word: return v.fieldSize == 2 * v.count && v.width == 2 * v.count;
    case VarKind::Long: return v.fieldSize == 4 && v.width == 4;
    case VarKind::Byte: return v.fieldSize == 1 && v.width == 1;
    case VarKind::Text: return v.fieldSize >= v.width;
    case VarKind::Bytes:
    case VarKind::Raw: return v.fieldSize == v.width;
    case VarKind::TableIndex:
    case VarKind::Hdr3ED:
    case VarKind::StoredWord: return v.fieldSize == 2 && v.width == 2;
    case VarKind::SignedByte: return v.fieldSize == 2 && v.width == 1;
    case VarKind::MenuHead: return v.fieldSize == 61 && v.width == 15;
    case VarKind::MenuTail: return v.fieldSize == 61 && v.width == 45;
    case VarKind::Descriptor: return v.width == 10;
    case VarKind::Descriptor512: return v.width == 10;
  }
  return false;
}

constexpr bool allFit() {
  for (const HeaderVar& v : kHeaderVars)
    if (!fieldFits(v)) return false;
  return true;
}

// No row of the first part crosses into the second.
constexpr bool partsSplit() {
  for (const HeaderVar& v : kHeaderVars)
    if (v.offset < kPrefixWindow && v.offset + v.width > static_cast<int>(kPrefixWindow)) return false;
  return true;
}

static_assert(tiles(AC1002) && tiles(AC1003) && tiles(AC1004) && tiles(AC1006) && tiles(AC1009));
static_assert(inFileOrder());
static_assert(allFit());
static_assert(partsSplit());
static_assert(sizeof(HeaderRecord::menuName) == 61);
static_assert(kMenuHeadWidth - 1 + kMenuTailWidth == kMenuNameStored);
static_assert(sizeof(HeaderRecord::hdr2F6) == 32);
static_assert(sizeof(HeaderRecord::hdr4EE) == 8);

}  // namespace header_layout_checks

}  // namespace dwg
