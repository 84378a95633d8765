// The VX writer and the chain fix-up of finishDrawing on real output files: each
// record takes the output address of its VIEWPORT, the ordinals become chain
// links and the first VX index lands in the header.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "blocks/vx_record.h"
#include "format/versions.h"
#include "frame/parts.h"
#include "frame_fixture.h"
#include "full_device.h"
#include "io/crc.h"
#include "writer/writer_frame.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One VX record as handed to the writer. Bit 0 of the flag survives only with a nonzero ordinal,
// and an erased entry comes out with flag 0x80.
struct Entry {
  int16_t flag;
  // Place in the chain counted from 1, not a record index; 0 means no place and -1 one too far
  // along to be linked.
  int16_t vxLink;
  uint8_t erased = 0;
};
// The same record as decoded from the finished file.
struct Written {
  uint8_t flag;
  // 0xFFFFFFFF where the record got no VIEWPORT, as record 0 does in every case.
  uint32_t address;
  // Index of the record with the next higher ordinal; 0 ends the chain.
  uint16_t next;
};
struct WriteCase {
  const char* name;
  std::vector<int32_t> viewports;  // output addresses of the VIEWPORTs written
  std::vector<Entry> entries;
  std::vector<Written> records;
  uint16_t firstIndex;
};

// In the first case record 1 takes 0x5000 and record 2 takes 0x6000. Ordinal 1 belongs to record
// 2, so the header gets 2, record 2 links to record 1 (ordinal 2), and record 1 ends the chain
// with 0. Without an ordinal 1 nothing is linked, even where ordinals 2 and 3 are both present.
const WriteCase kCases[] = {
    {"copy of the three-record chain",
     {0x5000, 0x6000},
     {{0, 0}, {1, 2}, {1, 1}},
     {{0, 0xFFFFFFFF, 0}, {1, 0x5000, 0}, {1, 0x6000, 1}},
     2},
    {"flag bit 0 set but no ordinal: written clear",
     {0x5000, 0x6000},
     {{0x41, 0}, {0x41, 0}, {1, 1}},
     {{0x40, 0xFFFFFFFF, 0}, {0x40, 0x5000, 0}, {1, 0x6000, 0}},
     2},
    {"an erased record uses no VIEWPORT",
     {0x5000, 0x6000},
     {{0, 0}, {1, 0, 1}, {1, 1}},
     {{0, 0xFFFFFFFF, 0}, {0x80, 0xFFFFFFFF, 0}, {1, 0x5000, 0}},
     2},
    {"more records than VIEWPORTs",
     {0x5000},
     {{0, 0}, {1, 1}, {1, 2}},
     {{0, 0xFFFFFFFF, 0}, {1, 0x5000, 2}, {1, 0xFFFFFFFF, 0}},
     1},
    {"an entry beyond the first 16 of the chain (ordinal -1)",
     {0x5000, 0x6000},
     {{0, 0}, {1, -1}, {1, 1}},
     {{0, 0xFFFFFFFF, 0}, {1, 0x5000, 0}, {1, 0x6000, 0}},
     2},
    {"no ordinal 1",
     {0x5000, 0x6000},
     {{0, 0}, {1, 2}, {1, 3}},
     {{0, 0xFFFFFFFF, 0}, {1, 0x5000, 0}, {1, 0x6000, 0}},
     0},
    {"no VX records", {0x5000}, {}, {}, 0},
};

class VxWriter : public testing::Test {
 protected:
  dwg::DrawingHandle startOutput(int16_t version) {
    path = dir.file("OUT.DWG");
    dwg::DrawingHandle h = dwg::createDrawing(path.c_str(), version, 0);
    if (h == 0) return 0;
    dwg::DrawingRecord& d = *dwg::drawingRecord(h);
    Bytes image(static_cast<std::size_t>(dwg::kVersions[version].headerLength), 0);
    // A nonzero filler, so that an expected first index of 0 proves the field was written and not
    // merely left from the zeroed header.
    if (version == dwg::AC1009) frame::putWord(image, dwg::kFirstVxIndexOffset, 0xBEEF);
    EXPECT_TRUE(dwg::outputWrite(d, image.data(), image.size()));
    EXPECT_EQ(dwg::beginEntities(h), 1);
    return h;
  }
  // Sets the VIEWPORT positions directly in the drawing's state, so no VIEWPORT entity has to be
  // written first.
  void setViewports(dwg::DrawingHandle h, const std::vector<int32_t>& positions) {
    dwg::VxState& s = dwg::drawingRecord(h)->vx;
    s.viewportCount = static_cast<int16_t>(positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i) s.viewportPositions[i] = positions[i];
  }
  void writeEntry(dwg::DrawingHandle h, const Entry& e, int i) {
    dwg::VxData& vx = run.entityData->vx;
    vx.flag = e.flag;
    vx.vxLink = e.vxLink;
    vx.erased = e.erased;
    // Number and name differ for each record, so one written at the wrong place or twice shows up.
    vx.refIndex = static_cast<uint16_t>(100 + i);
    std::snprintf(vx.name, sizeof vx.name, "VX%d", i);
    EXPECT_EQ(dwg::writeVx(h), 1);
  }
  frame::LibraryRun run;
  frame::TempDir dir;
  std::string path;
};

TEST_F(VxWriter, RecordsAndChainFixUp) {
  for (const WriteCase& c : kCases) {
    SCOPED_TRACE(c.name);
    dwg::DrawingHandle h = startOutput(dwg::AC1009);
    ASSERT_NE(h, 0);
    setViewports(h, c.viewports);
    ASSERT_EQ(dwg::beginVxs(h), 1);
    // Taken once beginVxs has set the table's start and before finishDrawing ends the drawing.
    const auto start = static_cast<std::size_t>(
        dwg::drawingRecord(h)->out.tableStart[dwg::tableIndex(dwg::Table::Vx)]);
    for (std::size_t i = 0; i < c.entries.size(); ++i)
      writeEntry(h, c.entries[i], static_cast<int>(i));
    // Erased entries count too: the case with one still expects 3.
    EXPECT_EQ(run.infoTable[h]->writtenCounts[9], static_cast<int32_t>(c.entries.size()));
    ASSERT_EQ(dwg::finishDrawing(h), 1);

    Bytes out = frame::readFile(path);
    EXPECT_EQ(frame::getWord(out, dwg::kFirstVxIndexOffset), c.firstIndex);
    for (std::size_t i = 0; i < c.records.size(); ++i) {
      SCOPED_TRACE(i);
      const uint8_t* r = &out.at(start + i * dwg::kVxRecordSize);
      dwg::VxRecord got = dwg::decodeVxRecord(r, dwg::kVxRecordSize);
      EXPECT_EQ(got.flag, c.records[i].flag);
      EXPECT_EQ(got.viewportAddress, c.records[i].address);
      EXPECT_EQ(got.nextIndex, c.records[i].next);
      EXPECT_EQ(got.refIndex, static_cast<int16_t>(100 + i));
      EXPECT_EQ(std::string(got.name), "VX" + std::to_string(i));
      // The CRC covers all but the record's last two bytes, the chain link included, so it must
      // match the link as fixed up, not as first written.
      EXPECT_EQ(dwg::crc16(0, r, dwg::kVxRecordSize - 2) ^ dwg::kSealVx,
                frame::getWord(out, start + i * dwg::kVxRecordSize + dwg::kVxCrcOffset));
    }
  }
}

// Both calls report success yet leave position and count alone, so a caller needs no version check
// of its own.
TEST_F(VxWriter, OlderOutputsWriteNoVxTable) {
  dwg::DrawingHandle h = startOutput(dwg::AC1006);
  ASSERT_NE(h, 0);
  dwg::DrawingRecord& d = *dwg::drawingRecord(h);
  int32_t end = dwg::outputTell(d);
  EXPECT_EQ(dwg::beginVxs(h), 1);
  writeEntry(h, {1, 1}, 0);
  writeEntry(h, {1, 2}, 1);
  EXPECT_EQ(dwg::outputTell(d), end);
  EXPECT_EQ(run.infoTable[h]->writtenCounts[9], 0);
  EXPECT_EQ(dwg::finishDrawing(h), 1);
}

}  // namespace

// A device that refuses every byte, with a stream buffer smaller than a record.
TEST(VxWriterOnFullDevice, FailuresAreReported) {
  if (!full_device::available()) GTEST_SKIP() << full_device::kMissing;
  frame::LibraryRun run(4, 4096, 1, 16);
  ASSERT_TRUE(run.ok);
  dwg::DrawingHandle h = dwg::createDrawing(full_device::kPath, dwg::AC1009, 0);
  ASSERT_NE(h, 0);
  EXPECT_EQ(dwg::beginVxs(h), 0);
  run.entityData->vx = {};
  EXPECT_EQ(dwg::writeVx(h), 0);
  // A record that failed to go out is not counted.
  EXPECT_EQ(run.infoTable[h]->writtenCounts[9], 0);
  // Called directly, so its own failure is seen apart from the result of finishDrawing.
  EXPECT_FALSE(dwg::format::finishVxChain(*dwg::drawingRecord(h)));
  EXPECT_EQ(dwg::finishDrawing(h), 0);
  full_device::discardOutput(h);
}
