// The VX reader on drawings laid out byte by byte: the chain walk of rewindVxs,
// the ordinals of readVx and readVxAt, and the VIEWPORT's lookup of its entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blocks/vx_record.h"
#include "frame/library_state.h"
#include "frame/parts.h"
#include "frame_fixture.h"

namespace {

// Writes small drawings to a temporary folder, opens them through the library and compares the
// ordinals reported for their VX records. A list of Rec becomes the table of one drawing, the
// place in the list being the record's index. rewindVxs walks the chain and must run before
// ordinals are read; readVx and readVxAt then leave their result in the entityData shared with the
// test, while lookupVxLink returns it. An ordinal is the one-based place in the chain, 0 if flag
// bit 0 is clear, or -1 if the bit is set but the walk did not record the entry.
struct Rec {
  uint8_t flag;
  uint32_t address;
  uint16_t next;
  const char* name = "";
};

// An "AC1009" drawing without entities whose VX table holds the records.
std::vector<uint8_t> vxDrawing(uint16_t firstIndex, const std::vector<Rec>& recs,
                               uint16_t recordSize = 43) {
  std::vector<uint8_t> b = frame::minimalDrawing(dwg::AC1009);
  // Taken before the records are appended, so it is the file offset of record 0.
  auto start = static_cast<uint32_t>(b.size());
  for (std::size_t i = 0; i < recs.size(); ++i) {
    dwg::VxRecord r{};
    r.flag = recs[i].flag;
    std::snprintf(r.name, sizeof r.name, "%s", recs[i].name);
    r.refIndex = static_cast<int16_t>(i);
    r.viewportAddress = recs[i].address;
    r.nextIndex = recs[i].next;
    uint8_t record[dwg::kVxRecordSize];
    dwg::encodeVxRecord(r, record);
    b.insert(b.end(), record, record + sizeof record);
    // recordSize must be at least kVxRecordSize: the subtraction is unsigned and would wrap to a
    // huge count. A size of 48 adds 5 bytes.
    b.insert(b.end(), recordSize - sizeof record, 0xA5);  // junk padding of a larger record
  }
  frame::putDescriptor(b, dwg::Table::Vx, recordSize, static_cast<uint32_t>(recs.size()), start);
  frame::putWord(b, dwg::kFirstVxIndexOffset, firstIndex);
  return b;
}

struct ReadCase {
  const char* name;
  uint16_t firstIndex;
  std::vector<Rec> recs;
  std::vector<int16_t> links;  // vxLink of each record read in order after rewindVxs
  uint16_t recordSize = 43;
};

std::vector<ReadCase> readCases() {
  // In the first case the walk goes to record 2, then 1, and stops at next index 0. Record 2
  // therefore gets ordinal 1, record 1 gets 2, and record 0 gets 0 because its flag bit 0 is
  // clear.
  std::vector<ReadCase> cases = {
      {"three records, first 2, record 2 links to 1",
       2,
       {{0, 0xFFFFFFFF, 0}, {1, 0x1000, 0}, {1, 0x2000, 1}},
       {0, 2, 1}},
      {"the same with records of 48 bytes",
       2,
       {{0, 0xFFFFFFFF, 0}, {1, 0x1000, 0}, {1, 0x2000, 1}},
       {0, 2, 1},
       48},
      {"a chain entry with flag bit 0 clear",
       2,
       {{0, 0xFFFFFFFF, 0}, {1, 0x1000, 0}, {0x40, 0x2000, 1}},
       {0, 2, 0}},
      {"an erased record",
       1,
       {{0, 0xFFFFFFFF, 0}, {1, 0x1000, 0}, {0x80, 0xFFFFFFFF, 0}},
       {0, 1, 0}},
      {"a loop 1 -> 2 -> 1", 1, {{0, 0xFFFFFFFF, 0}, {1, 0x1000, 2}, {1, 0x2000, 1}}, {0, 1, 2}},
      {"first index 0: record 0 leads to record 2",
       0,
       {{1, 0xFFFFFFFF, 2}, {1, 0x1000, 0}, {1, 0x2000, 0}},
       {0, -1, 2}},
      {"no chain at all", 0, {{0, 0xFFFFFFFF, 0}, {1, 0x1000, 0}}, {0, -1}},
  };
  ReadCase longChain{"a chain of 20 entries", 1, {{0, 0xFFFFFFFF, 0}}, {0}};
  for (uint16_t i = 1; i <= 20; ++i) {
    longChain.recs.push_back({1, 0x1000u * i, static_cast<uint16_t>(i < 20 ? i + 1 : 0)});
    // The walk records at most 16 entries, so records 17 to 20 read as -1 although they are linked
    // and have flag bit 0 set.
    longChain.links.push_back(static_cast<int16_t>(i <= 16 ? i : -1));
  }
  cases.push_back(longChain);
  return cases;
}

class VxReader : public testing::Test {
 protected:
  // The file name is the same on each call, so a test that opens several drawings closes one
  // before it opens the next.
  dwg::DrawingHandle open(const std::vector<uint8_t>& bytes) {
    return dwg::openDrawing(dir.write("VX.DWG", bytes).c_str());
  }
  frame::LibraryRun run;
  frame::TempDir dir;
};

TEST_F(VxReader, OrdinalsAfterRewind) {
  for (const ReadCase& c : readCases()) {
    SCOPED_TRACE(c.name);
    dwg::DrawingHandle h = open(vxDrawing(c.firstIndex, c.recs, c.recordSize));
    ASSERT_NE(h, 0);
    EXPECT_EQ(dwg::rewindVxs(h), 1);
    for (std::size_t i = 0; i < c.recs.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(dwg::readVx(h), 1);
      const dwg::VxData& vx = run.entityData->vx;
      EXPECT_EQ(vx.vxLink, c.links[i]);
      // The flag is compared as a signed byte: 0x80 of the erased record is expected as -128.
      EXPECT_EQ(vx.flag, static_cast<int8_t>(c.recs[i].flag));
      EXPECT_EQ(vx.erased, (c.recs[i].flag & 0x80) ? 1 : 0);
      EXPECT_EQ(vx.refIndex, static_cast<int16_t>(i));
    }
    dwg::closeDrawing(h);
  }
}

TEST_F(VxReader, ReadAtIndex) {
  // Record 0 lies in the chain here, yet reads with ordinal 0 when read at index 0.
  dwg::DrawingHandle h = open(
      vxDrawing(0, {{1, 0xFFFFFFFF, 2, "ZERO"}, {1, 0x1000, 0, "ONE"}, {1, 0x2000, 0, "TWO"}}));
  ASSERT_NE(h, 0);
  ASSERT_EQ(dwg::rewindVxs(h), 1);
  struct Step {
    int16_t index;
    int16_t result;
    int16_t link;
    const char* name;
  } const steps[] = {{2, 1, 2, "TWO"}, {0, 1, 0, "ZERO"}, {1, 1, -1, "ONE"},
                     {2, 1, 2, "TWO"}, {3, 0, 2, "TWO"},  {-1, 0, 2, "TWO"}};
  // Indexes 3 and -1 lie outside the three records: the call returns 0 and the data of the last
  // good read, ordinal 2 and "TWO", stays in place. Record 1 gives -1 because the chain runs 0, 2
  // and passes it by.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.index);
    EXPECT_EQ(dwg::readVxAt(h, s.index), s.result);
    EXPECT_EQ(run.entityData->vx.vxLink, s.link);
    EXPECT_STREQ(run.entityData->vx.name, s.name);
  }
}

TEST_F(VxReader, ViewportLookupRestoresThePosition) {
  dwg::DrawingHandle h =
      open(vxDrawing(2, {{0, 0xFFFFFFFF, 0}, {1, 0x1000, 0}, {1, 0x2000, 1}, {0, 0x3000, 0}}));
  ASSERT_NE(h, 0);
  dwg::DrawingRecord& d = *dwg::drawingRecord(h);
  ASSERT_EQ(dwg::rewindVxs(h), 1);
  struct Case {
    int32_t address;
    int16_t link;
  } const cases[] = {{0x2000, 1}, {0x1000, 2}, {0x3000, 0}, {0x4000, -1}, {-1, -1}};
  // Address -1 has the same bits as the 0xFFFFFFFF of record 0. A match there would give 0, as
  // that record's flag is clear, so the expected -1 shows that record 0 is not taken for it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    dwg::pagedSeek(d.input, 0x700, 0);
    EXPECT_EQ(dwg::format::lookupVxLink(d, c.address), c.link);
    EXPECT_EQ(dwg::pagedTell(d.input), 0x700);
  }
  // The entries searched are those of the count's low 16 bits, as readVxAt sees them.
  int32_t& count = run.infoTable[h]->entryCounts[5];
  // The low 16 bits of 0x10002 are 2, so records 0 and 1 are searched: 0x1000 in record 1 is
  // found, 0x2000 in record 2 is not. In 0x7FFF8000 they are 0x8000, negative as a signed word,
  // and nothing is searched.
  count = 0x10002;
  EXPECT_EQ(dwg::format::lookupVxLink(d, 0x1000), 2);
  EXPECT_EQ(dwg::format::lookupVxLink(d, 0x2000), -1);
  count = 0x7FFF8000;
  EXPECT_EQ(dwg::format::lookupVxLink(d, 0x1000), -1);
}

// A VX table of 32767 entries of size 0 (allowed by the directory check, all at
// one address): the lookups of many VIEWPORTs end as damage instead of reading the
// table from its start for every one of them.
TEST_F(VxReader, LookupsHaveABudget) {
  std::vector<uint8_t> file = vxDrawing(0, {{0, 0xFFFFFFFF, 0}});
  // The start is the single record that vxDrawing appended, 43 bytes before the end. With size 0
  // each index leads to that same place.
  frame::putDescriptor(file, dwg::Table::Vx, 0, 32767, static_cast<uint32_t>(file.size() - 43));
  dwg::DrawingHandle h = open(file);
  ASSERT_NE(h, 0);
  dwg::DrawingRecord& d = *dwg::drawingRecord(h);
  int lookups = 0;
  // No entry has address 0x1000, so each lookup goes through the table without a match until the
  // budget is spent. The limit of 1000 ends the loop if damage is never reported.
  while (!dwg::drawingDamaged() && lookups < 1000) {
    EXPECT_EQ(dwg::format::lookupVxLink(d, 0x1000), -1);
    ++lookups;
  }
  EXPECT_TRUE(dwg::drawingDamaged());
  EXPECT_NE(std::string(dwg::damageReason()).find("VX table"), std::string::npos)
      << dwg::damageReason();
  EXPECT_GT(lookups, 16) << "a real drawing's lookups stay far below the budget";
  EXPECT_LT(lookups, 64);
  EXPECT_EQ(dwg::format::lookupVxLink(d, 0x1000), -1);
}

TEST_F(VxReader, DrawingWithoutVxRecords) {
  dwg::DrawingHandle h = open(vxDrawing(3, {}));
  ASSERT_NE(h, 0);
  dwg::DrawingRecord& d = *dwg::drawingRecord(h);
  dwg::pagedSeek(d.input, 0x700, 0);
  // First index 3 points into an empty table. The rewind still succeeds, and it must not move the
  // file position.
  EXPECT_EQ(dwg::rewindVxs(h), 1);
  EXPECT_EQ(dwg::pagedTell(d.input), 0x700);  // nothing changes
  EXPECT_EQ(dwg::readVxAt(h, 0), 0);
  EXPECT_EQ(dwg::format::lookupVxLink(d, 0x1000), -1);
}

}  // namespace
