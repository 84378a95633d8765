// Header images assembled by the encoder: the defaults without a source drawing,
// the menu name split, the special fields, a copy through the reader that
// reproduces the source image, and outputs from a source of another version.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "dwg/tables.h"
#include "format/versions.h"
#include "header_fixture.h"

namespace {

using dwg::HeaderRecord;
using headertest::decode;
using headertest::encode;
using headertest::Image;

// The bytes are gathered from the highest address down, so the image is read as little-endian
// whatever the byte order of the host. Bytes 00 00 00 00 00 00 F0 3F give the bits
// 0x3FF0000000000000, which is 1.0.
double realAt(const Image& img, int at) {
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | img.b[at + i];
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}
// The value is built unsigned, so shifting into the top bit is well defined, and the cast at the
// end restores the sign.
int32_t longAt(const Image& img, int at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | img.b[at + i];
  return static_cast<int32_t>(v);
}
// The end is exclusive, and an empty range counts as zeros. The menu name test relies on that: a
// tail of 45 characters ends exactly at 0x229.
bool zerosIn(const Image& img, int from, int to) {
  for (int i = from; i < to; ++i)
    if (img.b[i]) return false;
  return true;
}

HeaderRecord defaults() {
  HeaderRecord h;
  dwg::setDrawingDefaults(h);
  return h;
}

// The parameter is the index into kVersions, where 2 is "AC1004", 3 is "AC1006" and 4 is "AC1009".
class HeaderWriteByVersion : public ::testing::TestWithParam<int> {};

TEST_P(HeaderWriteByVersion, WithoutSourceTheImageHasTheDefaults) {
  const int v = GetParam();
  auto out = encode(defaults(), v, nullptr);
  ASSERT_TRUE(out->ok);
  const Image& img = out->img;
  EXPECT_EQ(out->length, static_cast<std::size_t>(dwg::kVersions[v].headerLength));
  // What finishDrawing fills in stays 0.
  EXPECT_TRUE(zerosIn(img, 0, 6));
  EXPECT_TRUE(zerosIn(img, 0x14, 0x5E));
  // Settings block defaults and the level of the version.
  const uint8_t settings[14] = {0, 0, 0, 0, 0, 0, static_cast<uint8_t>(v > 0), 3, 0, 5, 0,
                                static_cast<uint8_t>(dwg::kVersions[v].headerLevel), 0, 0};
  // The block starts at offset 6, so entry 11, the level, lands at 0x11, the place HeaderCopy sets
  // by hand.
  EXPECT_EQ(std::memcmp(&img.b[6], settings, 14), 0);
  // Raw block 0x14C.
  const uint8_t tail14C[8] = {0x0D, 0xCB, 0x26, 0x32, 0x69, 0x96, 0xF6, 0x3F};
  EXPECT_EQ(img.b[0x14C], 15);
  // These are the last 8 of the 24 bytes from 0x14C to 0x163. The words hdr156 and hdr158 lie
  // inside the same block and are checked on their own.
  EXPECT_EQ(std::memcmp(&img.b[0x15C], tail14C, 8), 0);
  EXPECT_EQ(img.rdWord(0x156), 0);                   // hdr156 by default 0
  EXPECT_EQ(img.rdWord(0x158), v == 4 ? 3020 : 0);  // hdr158 in "AC1009" only
  // Raw block 0x251: two identity matrices up to "AC1004", zeros later.
  for (int i = 0; i < 18; ++i) {
    SCOPED_TRACE(i);
    // Each matrix takes 9 reals, so the diagonals are 0, 4, 8 and 9, 13, 17; for example 13 % 9 is
    // 4.
    bool diagonal = i % 9 == 0 || i % 9 == 4 || i % 9 == 8;
    EXPECT_EQ(realAt(img, 0x251 + 8 * i), v <= 2 && diagonal ? 1.0 : 0.0);
  }
  EXPECT_EQ(img.rdWord(0x251 + 144), 0);
  const uint8_t raw315[4] = {0, 0, 100, 0};
  EXPECT_EQ(std::memcmp(&img.b[0x315], raw315, 4), 0);
  EXPECT_TRUE(zerosIn(img, 0x345, 0x353));
  EXPECT_EQ(img.rdWord(0x076), v == 4 ? 1 : 0);  // hdr076 only in "AC1009"
  // The same held default comes out differently by version; Hdr31DCodesAreThoseOfTheOutputVersion
  // covers the mapping.
  EXPECT_EQ(img.rdWord(0x31D), v == 4 ? 32767 : 256);
  EXPECT_EQ(realAt(img, 0x078 + 16), 1e20);
  EXPECT_STREQ(reinterpret_cast<const char*>(&img.b[0x194]), "acad");
  if (v >= 1) {
    EXPECT_EQ(realAt(img, 0x3C5), 25.4);
  }
  if (v >= 2) {
    EXPECT_EQ(img.rdWord(0x3ED), 1);
  }
  if (v >= 3) {
    EXPECT_EQ(img.rdWord(0x51C), 1);
  }
  // Exactly version 3, because 0x512 to 0x51B changes meaning: here it is a word and two longs
  // with fixed defaults, while in version 4 the Appid descriptor occupies the same ten bytes.
  if (v == 3) {
    EXPECT_EQ(img.rdWord(0x3F9), 0);
    EXPECT_EQ(img.rdWord(0x512), 33);
    EXPECT_EQ(longAt(img, 0x514), 0);
    EXPECT_EQ(longAt(img, 0x518), 0);
  }
  if (v == 4) {
    const uint8_t lead53F[8] = {0x00, 0x00, 0x1C, 0x00, 0x7E, 0xFD, 0x57, 0x42};
    EXPECT_EQ(std::memcmp(&img.b[0x53F], lead53F, 8), 0);
    for (int at : {8, 16, 24}) EXPECT_EQ(realAt(img, 0x53F + at), 1.0);
    EXPECT_EQ(img.b[0x53F + 32], 109);
    EXPECT_TRUE(zerosIn(img, 0x53F + 33, 0x5DF));
    EXPECT_EQ(img.rdWord(0x6A9), 16);
    EXPECT_EQ(img.rdWord(0x6BD), 0);  // check word
  }
}

// A descriptor is ten bytes: record size as a word, entry count as a long at +2, table start as a
// long at +6. The callback gives every table its own count and start, so a descriptor filled from
// the wrong table shows up.
TEST_P(HeaderWriteByVersion, LaterDescriptorsTakeTheOutputAsItStands) {
  using dwg::Table;
  const int v = GetParam();
  struct Desc {
    Table t;
    int offset;
    int minVersion;
  };
  const Desc descs[] = {{Table::Ucs, 0x3EF, 3}, {Table::Vport, 0x500, 3}, {Table::Appid, 0x512, 4},
                        {Table::Dimstyle, 0x522, 4}, {Table::Vx, 0x69F, 4}};
  auto out = encode(defaults(), v, nullptr, [](headertest::Output& o) {
    for (int i = 0; i < dwg::kTableCount; ++i) {
      auto t = static_cast<Table>(i);
      o.d->out.recordSize[i] = dwg::recordSizeOf(o.info.writeVersion, t);
      o.d->out.tableStart[i] = 1000 + i;
      // Written counts have their own slot order, so they go through writtenCountSlot, while the
      // sizes and starts are indexed by the table number itself.
      o.info.writtenCounts[dwg::writtenCountSlot(t)] = 10 + i;
    }
  });
  for (const Desc& e : descs) {
    // Before its first version a descriptor's offset holds something else or nothing: at 0x512 a
    // version 3 image has the word 33.
    if (v < e.minVersion) continue;
    SCOPED_TRACE(e.offset);
    int i = dwg::tableIndex(e.t);
    EXPECT_EQ(out->img.rdWord(e.offset), dwg::recordSizeOf(static_cast<int16_t>(v), e.t));
    EXPECT_EQ(longAt(out->img, e.offset + 2), 10 + i);
    EXPECT_EQ(longAt(out->img, e.offset + 6), 1000 + i);
  }
}

INSTANTIATE_TEST_SUITE_P(AllVersions, HeaderWriteByVersion, ::testing::Range(0, 5));

// The first 14 characters go to 0x194 with a zero after them at 0x1A2; the rest goes to 0x1FC, at
// most 45 characters. A name of 20 puts 6 there, and one of 60 is cut to 14 + 45 = 59.
TEST(HeaderWrite, MenuNameIsSplitAcrossItsTwoFields) {
  struct Case {
    int length;
    int readBack;
  };
  const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (Case c : {Case{14, 14}, Case{20, 20}, Case{59, 59}, Case{60, 59}}) {
    SCOPED_TRACE(c.length);
    HeaderRecord h = defaults();
    // Clears the default name first, since the copy below brings no terminating zero of its own.
    std::memset(h.menuName, 0, sizeof h.menuName);
    std::memcpy(h.menuName, letters, static_cast<std::size_t>(c.length));
    auto out = encode(h, 4, nullptr);
    const Image& img = out->img;
    EXPECT_EQ(std::memcmp(&img.b[0x194], letters, 14), 0);
    EXPECT_EQ(img.b[0x1A2], 0);
    int tail = std::min(c.length, 59) - 14;
    EXPECT_EQ(std::memcmp(&img.b[0x1FC], letters + 14, static_cast<std::size_t>(tail)), 0);
    EXPECT_TRUE(zerosIn(img, 0x1FC + tail, 0x229));
    auto in = decode(img, 4, 205);
    EXPECT_EQ(std::strlen(in->h.menuName), static_cast<std::size_t>(c.readBack));
    EXPECT_EQ(std::strncmp(in->h.menuName, letters, static_cast<std::size_t>(c.readBack)), 0);
  }
}

// 0x7FFF and 0x7FFE act as codes: version 4 stores them unchanged, the earlier versions tried
// store 256 and 255. Other values pass through, so a held 255 in version 4 stays 255 and does not
// become a code.
TEST(HeaderWrite, Hdr31DCodesAreThoseOfTheOutputVersion) {
  struct Case {
    int version;
    int16_t held;
    int file;
  };
  const Case cases[] = {{3, 0x7FFF, 256}, {3, 0x7FFE, 255}, {0, 0x7FFE, 255}, {4, 0x7FFF, 32767},
                        {4, 0x7FFE, 32766}, {4, 255, 255},  {2, 7, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << " held " << c.held);
    HeaderRecord h = defaults();
    h.hdr31D = c.held;
    EXPECT_EQ(encode(h, c.version, nullptr)->img.rdWord(0x31D), c.file);
  }
}

// The held value counts only when the source's reader found the field. Without a source the word
// is 1 even if 0 is held; with a source that lacked it the word is 0 even if 1 is held.
TEST(HeaderWrite, Hdr3EDFollowsTheSourceDrawing) {
  struct Case {
    const char* what;
    bool source;
    bool sourceRead;
    int16_t held;
    int written;
  };
  const Case cases[] = {{"no source: 1", false, false, 0, 1},
                        {"source had it: its value 0", true, true, 0, 0},
                        {"source had it: its value 1", true, true, 1, 1},
                        {"source lacked it: 0", true, false, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeaderRecord h = defaults();
    h.hdr3ED = c.held;
    dwg::DrawingRecord source{};
    source.raw.hdr3EDRead = c.sourceRead;
    EXPECT_EQ(encode(h, 2, c.source ? &source : nullptr)->img.rdWord(0x3ED), c.written);
  }
}

// As a word, -34 is 0xFFDE. With a source only the low byte 0xDE is written, and 0x157 keeps the
// byte of the source's raw block.
TEST(HeaderWrite, Hdr156IsAByteWithSourceAndAWordWithout) {
  HeaderRecord h = defaults();
  h.hdr156 = -34;
  auto plain = encode(h, 4, nullptr);
  EXPECT_EQ(plain->img.rdWord(0x156), -34);
  dwg::DrawingRecord source{};
  // The mask bit marks the block as read from the source; its bytes are copied only on that
  // condition, and otherwise the defaults apply.
  source.raw.readMask = dwg::rawBit(dwg::RawBlock::raw14C);
  source.raw.raw14C[0x157 - 0x14C] = 0x77;
  auto copied = encode(h, 4, &source);
  EXPECT_EQ(copied->img.b[0x156], 0xDE);
  EXPECT_EQ(copied->img.b[0x157], 0x77);
}

// An image of random bytes with a consistent level, decoded and written again
// with itself as the source, comes back byte for byte except for what the rules
// change.
class HeaderCopy : public ::testing::TestWithParam<int> {};

TEST_P(HeaderCopy, ReproducesEveryVariableAndRawBlock) {
  const int v = GetParam();
  const int length = dwg::kVersions[v].headerLength;
  Image img;
  // A fixed seed for each version makes a failing byte come up again on every run.
  std::mt19937 random(1234u + static_cast<unsigned>(v));
  for (int i = 6; i < length; ++i) img.byte(i, static_cast<uint8_t>(random()));
  // The level in the image must agree with the one handed to decode below, so it replaces the
  // random bytes.
  img.word(0x11, dwg::kVersions[v].headerLevel);
  // Never zero here, so the zero expected at this place later proves that the writer ends the
  // first part of the menu name itself.
  img.byte(0x1A2, 'Q');
  // A fixed value keeps the outcome known: 7 comes back as 0, whereas a held 1 would be written as
  // 1.
  if (v >= 2) img.word(0x3ED, 7);
  auto in = decode(img, v, dwg::kVersions[v].headerLevel);
  ASSERT_TRUE(in->complete);
  // Descriptors are written from the output state, not from the source, so the source's sizes,
  // starts and counts are carried over for them to match. The counts change slots on the way, from
  // entryCountSlot to writtenCountSlot.
  auto out = encode(in->h, v, in->d.get(), [&](headertest::Output& o) {
    for (int i = 0; i < dwg::kTableCount; ++i) {
      auto t = static_cast<dwg::Table>(i);
      o.d->out.recordSize[i] = in->d->dir.recordSize[i];
      o.d->out.tableStart[i] = in->d->dir.tableStart[i];
      o.info.writtenCounts[dwg::writtenCountSlot(t)] = in->info.entryCounts[dwg::entryCountSlot(t)];
    }
  });
  ASSERT_TRUE(out->ok);
  Image expected = img;
  for (int i = 0x14; i < 0x5E; ++i) expected.byte(i, 0);  // left to finishDrawing
  expected.byte(0x1A2, 0);
  if (v >= 2) expected.word(0x3ED, 0);
  // hdr076 is written only in "AC1009", so the random word there is lost in the older versions.
  if (v < 4) expected.word(0x076, 0);
  if (v == 3) expected.lng(0x518, 0);
  if (v == 4) expected.word(0x6BD, 0);
  for (int i = 6; i < length; ++i) {
    if (out->img.b[i] != expected.b[i]) ADD_FAILURE() << "byte 0x" << std::hex << i;
  }
  EXPECT_TRUE(zerosIn(out->img, 0, 6));
}

INSTANTIATE_TEST_SUITE_P(AllVersions, HeaderCopy, ::testing::Range(0, 5));

// A source of another version: the raw blocks it read are copied, those it never
// had get the output version's defaults.
TEST(HeaderWrite, SourceOfAnotherVersionGivesDefaultsForBlocksItLacks) {
  // One image serves all three cases; the version given to decode decides which of these marks are
  // taken in as raw blocks.
  Image img;
  for (int i = 0x14C; i < 0x164; ++i) img.byte(i, 0xA5);
  img.byte(0x251, 0x42);
  img.byte(0x49E, 0x5A);
  img.word(0x3F9, 0x1234);
  img.word(0x512, 99);
  img.lng(0x514, 3);
  {
    SCOPED_TRACE("AC1004 source, AC1009 output");
    auto in = decode(img, 2, 129);
    auto out = encode(in->h, 4, in->d.get());
    EXPECT_EQ(out->img.b[0x14C], 0xA5);
    EXPECT_EQ(out->img.b[0x156], 0);  // hdr156 and hdr158 are 0 from an older drawing
    EXPECT_EQ(out->img.rdWord(0x158), 0);
    EXPECT_EQ(out->img.b[0x251], 0x42);
    // Version 2 has no block at 0x49E, so the 0x5A in the image is not carried over. The block at
    // 0x53F likewise gets its version 4 default.
    EXPECT_EQ(out->img.b[0x49E], 0);
    EXPECT_EQ(out->img.b[0x53F + 32], 109);
  }
  {
    SCOPED_TRACE("AC1009 source, AC1006 output");
    auto in = decode(img, 4, 205);
    auto out = encode(in->h, 3, in->d.get());
    EXPECT_EQ(out->img.b[0x49E], 0x5A);
    // A version 4 source does not supply these version 3 fields, so they get the defaults 0, 33
    // and 0 in place of the marks 0x1234, 99 and 3.
    EXPECT_EQ(out->img.rdWord(0x3F9), 0);
    EXPECT_EQ(out->img.rdWord(0x512), 33);
    EXPECT_EQ(longAt(out->img, 0x514), 0);
  }
  {
    SCOPED_TRACE("AC1006 source, AC1006 output");
    auto in = decode(img, 3, 160);
    auto out = encode(in->h, 3, in->d.get());
    EXPECT_EQ(out->img.rdWord(0x3F9), 0x1234);
    EXPECT_EQ(out->img.rdWord(0x512), 99);
    EXPECT_EQ(longAt(out->img, 0x514), 3);
  }
}

TEST(HeaderWrite, RefusesAnUnknownVersionAndAShortBuffer) {
  HeaderRecord h = defaults();
  // 5 and -1 lie just outside the valid versions 0 to 4.
  EXPECT_FALSE(encode(h, 5, nullptr)->ok);
  EXPECT_FALSE(encode(h, -1, nullptr)->ok);
  // Too small for version 4, whose check word alone sits at 0x6BD, byte 1725. encode takes no
  // buffer, so the encoder is called directly, with the version passed in info.writeVersion.
  std::vector<uint8_t> small(1000);
  dwg::DrawingRecord d{};
  dwg::DrawingInfo info{};
  info.writeVersion = 4;
  dwg::WriteCursor c(small.data(), small.size());
  EXPECT_FALSE(dwg::encodeHeaderImage(c, h, d, info, nullptr));
}

}  // namespace
