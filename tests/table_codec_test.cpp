// The table record codec on byte buffers: every table and version round trip,
// exact record bytes where the format pins them, the "AC1009" CRC words, erased
// entries and every rule particular to a table, and the refusals of bad input.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "table_test_util.h"
#include "tables/table_codec.h"

namespace {

using dwg::Table;
using dwg::TableEntry;
using tabletest::Bytes;
using tabletest::Record;
using tabletest::fillFields;
using tabletest::liveFlag;
using tabletest::setAllFrames;

constexpr int16_t kAllVersions[] = {dwg::AC1002, dwg::AC1003, dwg::AC1004, dwg::AC1006, dwg::AC1009};

uint16_t writerSize(Table t, int16_t v) { return dwg::recordSizeOf(v, t); }

// The cursor ends with the buffer, so a test shortens a record just by passing fewer bytes.
// Callers that don't need the entity offset leave the pointer null.
bool decode(Table t, int16_t v, const Bytes& record, TableEntry& e, int32_t* offset = nullptr) {
  return dwg::decodeTableRecord(t, v, dwg::ReadCursor(record.data(), record.size()), e, offset);
}

// The buffer starts as 0xEE, so a byte the encoder forgets to write shows up where a test expects
// zero. A size of 0 picks the version's record size, and a refusal comes back as an empty vector.
Bytes encode(Table t, int16_t v, const TableEntry& e, std::size_t size = 0) {
  Bytes out(size ? size : writerSize(t, v), 0xEE);
  if (!dwg::encodeTableRecord(t, v, e, out.data(), out.size())) return {};
  return out;
}

// Copies the raw bytes of the table's layout, so that comparing two copies finds a change in any
// byte, even in a field the test doesn't name.
Bytes layoutCopy(TableEntry& e, Table t) {
  const uint8_t* p = tabletest::layoutBytes(e, t);
  return Bytes(p, p + tabletest::layoutSize(t));
}

// Reads a word with its low byte first: the bytes 0x34, 0x12 give 0x1234. The checked access
// throws if the word runs past the record.
uint16_t storedWord(const Bytes& b, std::size_t at) { return static_cast<uint16_t>(b.at(at) | b.at(at + 1) << 8); }

struct TableVersion {
  Table table;
  int16_t version;
};
// GoogleTest finds this overload by its name and uses it to show the parameter of a failed case as
// table name, slash and version.
void PrintTo(const TableVersion& c, std::ostream* os) {
  *os << dwg::tableFacts(c.table).name << "/" << c.version;
}

// Pairs each table with the versions from its first one on; a table introduced later has no record
// size or fields to test in the older versions.
std::vector<TableVersion> everyTableAndVersion() {
  std::vector<TableVersion> cases;
  for (int t = 0; t < dwg::kEntryTableCount; ++t)
    for (int16_t v : kAllVersions)
      if (v >= dwg::firstVersionOf(static_cast<Table>(t))) cases.push_back({static_cast<Table>(t), v});
  return cases;
}

class TableRoundTrip : public testing::TestWithParam<TableVersion> {};

// Every field the version's record has comes back as written; the record is
// zero past its fields and, in "AC1009", sealed with the table's word.
TEST_P(TableRoundTrip, FieldsComeBackAndRecordIsSealed) {
  auto [t, v] = GetParam();
  TableEntry written{};
  setAllFrames(written, 1234);
  fillFields(written, t);
  Bytes record = encode(t, v, written);
  ASSERT_EQ(record.size(), writerSize(t, v));
  std::size_t fieldsEnd = dwg::recordFieldsEnd(t, v);
  // In versions with a CRC the last two bytes are the CRC word, so the zero check must stop before
  // them.
  std::size_t padEnd = record.size() - (dwg::hasRecordCrc(v) ? 2 : 0);
  for (std::size_t i = fieldsEnd; i < padEnd; ++i) EXPECT_EQ(0, record[i]) << "padding byte " << i;
  // BLOCK is left out because its encoder leaves the CRC word unset. For the other tables the
  // stored word is the CRC of everything before it, XORed with the table's seal word.
  if (dwg::hasRecordCrc(v) && t != Table::Block) {
    uint16_t crc = dwg::crc16(0, record.data(), record.size() - 2);
    EXPECT_EQ(crc ^ dwg::tableLayout(t).sealWord, storedWord(record, record.size() - 2));
  }

  TableEntry read{};
  // Starts at -1 so that the 0 expected for BLOCK below proves that the decoder stored an offset.
  int32_t offset = -1;
  ASSERT_TRUE(decode(t, v, record, read, &offset));
  tabletest::expectSameFields(t, v, written, read);
  // The name has 32 characters, "a" to "z" and then "a" to "f", so it fills the stored field with
  // no terminator. The decoder must end the held text itself for these comparisons to work.
  std::string name(32, ' ');
  for (int i = 0; i < 32; ++i) name[i] = static_cast<char>('a' + i % 26);
  // The condition covers all three alternatives: 1234, the value set above, comes back where the
  // record has a reference word, and -1 stands for a record without one.
  int16_t ref = dwg::hasReferenceWord(v) || t == Table::Appid || t == Table::Dimstyle ? 1234 : -1;
  switch (t) {
    case Table::Block:
      EXPECT_EQ(name, read.block.name);
      EXPECT_EQ(liveFlag(t), read.block.flag);
      EXPECT_EQ(ref, read.block.refIndex);
      EXPECT_EQ(0, offset);
      break;
    case Table::Style:
      EXPECT_EQ(name, read.style.name);
      EXPECT_EQ(ref, read.style.refIndex);
      break;
    case Table::Ltype:
      EXPECT_EQ(12, read.ltype.dashCount);
      EXPECT_EQ(ref, read.ltype.refIndex);
      break;
    case Table::Layer:
      EXPECT_EQ(ref, read.layer.refIndex);
      EXPECT_EQ(name, read.layer.name);
      EXPECT_EQ(liveFlag(t), read.layer.flag);
      break;
    case Table::View: EXPECT_EQ(ref, read.view.refIndex); EXPECT_EQ(liveFlag(t), read.view.flag); break;
    case Table::Ucs: EXPECT_EQ(ref, read.ucs.refIndex); EXPECT_EQ(liveFlag(t), read.ucs.flag); break;
    case Table::Vport: EXPECT_EQ(ref, read.vport.refIndex); EXPECT_EQ(liveFlag(t), read.vport.flag); break;
    case Table::Appid: EXPECT_EQ(ref, read.appid.refIndex); EXPECT_EQ(liveFlag(t), read.appid.flag); break;
    case Table::Dimstyle: EXPECT_EQ(ref, read.dimstyle.refIndex); EXPECT_EQ(name, read.dimstyle.name); break;
    case Table::Vx: break;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryTableAndVersion, TableRoundTrip, testing::ValuesIn(everyTableAndVersion()));

TEST(TableRecordBytes, LayerRecordsAsTheFormatPinsThem) {
  TableEntry e{};
  e.layer.flag = 0x41;
  std::strcpy(e.layer.name, "WALLS");
  e.layer.refIndex = -7;
  e.layer.color = -5;
  e.layer.linetypeIndex = 3;
  // This version has no reference word, so the -7 is not written and the color -5, stored as
  // 0xFFFB, follows the name at 33. In "AC1009" the reference takes 33 as 0xFFF9 and moves color
  // and linetype two bytes on.
  Record old(38);
  old.byte(0, 0x41).text(1, "WALLS").word(33, 0xFFFB).word(35, 3);
  EXPECT_EQ(old.bytes, encode(Table::Layer, dwg::AC1002, e));
  Record r9(41);
  r9.byte(0, 0x41).text(1, "WALLS").word(33, 0xFFF9).word(35, 0xFFFB).word(37, 3).seal(0xC6AD);
  EXPECT_EQ(r9.bytes, encode(Table::Layer, dwg::AC1009, e));
}

// Erased LAYER, STYLE, LTYPE, UCS, VPORT and DIMSTYLE entries change only `erased`;
// they are written as the held flag with bit 7 and zeros (flag 0 after a clear).
TEST(TableRecordBytes, ErasedEntriesChangeOnlyErasedAndWriteTheHeldFlag) {
  const Table tables[] = {Table::Layer, Table::Style, Table::Ltype, Table::Ucs, Table::Vport, Table::Dimstyle};
  for (Table t : tables) {
    for (int16_t v : {dwg::AC1006, dwg::AC1009}) {
      SCOPED_TRACE(std::string(dwg::tableFacts(t).name) + " " + std::to_string(v));
      // DIMSTYLE is tested only with "AC1009" here, so the older version is skipped for it.
      if (v < dwg::AC1009 && t == Table::Dimstyle) continue;
      TableEntry e{};
      setAllFrames(e, 5);
      fillFields(e, t);
      Bytes live = encode(t, v, e);
      TableEntry held{};
      ASSERT_TRUE(decode(t, v, live, held));
      Bytes before = layoutCopy(held, t);
      Record erased(writerSize(t, v));
      // The text and the byte at 35 would change other fields if the decoder read past the flag of
      // an erased record. No seal is set, so decoding must succeed without a matching CRC word
      // even in "AC1009".
      erased.byte(0, 0x80).text(1, "JUNK").byte(35, 0x77);
      ASSERT_TRUE(decode(t, v, erased.bytes, held));
      Bytes after = layoutCopy(held, t);
      std::size_t differ = 0;
      for (std::size_t i = 0; i < before.size(); ++i) differ += before[i] != after[i];
      EXPECT_EQ(1u, differ) << "only the erased byte changes";
      Bytes out = encode(t, v, held);
      ASSERT_FALSE(out.empty());
      // The flag written comes from the live entry decoded before, with bit 7 added, not from the
      // erased record.
      EXPECT_EQ(liveFlag(t) | 0x80, out[0]);
      for (std::size_t i = 1; i < out.size() - (v == dwg::AC1009 ? 2 : 0); ++i) ASSERT_EQ(0, out[i]) << i;
      Record expected(writerSize(t, v));
      // Clearing drops the held flag, so the same erased record now gives a plain 0x80.
      dwg::clearTableLayout(t, held);
      ASSERT_TRUE(decode(t, v, erased.bytes, held));
      expected.byte(0, 0x80);
      if (v == dwg::AC1009) expected.seal(dwg::tableLayout(t).sealWord);
      EXPECT_EQ(expected.bytes, encode(t, v, held)) << "first erased entry after a clear";
    }
  }
}

TEST(TableRecordBytes, ErasedEntryKeepsTheFlagOfTheEntryBefore) {
  TableEntry e{};
  e.layer.flag = 0x05;
  std::strcpy(e.layer.name, "A");
  Bytes live = encode(Table::Layer, dwg::AC1004, e);
  TableEntry held{};
  ASSERT_TRUE(decode(Table::Layer, dwg::AC1004, live, held));
  // Of 0xC0 only the erased state is taken over. The held flag stays 0x05, so the encoder writes
  // 0x05 | 0x80 = 0x85, and bit 6 is lost.
  ASSERT_TRUE(decode(Table::Layer, dwg::AC1004, Record(37).byte(0, 0xC0).bytes, held));
  EXPECT_EQ(1, held.layer.erased);
  EXPECT_EQ(Record(37).byte(0, 0x85).bytes, encode(Table::Layer, dwg::AC1004, held));
}

struct BlockCase {
  int16_t version;
  uint8_t flag;
  const char* name;
  bool erased;
  uint8_t writtenFlag;
};

// Bit 0 for a name beginning with "*", bits 4 and 5 cleared before "AC1009",
// entity offset 0, "AC1009": the end mark on live entries only and no CRC yet.
TEST(TableRecordBytes, BlockRecordsAsWriteBlockLeavesThem) {
  // In the second row, 0x72 without bits 4 and 5 is 0x42. "AC1009" keeps those bits, so 0x30 with
  // a starred name becomes 0x31, and 0x31 on an erased entry becomes 0xB1.
  const BlockCase cases[] = {
      {dwg::AC1002, 0x30, "*U1", false, 0x01}, {dwg::AC1004, 0x72, "DOOR", false, 0x42},
      {dwg::AC1009, 0x30, "*X", false, 0x31},  {dwg::AC1009, 0x04, "XREF", false, 0x04},
      {dwg::AC1009, 0x31, "*GONE", true, 0xB1}, {dwg::AC1003, 0x02, "OLD", true, 0x82},
  };
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.version));
    TableEntry e{};
    e.block.flag = c.flag;
    std::strcpy(e.block.name, c.name);
    e.block.erased = c.erased;
    e.block.refIndex = 9;
    Record expected(writerSize(Table::Block, c.version));
    expected.byte(0, c.writtenFlag);
    // An erased block keeps nothing but its flag byte. On a live "AC1009" one, bytes 35 to 38,
    // between the reference and the end mark, stay zero.
    if (!c.erased) {
      expected.text(1, c.name);
      if (c.version == dwg::AC1009) expected.word(33, 9).longWord(39, 0xFFFFFFFF);
    }
    EXPECT_EQ(expected.bytes, encode(Table::Block, c.version, e));
  }
}

// The reader keeps 26 bits of the entity offset and decodes an erased entry in full.
TEST(TableRecordBytes, BlockReaderMasksOffsetAndDecodesErasedEntries) {
  for (int16_t v : {dwg::AC1003, dwg::AC1009}) {
    std::size_t at = dwg::blockEntityOffsetAt(v);
    Record r(writerSize(Table::Block, v));
    r.byte(0, 0x81).text(1, "BLK").longWord(at, 0xC7654321);
    if (v == dwg::AC1009) r.word(33, 4);
    TableEntry e{};
    int32_t offset = 0;
    ASSERT_TRUE(decode(Table::Block, v, r.bytes, e, &offset));
    // Masking to 26 bits keeps only the low two bits of the top byte: 0xC7 becomes 0x03. The flag,
    // unlike the offset, is held unmasked with its erased bit.
    EXPECT_EQ(0x03654321, offset);
    EXPECT_EQ(1, e.block.erased);
    EXPECT_EQ(0x81, e.block.flag);
    EXPECT_STREQ("BLK", e.block.name);
    EXPECT_EQ(v == dwg::AC1009 ? 4 : -1, e.block.refIndex);
  }
}

TEST(TableRecordBytes, ViewRecordsKeepTheirBytesAndFlagRules) {
  // "AC1004": real 1, point 1, real 2, point 2, then two zero bytes.
  Record r4(91);
  r4.byte(0, 0x01).text(1, "V").real(33, 1.5).real(41, 2.5).real(49, -3.5).real(57, 4.0);
  r4.real(65, 5.0).real(73, 6.0).real(81, 7.0);
  TableEntry e{};
  e.view.word1 = 77;  // a later field the old record lacks keeps its value
  ASSERT_TRUE(decode(Table::View, dwg::AC1004, r4.bytes, e));
  EXPECT_EQ(77, e.view.word1);
  EXPECT_EQ(r4.bytes, encode(Table::View, dwg::AC1004, e));

  // "AC1009": the mode word's high byte comes back as the sign of its low byte.
  for (auto [mode, back] : {std::pair<uint16_t, uint16_t>{0x1281, 0xFF81}, {0x7F05, 0x0005}}) {
    Record r9(153);
    r9.byte(0, 0x02).text(1, "V9").word(33, 3).real(35, 1.0).word(91, mode).real(93, 8.0).word(149, 12);
    r9.seal(0xAAAD);
    // The entry still holds the values of the "AC1004" part, so the full comparison below also
    // shows that this decode replaces every field the record stores.
    ASSERT_TRUE(decode(Table::View, dwg::AC1009, r9.bytes, e));
    EXPECT_EQ(mode & 0xFF, e.view.mode);
    // The word changes from 0x1281 to 0xFF81, since the held low byte 0x81 is negative as a signed
    // byte, while 0x05 gives 0x0005. Sealing again is needed because the CRC covers the changed
    // bytes.
    r9.word(91, back).seal(0xAAAD);
    EXPECT_EQ(r9.bytes, encode(Table::View, dwg::AC1009, e));
  }

  // Erased: the raw flag byte is held and written with bit 0 set.
  ASSERT_TRUE(decode(Table::View, dwg::AC1004, Record(91).byte(0, 0x80).bytes, e));
  EXPECT_EQ(0x80, e.view.flag);
  EXPECT_EQ(Record(91).byte(0, 0x81).bytes, encode(Table::View, dwg::AC1004, e));
}

TEST(TableRecordBytes, VportFlagIsKeptAndErasedIsBitSeven) {
  TableEntry e{};
  Record live(249);
  live.byte(0, 0x01).text(1, "*ACTIVE").real(33, 2.0);
  ASSERT_TRUE(decode(Table::Vport, dwg::AC1006, live.bytes, e));
  EXPECT_EQ(0x01, e.vport.flag);
  EXPECT_EQ(live.bytes, encode(Table::Vport, dwg::AC1006, e));
  // Setting the member is enough to make the encoder drop name and reals: only the kept flag 0x01
  // with bit 7, 0x81, is written.
  e.vport.erased = 1;
  EXPECT_EQ(Record(249).byte(0, 0x81).bytes, encode(Table::Vport, dwg::AC1006, e));
}

TEST(TableRecordBytes, DimstyleCopiesByteForByteAndFillsLongTexts) {
  Record r(324);
  r.byte(0, 0x10).text(1, "STANDARD").word(33, 0).real(35, 0.18).real(147, 2.5);
  for (int i = 0; i < 14; ++i) r.byte(155 + i, static_cast<uint8_t>(200 + i));
  // The second and third texts fill their fields exactly, 16 and 33 characters, and are stored
  // without a terminator; the held copies must still end properly.
  r.text(169, "mm").text(185, "0123456789ABCDEF").text(201, std::string(33, 'T')).text(267, "DOT");
  r.word(300, 1).word(302, 0x8002).word(304, 3).real(306, 16.0).real(314, 17.0).seal(0x33F8);
  TableEntry e{};
  ASSERT_TRUE(decode(Table::Dimstyle, dwg::AC1009, r.bytes, e));
  EXPECT_EQ(std::string(33, 'T'), e.dimstyle.text3);
  EXPECT_STREQ("0123456789ABCDEF", e.dimstyle.text2);
  EXPECT_EQ(r.bytes, encode(Table::Dimstyle, dwg::AC1009, e));
}

TEST(TableRecordBytes, StyleShapeFileHasNoBigFont) {
  Record r(194);
  r.byte(0, 0x01).text(1, "SHAPES").text(66, "LTYPESHP.SHX").text(130, "BIGJUNK");
  TableEntry e{};
  // The old value shows that decoding a shape file empties the big font name rather than just
  // skipping it.
  std::strcpy(e.style.bigFontName, "OLD");
  ASSERT_TRUE(decode(Table::Style, dwg::AC1004, r.bytes, e));
  EXPECT_STREQ("", e.style.bigFontName);
  EXPECT_STREQ("LTYPESHP.SHX", e.style.fontName);
  // Seven zeros wipe "BIGJUNK" from the expected record, because the encoder writes the emptied
  // name.
  r.text(130, std::string(7, '\0'));
  EXPECT_EQ(r.bytes, encode(Table::Style, dwg::AC1004, e));
}

// A font name of 64 characters fills its field (no terminator, as every full text
// field is stored); a text with no terminator within its room is refused.
TEST(TableRecordBytes, OverlongTextsAreRefusedNeverCut) {
  TableEntry e{};
  std::strcpy(e.style.name, "S");
  // The entry began as zeros, so the byte after these 64 characters is still the terminator the
  // encoder looks for.
  std::memset(e.style.fontName, 'F', 64);
  Bytes out = encode(Table::Style, dwg::AC1009, e);
  ASSERT_FALSE(out.empty());
  TableEntry back{};
  ASSERT_TRUE(decode(Table::Style, dwg::AC1009, out, back));
  EXPECT_EQ(std::string(64, 'F'), back.style.fontName);
  // The font name starts at 68, two bytes later than in the older records because of the reference
  // word.
  EXPECT_EQ(0, out[68 + 64]) << "the big-font place starts right after";

  std::memset(e.style.fontName, 'F', sizeof e.style.fontName);
  EXPECT_TRUE(encode(Table::Style, dwg::AC1009, e).empty());
  // Restores the terminator of the font name, so that the next refusal can come only from the big
  // font name.
  e.style.fontName[64] = 0;
  std::memset(e.style.bigFontName, 'B', sizeof e.style.bigFontName);
  EXPECT_TRUE(encode(Table::Style, dwg::AC1009, e).empty());
  std::memset(e.layer.name, 'N', sizeof e.layer.name);
  EXPECT_TRUE(encode(Table::Layer, dwg::AC1002, e).empty());
  std::memset(e.ltype.description, 'D', sizeof e.ltype.description);
  EXPECT_TRUE(encode(Table::Ltype, dwg::AC1006, e).empty());
  std::memset(e.dimstyle.text1, 'x', sizeof e.dimstyle.text1);
  EXPECT_TRUE(encode(Table::Dimstyle, dwg::AC1009, e).empty());
}

// One stored dash count and its effects. The record has 12 reals but the entry 15 slots, so counts
// of 13 to 15 are held although the record can't supply all their lengths.
struct DashCase {
  int8_t stored;
  int16_t held;      // dashCount after the read
  int readLengths;   // dash lengths taken from the record
  int writtenReals;  // reals the writer puts back
};

TEST(TableRecordBytes, LtypeDashCountIsClampedAndNeverLeavesTheSlots) {
  // A stored 40 is held as 15: twelve lengths are read, slots 12 to 14 become 0.0, and twelve
  // reals are written back. A negative count is held as 0.
  const DashCase cases[] = {{-3, 0, 0, 0}, {0, 0, 0, 0}, {4, 4, 4, 4}, {12, 12, 12, 12},
                            {13, 13, 12, 12}, {15, 15, 12, 12}, {40, 15, 12, 12}};
  for (const DashCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.stored));
    Record r(187);
    r.byte(0, 0).text(1, "DASHED").text(33, "__ __").byte(81, 'A').byte(82, static_cast<uint8_t>(c.stored));
    r.real(83, 9.5);
    for (int i = 0; i < 12; ++i) r.real(91 + 8 * i, 1.0 + i);
    TableEntry e{};
    // Marks each slot with a value the record doesn't contain, so the checks can tell a slot set
    // to zero from one left alone.
    for (double& d : e.ltype.dashLengths) d = -99.0;
    ASSERT_TRUE(decode(Table::Ltype, dwg::AC1004, r.bytes, e));
    EXPECT_EQ(c.held, e.ltype.dashCount);
    for (int i = 0; i < c.readLengths; ++i) EXPECT_EQ(1.0 + i, e.ltype.dashLengths[i]);
    for (int i = c.readLengths; i < c.held; ++i) EXPECT_EQ(0.0, e.ltype.dashLengths[i]);
    for (int i = c.held; i < 15; ++i) EXPECT_EQ(-99.0, e.ltype.dashLengths[i]) << "untouched";
    Bytes out = encode(Table::Ltype, dwg::AC1004, e);
    ASSERT_EQ(187u, out.size());
    EXPECT_EQ(static_cast<uint8_t>(c.held), out[82]);
    Record expected = r;
    expected.byte(82, static_cast<uint8_t>(c.held));
    // Reals past the held count are written as zero even though the record that was read had
    // values there: with a count of 4, reals 4 to 11 are cleared.
    for (int i = c.writtenReals; i < 12; ++i) expected.real(91 + 8 * i, 0.0);
    EXPECT_EQ(expected.bytes, out);
  }
}

TEST(TableRecordBytes, AppidIsNeverErasedAndKeepsItsFlagByte) {
  Record r(37);
  r.byte(0, 0x81).text(1, "OLDAPP").word(33, 2).seal(0xDDC1);
  TableEntry e{};
  ASSERT_TRUE(decode(Table::Appid, dwg::AC1009, r.bytes, e));
  EXPECT_EQ(0, e.appid.erased);
  // The byte 0x81 is held in a signed 8-bit member, hence -127. Bit 7 does not mark this table's
  // entries as erased, so the name and reference are decoded as usual.
  EXPECT_EQ(-127, e.appid.flag);
  EXPECT_STREQ("OLDAPP", e.appid.name);
  EXPECT_EQ(2, e.appid.refIndex);
  EXPECT_EQ(r.bytes, encode(Table::Appid, dwg::AC1009, e));
}

TEST(TableRecordBytes, ShortRecordsAreRefusedAndLeaveTheEntry) {
  for (Table t : {Table::Block, Table::Layer, Table::Style, Table::Ltype, Table::View, Table::Dimstyle}) {
    SCOPED_TRACE(dwg::tableFacts(t).name);
    TableEntry e{};
    setAllFrames(e, 1);
    Bytes before = layoutCopy(e, t);
    // BLOCK records need their entity offset (the end mark after it is not read),
    // LTYPE records with dash count 0 end at their pattern length.
    std::size_t needed = t == Table::Block   ? dwg::blockEntityOffsetAt(dwg::AC1009) + 4
                         : t == Table::Ltype ? dwg::fieldsStart(dwg::AC1009) + dwg::kLtypeDashesAt
                                             : dwg::recordFieldsEnd(t, dwg::AC1009);
    // One byte less than the decoder needs. The zeros make it a live entry with dash count 0,
    // which for LTYPE is the shortest record accepted.
    Bytes shortRecord(needed - 1, 0);
    int32_t offset = 55;
    EXPECT_FALSE(decode(t, dwg::AC1009, shortRecord, e, &offset));
    EXPECT_EQ(before, layoutCopy(e, t));
    EXPECT_EQ(55, offset);
    EXPECT_FALSE(decode(t, dwg::AC1009, Bytes{}, e, &offset));
    // The encoder also needs room for the two CRC bytes, except for BLOCK, so this buffer is one
    // byte too small in each case.
    Bytes small(dwg::recordFieldsEnd(t, dwg::AC1009) + (t == Table::Block ? 0 : 2) - 1);
    EXPECT_FALSE(dwg::encodeTableRecord(t, dwg::AC1009, e, small.data(), small.size()));
  }
}

}  // namespace
