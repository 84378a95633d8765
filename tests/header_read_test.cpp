// Header variables decoded from header images laid out byte by byte: every
// version, the presence rules by version and header level, and the special fields.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "dwg/tables.h"
#include "header_fixture.h"

namespace {

using dwg::HeaderRecord;
using headertest::decode;
using headertest::Image;

// Width of a field in the file, little-endian as Image writes it: Byte takes 1 byte, Word 2, Long
// 4 and Real 8.
enum class Put { Byte, Word, Long, Real };

// One header variable with the bytes laid for it and the value expected back. Integers and reals
// share the double `value`, which holds a 32-bit integer exactly, so the results can be compared
// with plain equality.
struct Probe {
  const char* name;
  int offset;
  Put put;
  double value;
  // First and last version that has the variable, both inclusive, as indexes into kVersions: 0 is
  // "AC1002", 3 is "AC1006" and 4 is "AC1009".
  int minVersion;
  int maxVersion;
  // Picks the variable out of a decoded record. The same getter is run on a default record to get
  // the value expected where the version lacks the variable.
  std::function<double(const HeaderRecord&)> get;
};

// Writes the probe's value at its offset. A negative word goes through int and keeps its two's
// complement bytes: -686 is laid as 52 FD. A Byte value must lie in 0 to 255, because converting a
// double outside that range to uint8_t is undefined.
void lay(Image& img, const Probe& p) {
  switch (p.put) {
    case Put::Byte: img.byte(p.offset, static_cast<uint8_t>(p.value)); break;
    case Put::Word: img.word(p.offset, static_cast<int>(p.value)); break;
    case Put::Long: img.lng(p.offset, static_cast<int64_t>(p.value)); break;
    case Put::Real: img.real(p.offset, p.value); break;
  }
}

// clang-format off
const Probe kProbes[] = {
  {"hdr05E[0]", 0x05E, Put::Real, -51.765083, 0, 4, [](const HeaderRecord& h) { return h.hdr05E[0]; }},
  {"hdr05E[2]", 0x06E, Put::Real, 26.5, 0, 4, [](const HeaderRecord& h) { return h.hdr05E[2]; }},
  {"hdr0E8", 0x0E8, Put::Word, 1513, 0, 4, [](const HeaderRecord& h) { return h.hdr0E8; }},
  {"hdr14A", 0x14A, Put::Word, -686, 0, 4, [](const HeaderRecord& h) { return h.hdr14A; }},
  {"hdr192", 0x192, Put::Word, 463, 0, 4, [](const HeaderRecord& h) { return h.hdr192; }},
  {"hdr1EB", 0x1EB, Put::Real, -8.015006, 0, 4, [](const HeaderRecord& h) { return h.hdr1EB; }},
  {"hdr1F3", 0x1F3, Put::Byte, 174, 0, 4, [](const HeaderRecord& h) { return h.hdr1F3; }},
  {"hdr1FA", 0x1FA, Put::Word, 1126, 0, 4, [](const HeaderRecord& h) { return h.hdr1FA; }},
  {"hdr239[2]", 0x249, Put::Real, -63.679412, 0, 4, [](const HeaderRecord& h) { return h.hdr239[2]; }},
  {"hdr2E5", 0x2E5, Put::Byte, 195, 0, 4, [](const HeaderRecord& h) { return h.hdr2E5; }},
  {"hdr31F", 0x31F, Put::Long, -1653384471, 0, 4, [](const HeaderRecord& h) { return h.hdr31F; }},
  {"hdr33B", 0x33B, Put::Long, 51011204, 0, 4, [](const HeaderRecord& h) { return h.hdr33B; }},
  {"hdr367", 0x367, Put::Real, 18.001327, 0, 4, [](const HeaderRecord& h) { return h.hdr367; }},
  {"hdr36F[0]", 0x36F, Put::Word, 474, 0, 4, [](const HeaderRecord& h) { return h.hdr36F[0]; }},
  {"hdr36F[4]", 0x377, Put::Word, -382, 0, 4, [](const HeaderRecord& h) { return h.hdr36F[4]; }},
  {"hdr379[4]", 0x399, Put::Real, -38.556616, 0, 4, [](const HeaderRecord& h) { return h.hdr379[4]; }},
  {"hdr3A1", 0x3A1, Put::Byte, 10, 1, 4, [](const HeaderRecord& h) { return h.hdr3A1; }},
  {"hdr3CD", 0x3CD, Put::Real, 47.769611, 1, 4, [](const HeaderRecord& h) { return h.hdr3CD; }},
  {"hdr3D5", 0x3D5, Put::Word, 779, 2, 4, [](const HeaderRecord& h) { return h.hdr3D5; }},
  {"hdr3E5", 0x3E5, Put::Real, 80.935574, 2, 4, [](const HeaderRecord& h) { return h.hdr3E5; }},
  {"hdr3FB[0]", 0x3FB, Put::Real, 1.428273, 3, 4, [](const HeaderRecord& h) { return h.hdr3FB[0]; }},
  {"hdr47B", 0x47B, Put::Word, 261, 3, 4, [](const HeaderRecord& h) { return h.hdr47B; }},
  {"hdr4C3", 0x4C3, Put::Real, 76.802723, 3, 4, [](const HeaderRecord& h) { return h.hdr4C3; }},
  {"handlesEnabled", 0x4EC, Put::Word, 1, 3, 4, [](const HeaderRecord& h) { return h.handlesEnabled; }},
  {"hdr510", 0x510, Put::Word, 2788, 3, 4, [](const HeaderRecord& h) { return h.hdr510; }},
  {"hdr51C", 0x51C, Put::Word, 2749, 3, 4, [](const HeaderRecord& h) { return h.hdr51C; }},
  {"hdr076", 0x076, Put::Word, -114, 4, 4, [](const HeaderRecord& h) { return h.hdr076; }},
  {"hdr3F9", 0x3F9, Put::Word, 597, 4, 4, [](const HeaderRecord& h) { return h.hdr3F9; }},
  {"hdr51E", 0x51E, Put::Word, 418, 4, 4, [](const HeaderRecord& h) { return h.hdr51E; }},
  {"hdr53D", 0x53D, Put::Word, 1717, 4, 4, [](const HeaderRecord& h) { return h.hdr53D; }},
  {"hdr5DF", 0x5DF, Put::Real, 7.963, 4, 4, [](const HeaderRecord& h) { return h.hdr5DF; }},
  {"hdr635", 0x635, Put::Word, 439, 4, 4, [](const HeaderRecord& h) { return h.hdr635; }},
  {"hdr687[2]", 0x697, Put::Real, 89.626279, 4, 4, [](const HeaderRecord& h) { return h.hdr687[2]; }},
  {"hdr6A9", 0x6A9, Put::Word, 2858, 4, 4, [](const HeaderRecord& h) { return h.hdr6A9; }},
  {"hdr6B3", 0x6B3, Put::Real, 82.482361, 4, 4, [](const HeaderRecord& h) { return h.hdr6B3; }},
  {"hdr6BB", 0x6BB, Put::Word, 1671, 4, 4, [](const HeaderRecord& h) { return h.hdr6BB; }},
};
// clang-format on

class HeaderReadByVersion : public ::testing::TestWithParam<int> {};

// The whole table of probes is laid whatever the version, so a variable that the version lacks has
// foreign bytes at its offset. Its default can then come back only if the decoder leaves those
// bytes alone. New probes must not overlap others, as a later one would overwrite an earlier one.
TEST_P(HeaderReadByVersion, VariablesOfTheVersionReadAsLaidOutOthersKeepDefaults) {
  const int version = GetParam();
  Image img;
  for (const Probe& p : kProbes) lay(img, p);
  img.text(0x2F6, "STANDARD");
  img.text(0x4CB, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");  // 32 characters, no NUL
  // The version's own level is used, so that presence depends on the version alone; LevelRules
  // covers the other levels.
  auto in = decode(img, version, dwg::kVersions[version].headerLevel);
  EXPECT_TRUE(in->complete);
  HeaderRecord defaults;
  dwg::setDrawingDefaults(defaults);
  for (const Probe& p : kProbes) {
    SCOPED_TRACE(p.name);
    bool present = version >= p.minVersion && version <= p.maxVersion;
    EXPECT_EQ(p.get(in->h), present ? p.value : p.get(defaults));
  }
  EXPECT_STREQ(in->h.hdr2F6, "STANDARD");
  if (version >= 3) {
    // Compares exactly 32 bytes, since the text fills them without a terminator; what follows them
    // is not tested here.
    EXPECT_EQ(std::memcmp(in->h.hdr4CB, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", 32), 0);
  } else {
    EXPECT_EQ(in->h.hdr4CB[0], 0);
  }
  // The word at 0x076 and at 0x3F9 belong to the drawing in older versions.
  EXPECT_EQ(in->d->raw.word076, version < 4 ? -114 : 0);
  // The raw bytes are joined low byte first: 597 is 0x255, laid as 55 02. In version 4 the same
  // word is the variable hdr3F9, which has its own probe, and the raw bytes stay 0.
  EXPECT_EQ(in->d->raw.raw3F9[0] | in->d->raw.raw3F9[1] << 8, version == 3 ? 597 : 0);
  // The word at 0x635 is held twice, in the header record, where its probe checks it, and here
  // among the drawing's raw fields.
  EXPECT_EQ(in->d->raw.hdr635, version == 4 ? 439 : 0);
}

// The end of Range is exclusive, so this runs versions 0 to 4.
INSTANTIATE_TEST_SUITE_P(AllVersions, HeaderReadByVersion, ::testing::Range(0, 5));

TEST(HeaderRead, LaterTableDescriptorsGoToTheDirectoryAndCounts) {
  using dwg::Table;
  // A descriptor takes 10 bytes in the file: a word for the record size, then a long for the count
  // and a long for the table's start. The one at 0x512 therefore ends right before hdr51C at
  // 0x51C.
  struct Desc {
    Table table;
    int offset;
    int minVersion;
    uint16_t size;
    int32_t count;
    int32_t start;
  };
  // The count of 70000 does not fit in 16 bits: a reader that took only the low word would give
  // 4464.
  const Desc descs[] = {{Table::Ucs, 0x3EF, 3, 105, 3, 5000},   {Table::Vport, 0x500, 3, 249, 2, 6000},
                        {Table::Appid, 0x512, 4, 37, 4, 7000},  {Table::Dimstyle, 0x522, 4, 324, 1, 8000},
                        {Table::Vx, 0x69F, 4, 43, 70000, 9000}};
  for (int version = 0; version < 5; ++version) {
    SCOPED_TRACE(version);
    Image img;
    for (const Desc& e : descs) {
      img.word(e.offset, e.size);
      img.lng(e.offset + 2, e.count);
      img.lng(e.offset + 6, e.start);
    }
    auto in = decode(img, version, dwg::kVersions[version].headerLevel);
    for (const Desc& e : descs) {
      bool present = version >= e.minVersion;
      // Sizes and starts are indexed by tableIndex, but entry counts by entryCountSlot; the two
      // indexes must not be exchanged.
      EXPECT_EQ(in->d->dir.recordSize[dwg::tableIndex(e.table)], present ? e.size : 0);
      EXPECT_EQ(in->info.entryCounts[dwg::entryCountSlot(e.table)], present ? e.count : 0);
      EXPECT_EQ(in->d->dir.tableStart[dwg::tableIndex(e.table)], present ? e.start : 0);
    }
    // "AC1006" keeps the bytes at 0x512 for itself.
    bool kept = version == 3;
    // The Appid row starts at version 4, so in version 3 the loop above expects its directory
    // slots and count to be 0, while the same ten bytes must turn up here.
    EXPECT_EQ(in->d->dir.ac1006Descriptor.recordSize, kept ? 37 : 0);
    EXPECT_EQ(in->d->dir.ac1006Descriptor.count, kept ? 4 : 0);
    EXPECT_EQ(in->d->dir.ac1006Descriptor.start, kept ? 7000 : 0);
  }
}

// The first 14 characters come from 0x194 and the rest from 0x1FC, placed at index 14. A name
// shorter than 14 ends at its own NUL, so the tail does not show.
TEST(HeaderRead, MenuNameJoinsItsTwoFileFields) {
  struct Case {
    const char* head;  // 15 bytes at 0x194 (the 15th is overwritten)
    const char* tail;  // up to 45 bytes at 0x1FC
    const char* expected;
  };
  const Case cases[] = {
      {"ACAD", "", "ACAD"},
      {"ABCDEFGHIJKLMNQ", "", "ABCDEFGHIJKLMN"},  // junk at 0x1A2 is replaced by the tail
      {"C:\\MENU\\TWENTY", "CH.MNU", "C:\\MENU\\TWENTYCH.MNU"},
      {"ABCDEFGHIJKLMN", "OPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456",
       "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    Image img;
    img.text(0x194, c.head);
    img.text(0x1FC, c.tail);
    auto in = decode(img, 4, 205);
    EXPECT_STREQ(in->h.menuName, c.expected);
    // The longest name has 14 + 45 = 59 characters, at indexes 0 to 58, so index 59 must hold the
    // terminator even when the tail field is full.
    EXPECT_EQ(in->h.menuName[59], 0);
    EXPECT_EQ(in->h.menuName[60], 0);
  }
}

// Each case lays one value and decodes it at a chosen level, mostly in pairs on either side of a
// limit, such as 80 and 81 for hdr3ED or 204 and 205 for hdr6BB.
TEST(HeaderRead, LevelRules) {
  struct Case {
    const char* what;
    int version;
    int level;
    int offset;
    int laid;
    std::function<int(const headertest::Input&)> got;
    int expected;
  };
  auto h3ED = [](const headertest::Input& in) { return int{in.h.hdr3ED}; };
  // Tells a word that was read and held as 0 from one that was not read at all; hdr3ED is 0 in
  // both cases.
  auto h3EDRead = [](const headertest::Input& in) { return int{in.d->raw.hdr3EDRead}; };
  auto h51C = [](const headertest::Input& in) { return int{in.h.hdr51C}; };
  auto appids = [](const headertest::Input& in) {
    return int{in.info.entryCounts[dwg::entryCountSlot(dwg::Table::Appid)]};
  };
  auto h6BB = [](const headertest::Input& in) { return int{in.h.hdr6BB}; };
  // Element 2 lies at 0x36F + 2 * 2 = 0x373, the offset its cases lay.
  auto h36F = [](const headertest::Input& in) { return int{in.h.hdr36F[2]}; };
  auto h379 = [](const headertest::Input& in) { return static_cast<int>(in.h.hdr379[0]); };
  // clang-format off
  const Case cases[] = {
    {"AC1004 level 80: hdr3ED not read", 2, 80, 0x3ED, 1, h3ED, 0},
    {"AC1004 level 80: recorded as absent", 2, 80, 0x3ED, 1, h3EDRead, 0},
    {"AC1004 level 81: 7 is held as 0", 2, 81, 0x3ED, 7, h3ED, 0},
    {"AC1004 level 81: recorded as read", 2, 81, 0x3ED, 7, h3EDRead, 1},
    {"AC1004 level 81: 1 is kept", 2, 81, 0x3ED, 1, h3ED, 1},
    {"AC1009: -1 is held as 0", 4, 205, 0x3ED, -1, h3ED, 0},
    {"AC1003 has no hdr3ED", 1, 122, 0x3ED, 1, h3EDRead, 0},
    {"AC1009 level 150: hdr51C is 1", 4, 150, 0x51C, 9, h51C, 1},
    {"AC1009 level 150: no APPID entries", 4, 150, 0x514, 5, appids, 0},
    {"AC1009 level 160: hdr51C read", 4, 160, 0x51C, 9, h51C, 9},
    {"AC1009 level 160: APPID count read", 4, 160, 0x514, 5, appids, 5},
    {"AC1006 level 160: hdr51C read", 3, 160, 0x51C, 9, h51C, 9},
    {"AC1009 level 204: hdr6BB keeps its default", 4, 204, 0x6BB, 9, h6BB, 0},
    {"AC1009 level 205: hdr6BB read", 4, 205, 0x6BB, 9, h6BB, 9},
    {"AC1002 level 100: hdr36F is 0", 0, 100, 0x373, 44, h36F, 0},
    {"AC1002 level 100: hdr379 is 0", 0, 100, 0x379, 0, h379, 0},
    {"AC1002 level 105: hdr36F read", 0, 105, 0x373, 44, h36F, 44},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Image img;
    // A word is enough for the APPID count too: 0x514 holds a long, but its upper half stays zero,
    // so 5 reads as 5.
    img.word(c.offset, c.laid);
    img.real(0x379 + 8, 5.0);  // a second-part real beside the probe
    // Must come after the word above, which lays 0 here. With 3.0 in the file, a result of 0 comes
    // from the level rule and not from an empty image.
    if (c.offset == 0x379) img.real(0x379, 3.0);
    auto in = decode(img, c.version, c.level);
    EXPECT_EQ(c.got(*in), c.expected);
    // The 5.0 laid at 0x381 must be dropped as well, which shows that the rule reaches beyond the
    // first element.
    if (c.version == 0 && c.level <= 104) {
      EXPECT_EQ(in->h.hdr379[1], 0.0);
    }
  }
}

// Before version 4 the file's 256 and 255 are special codes, held as 0x7FFF and 0x7FFE. In version
// 4 the file already uses the held codes, so 255 and 256 are plain indexes and stay as they are.
// Other indexes, such as 3, pass unchanged.
TEST(HeaderRead, TableIndexCodesOfHdr31D) {
  struct Case {
    int version;
    int file;
    int held;
  };
  const Case cases[] = {{3, 256, 0x7FFF}, {3, 255, 0x7FFE}, {0, 256, 0x7FFF}, {2, 32767, 32767},
                        {4, 32767, 0x7FFF}, {4, 32766, 0x7FFE}, {4, 255, 255}, {4, 256, 256}, {1, 3, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << " file " << c.file);
    Image img;
    img.word(0x31D, c.file);
    EXPECT_EQ(decode(img, c.version, dwg::kVersions[c.version].headerLevel)->h.hdr31D, c.held);
  }
}

// The raw block starts at 0x14C and is kept in each version; only version 4 also takes the two
// variables out of it.
TEST(HeaderRead, Hdr156AndHdr158ComeFromTheRawBlockInAC1009Only) {
  for (int version = 0; version < 5; ++version) {
    SCOPED_TRACE(version);
    Image img;
    img.byte(0x14C, 15);
    img.byte(0x156, 0xDE);
    // A neighbour that hdr156 must not take in: read as a word, the two bytes would give 0x77DE
    // instead of the signed byte 0xDE, which is 222 - 256 = -34.
    img.byte(0x157, 0x77);
    img.word(0x158, 25332);
    auto in = decode(img, version, dwg::kVersions[version].headerLevel);
    EXPECT_EQ(in->h.hdr156, version == 4 ? -34 : 0);
    EXPECT_EQ(in->h.hdr158, version == 4 ? 25332 : 0);
    EXPECT_EQ(in->d->raw.raw14C[0], 15);
    EXPECT_EQ(in->d->raw.raw14C[0x157 - 0x14C], 0x77);
  }
}

// The word follows hdr6BB directly. The value is arbitrary and has its top bit set, so the
// comparison also shows that it is not held as a negative number.
TEST(HeaderRead, CheckWordIsStoredNotTested) {
  Image img;
  img.word(0x6BD, 0xBEEF);
  auto in = decode(img, 4, 205);
  EXPECT_EQ(in->d->raw.checkWord, 0xBEEF);
}

// An entities start inside the variables of the version: the variables past it
// keep their default state instead of bytes of another part of the file, and the
// decoder says the header was incomplete.
TEST(HeaderRead, SecondPartShorterThanTheVersionKeepsDefaultsPastIt) {
  Image img;
  img.byte(0x3A1, 10);
  img.real(0x5DF, 7.5);
  img.word(0x69F, 43);
  img.lng(0x69F + 2, 2);
  // Entities at 1000 leave 1000 - 879 = 121 bytes for the second part, up to offset 999. hdr3A1 at
  // 929 is inside; hdr5DF at 1503 and the descriptor at 1695 are past the end.
  auto in = decode(img, 4, 205, 1000);
  EXPECT_FALSE(in->complete);
  EXPECT_EQ(in->h.hdr3A1, 10);
  // The default is 1.0, so this rules out both the 7.5 in the image and a zero filled in for the
  // absent bytes.
  EXPECT_EQ(in->h.hdr5DF, 1.0);
  EXPECT_EQ(in->info.entryCounts[dwg::entryCountSlot(dwg::Table::Vx)], 0);
  // A drawing laid out as the writer does is complete.
  EXPECT_TRUE(decode(img, 4, 205)->complete);
}

}  // namespace
