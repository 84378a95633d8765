// File directory: decoding of the prefix (level rule, masks, extra-section
// default, counts of the oldest versions, descriptor order), the checks that keep
// sections and tables inside the file, and the directories of the samples.
#include <gtest/gtest.h>

#include "frame_fixture.h"
#include "samples.h"

namespace {

using dwg::Table;

// Checks the directory at the front of a drawing in two separate stages. First, bytes of a minimal
// drawing are patched at fixed offsets and decoded into an InputDirectory and a DrawingInfo, whose
// fields are compared with what was stored. Then checkDirectoryBounds is given structures filled
// in by hand, so its limits are tried without any bytes. The last test runs both stages in order
// on the sample files.
struct Decoded {
  dwg::InputDirectory dir{};
  dwg::DrawingInfo info{};
  bool ok = false;
};

// The counts start at 77 rather than zero, so a slot the decoder leaves alone shows up in a test
// that expects 0.
Decoded decode(const std::vector<uint8_t>& bytes, int16_t version) {
  Decoded d;
  for (int32_t& n : d.info.entryCounts) n = 77;  // cleared by the decoder
  d.ok = dwg::decodeDirectory(bytes.data(), bytes.size(), version, d.dir, d.info);
  return d;
}

// Entry counts have their own slot order, while record sizes and table starts are indexed by
// tableIndex, so the two index functions must not be swapped.
int32_t count(const Decoded& d, Table t) { return d.info.entryCounts[dwg::entryCountSlot(t)]; }

TEST(Directory, HeaderLevelAndTheAc1006Rule) {
  struct Case {
    int16_t version;
    uint16_t stored;
    int16_t level;
  };
  // Version 3 has a floor of 160: 150 and 159 are raised to it and 170 stays. 0xFFFF also gives
  // 160, because as a signed 16-bit level it is -1. Versions 4 and 2 keep even lower levels, such
  // as 150 and 80.
  for (Case c : {Case{3, 150, 160}, Case{3, 0, 160}, Case{3, 0xFFFF, 160}, Case{3, 159, 160}, Case{3, 170, 170},
                 Case{4, 150, 150}, Case{4, 204, 204}, Case{2, 80, 80}}) {
    SCOPED_TRACE(std::to_string(c.version) + " level " + std::to_string(c.stored));
    auto bytes = frame::minimalDrawing(c.version);
    frame::putWord(bytes, 0x11, c.stored);
    // These markers stand on either side of the two-byte level at 0x11, so a level written back
    // too wide or one byte off would overwrite one of them.
    bytes[0x10] = 0x5A;
    bytes[0x13] = 0xA5;
    Decoded d = decode(bytes, c.version);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.dir.headerLevel, c.level);
    // The block kept for copying carries the level as read, the rest unchanged.
    EXPECT_EQ(d.dir.settingsBlock[0x11 - 6] | d.dir.settingsBlock[0x12 - 6] << 8, static_cast<uint16_t>(c.level));
    // The kept block begins at file offset 6, so a file offset less 6 is its index: 0x10 becomes
    // index 10.
    EXPECT_EQ(d.dir.settingsBlock[0x10 - 6], 0x5A);
    EXPECT_EQ(d.dir.settingsBlock[0x13 - 6], 0xA5);
  }
}

TEST(Directory, SectionsWithMasksAndTheExtraSectionDefault) {
  struct Case {
    uint32_t blocksSize, extraStart, extraEnd;
    int32_t size, extra, end;
  };
  // The top two bits of the size and of the extra end are flags to be masked off: 0xC0000010 gives
  // 16. A stored extra start of 0 means the section follows the blocks, computed from the masked
  // size: 4000 + 291 = 4291. A nonzero start, 5000, is kept.
  for (Case c : {Case{291 | 0x40000000u, 5000, 0x80000000u, 291, 5000, 0},
                 Case{291 | 0xC0000000u, 0, 0xC0000010u, 291, 4291, 16},
                 Case{0x3FFFFFFF, 0, 7, 0x3FFFFFFF, 4000 + 0x3FFFFFFF, 7}}) {
    SCOPED_TRACE(c.blocksSize);
    auto bytes = frame::minimalDrawing(dwg::AC1004);
    frame::putLong(bytes, 0x14, 1007);
    frame::putLong(bytes, 0x18, 3000);
    frame::putLong(bytes, 0x1C, 4000);
    frame::putLong(bytes, 0x20, c.blocksSize);
    frame::putLong(bytes, 0x24, c.extraStart);
    frame::putLong(bytes, 0x28, c.extraEnd);
    Decoded d = decode(bytes, dwg::AC1004);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.dir.entitiesStart, 1007);
    EXPECT_EQ(d.dir.entitiesEnd, 3000);
    EXPECT_EQ(d.dir.blocksStart, 4000);
    EXPECT_EQ(d.dir.blocksSize, c.size);
    EXPECT_EQ(d.dir.extraStart, c.extra);
    EXPECT_EQ(d.dir.extraEnd, c.end);
  }
}

TEST(Directory, FirstFiveDescriptorsAndTheCountsOfTheOldestVersions) {
  for (int16_t v = 0; v < dwg::kVersionCount; ++v) {
    SCOPED_TRACE(v);
    auto bytes = frame::minimalDrawing(v);
    const Table tables[] = {Table::Block, Table::Layer, Table::Style, Table::Ltype, Table::View};
    // Each table gets different numbers, so descriptors read in the wrong order cannot pass. The
    // counts need more than 16 bits to show whether the high word is kept.
    for (int i = 0; i < 5; ++i)
      frame::putDescriptor(bytes, tables[i], static_cast<uint16_t>(30 + i), 0x00010005u + i,
                           static_cast<uint32_t>(2000 + 100 * i));
    Decoded d = decode(bytes, v);
    ASSERT_TRUE(d.ok);
    // Up to AC1003 only the low word of the count is used: the stored 0x10007 of the third table
    // reads as 7, and as 0x10007 in later versions.
    bool highWordDropped = v <= dwg::AC1003;
    for (int i = 0; i < 5; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(d.dir.recordSize[dwg::tableIndex(tables[i])], 30 + i);
      EXPECT_EQ(d.dir.tableStart[dwg::tableIndex(tables[i])], 2000 + 100 * i);
      EXPECT_EQ(count(d, tables[i]), (highWordDropped ? 5 : 0x10005) + i);
    }
    // No descriptor was written for these tables, so their counts must be the zeros the decoder
    // puts in place of 77.
    for (Table t : {Table::Ucs, Table::Vport, Table::Appid, Table::Dimstyle, Table::Vx}) EXPECT_EQ(count(d, t), 0);
  }
}

TEST(Directory, LaterDescriptorsReadFromTheirOffsets) {
  auto bytes = frame::minimalDrawing(dwg::AC1009);
  frame::putDescriptor(bytes, Table::Vx, 43, 0x00020003, 9999);
  dwg::ReadCursor c(bytes.data(), bytes.size());
  // readDescriptor reads from wherever the cursor stands, so the caller has to seek to the table's
  // descriptor first.
  c.seek(static_cast<std::size_t>(dwg::descriptorOffset(Table::Vx)));
  dwg::TableDescriptor t = dwg::readDescriptor(c, dwg::AC1009);
  EXPECT_EQ(t.recordSize, 43);
  EXPECT_EQ(t.count, 0x00020003);
  EXPECT_EQ(t.start, 9999);
  dwg::InputDirectory dir{};
  dwg::DrawingInfo info{};
  dwg::storeDescriptor(t, Table::Vx, dir, info);
  EXPECT_EQ(info.entryCounts[5], 0x00020003);  // VX is the sixth of the entry counts
  EXPECT_EQ(dir.tableStart[dwg::tableIndex(Table::Vx)], 9999);
}

TEST(Directory, ShortWindowFails) {
  auto bytes = frame::minimalDrawing(dwg::AC1002);
  // Five descriptors of ten bytes from 0x2C end at 0x5E, so this window is one byte short of the
  // last one.
  bytes.resize(0x5D);
  EXPECT_FALSE(decode(bytes, dwg::AC1002).ok);
}

TEST(DirectoryBounds, EveryValueOutsideTheFileIsRefusedWithItsOffset) {
  const int64_t size = 10000;
  struct Case {
    const char* name;
    void (*damage)(dwg::InputDirectory&, dwg::DrawingInfo&);
    // For a refused case this is the place in the file of the field or table descriptor at fault,
    // such as 0x14 for the entities start.
    int32_t offset;  // -1: accepted
  };
  const Case cases[] = {
      {"consistent", [](dwg::InputDirectory&, dwg::DrawingInfo&) {}, -1},
      {"entities start in the prefix", [](dwg::InputDirectory& d, dwg::DrawingInfo&) { d.entitiesStart = 878; }, 0x14},
      {"entities start at the prefix end", [](dwg::InputDirectory& d, dwg::DrawingInfo&) { d.entitiesStart = 879; }, -1},
      {"header image fills the buffer", [](dwg::InputDirectory& d, dwg::DrawingInfo&) { d.entitiesStart = 879 + 1280; }, -1},
      {"header image past the buffer", [](dwg::InputDirectory& d, dwg::DrawingInfo&) { d.entitiesStart = 879 + 1281; }, 0x14},
      {"entities end past the file", [](dwg::InputDirectory& d, dwg::DrawingInfo&) { d.entitiesEnd = 10001; }, 0x18},
      {"entities end at the file end", [](dwg::InputDirectory& d, dwg::DrawingInfo&) { d.entitiesEnd = 10000; }, -1},
      {"negative blocks start", [](dwg::InputDirectory& d, dwg::DrawingInfo&) { d.blocksStart = -1; }, 0x1C},
      {"blocks run past the file", [](dwg::InputDirectory& d, dwg::DrawingInfo&) { d.blocksSize = 5001; }, 0x20},
      {"extra start past the file", [](dwg::InputDirectory& d, dwg::DrawingInfo&) { d.extraStart = 20000; }, 0x24},
      {"extra end past the file", [](dwg::InputDirectory& d, dwg::DrawingInfo&) { d.extraEnd = 0x3FFFFFFF; }, 0x28},
      {"layer records past the file",
       [](dwg::InputDirectory& d, dwg::DrawingInfo& i) {
         // 100 records of 81 bytes from 2000 end at 10100, past the file's 10000. With 80 bytes,
         // as in the next case, they end exactly at 10000, which is accepted.
         i.entryCounts[1] = 100;
         d.recordSize[1] = 81;
       },
       0x36},
      {"layer records end at the file end",
       [](dwg::InputDirectory& d, dwg::DrawingInfo& i) {
         i.entryCounts[1] = 100;
         d.recordSize[1] = 80;
       },
       -1},
      {"empty table anywhere",
       [](dwg::InputDirectory& d, dwg::DrawingInfo&) { d.tableStart[dwg::tableIndex(Table::Vx)] = -5; }, -1},
      {"VX records before the file",
       [](dwg::InputDirectory& d, dwg::DrawingInfo& i) {
         // The same start of -5 is accepted in the case before, where the table has no records; a
         // single record makes it count.
         i.entryCounts[5] = 1;
         d.tableStart[dwg::tableIndex(Table::Vx)] = -5;
       },
       0x69F},
      {"negative DIMSTYLE count", [](dwg::InputDirectory&, dwg::DrawingInfo& i) { i.entryCounts[8] = -1; }, 0x522},
      {"huge UCS count",
       [](dwg::InputDirectory& d, dwg::DrawingInfo& i) {
         // The records would take about 1.4e14 bytes, far more than 32 bits can hold, and the
         // check must still refuse them.
         i.entryCounts[6] = 0x7FFFFFFF;
         d.recordSize[dwg::tableIndex(Table::Ucs)] = 0xFFFF;
       },
       0x3EF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dwg::InputDirectory dir{};
    dwg::DrawingInfo info{};
    // A consistent directory for a file of 10000 bytes. The blocks end exactly at 5000 + 5000, so
    // one more byte is too many, and all counts are zero, so no table takes up room until a case
    // gives it records.
    dir.entitiesStart = 1743;
    dir.entitiesEnd = 3000;
    dir.blocksStart = 5000;
    dir.blocksSize = 5000;
    dir.extraStart = 10000;
    for (int i = 0; i < dwg::kTableCount; ++i) {
      dir.tableStart[i] = 2000;
      dir.recordSize[i] = 40;
    }
    // The damage goes in after the defaults, so a case differs from the consistent directory only
    // in the values it sets.
    c.damage(dir, info);
    dwg::DirectoryFault fault{};
    bool ok = dwg::checkDirectoryBounds(dir, info, size, fault);
    EXPECT_EQ(ok, c.offset < 0);
    if (!ok) {
      EXPECT_EQ(fault.offset, c.offset) << fault.what;
    }
  }
}

TEST(Directory, EverySampleDirectoryIsAccepted) {
  TALVIREN_REQUIRE_SAMPLES();
  for (const std::string& v : samples::versions()) {
    for (const char* kind : {"-plain.dwg", "-quirks.dwg", "-quirks.expected.dwg"}) {
      std::string name = v + kind;
      SCOPED_TRACE(name);
      auto bytes = samples::bytes(name);
      // This also guarantees the six bytes taken below for the version text.
      ASSERT_GE(bytes.size(), dwg::kPrefixWindow);
      std::string text(bytes.begin(), bytes.begin() + 6);
      int16_t version = dwg::lookupVersion(text.c_str());
      ASSERT_GE(version, 0);
      Decoded d = decode(bytes, version);
      ASSERT_TRUE(d.ok);
      dwg::DirectoryFault fault{};
      EXPECT_TRUE(dwg::checkDirectoryBounds(d.dir, d.info, static_cast<int64_t>(bytes.size()), fault)) << fault.what;
      EXPECT_GE(d.dir.headerLevel, version == dwg::AC1006 ? 160 : 80);
    }
  }
}

}  // namespace
