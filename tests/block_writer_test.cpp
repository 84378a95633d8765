// The block-definition writer on real output files: each definition's offset lands
// in its BLOCK record (sealed in "AC1009"), the output position is kept, indices
// of records never written are refused, and an empty section.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "format/table_layouts.h"
#include "format/versions.h"
#include "frame/parts.h"
#include "frame_fixture.h"
#include "full_device.h"
#include "io/crc.h"
#include "platform/dos.h"
#include "writer/writer_frame.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct BlockSpec {
  const char* name;
  bool erased;
  std::size_t entityBytes;  // bytes standing in for the definition's entities
};

class BlockWriter : public testing::TestWithParam<int16_t> {
 protected:
  // An output with a zero header image, an empty entities section and the BLOCK table.
  dwg::DrawingHandle startOutput(int16_t version, const std::vector<BlockSpec>& blocks) {
    path = dir.file("OUT.DWG");
    dwg::DrawingHandle h = dwg::createDrawing(path.c_str(), version, 0);
    if (h == 0) return 0;
    dwg::DrawingRecord& d = *dwg::drawingRecord(h);
    Bytes image(static_cast<std::size_t>(dwg::kVersions[version].headerLength), 0);
    EXPECT_TRUE(dwg::outputWrite(d, image.data(), image.size()));
    EXPECT_EQ(dwg::beginEntities(h), 1);
    EXPECT_EQ(dwg::beginBlocks(h), 1);
    for (const BlockSpec& b : blocks) {
      dwg::BlockEntry& e = run.tableEntry->block;
      e = {};
      e.flag = 0x40;
      std::snprintf(e.name, sizeof e.name, "%s", b.name);
      e.erased = b.erased ? 1 : 0;
      e.refIndex = 7;
      EXPECT_EQ(dwg::writeBlock(h), 1);
    }
    return h;
  }
  Bytes fileNow(dwg::DrawingHandle h) {
    EXPECT_TRUE(dwg::outputFlush(*dwg::drawingRecord(h)));
    EXPECT_EQ(platform::settleStream(dwg::drawingRecord(h)->out.file), 0);
    return frame::readFile(path);
  }
  frame::LibraryRun run;
  frame::TempDir dir;
  std::string path;
};

TEST_P(BlockWriter, DefinitionOffsetsLandInTheirRecords) {
  const int16_t version = GetParam();
  const std::vector<BlockSpec> blocks = {{"FIRST", false, 40},
                                         {"SECOND", false, 0},
                                         {"*U2", false, 17},
                                         {"GONE", true, 30},
                                         {"LAST", false, 8}};
  dwg::DrawingHandle h = startOutput(version, blocks);
  ASSERT_NE(h, 0);
  dwg::DrawingRecord& d = *dwg::drawingRecord(h);
  const int32_t tableStart = d.out.tableStart[dwg::tableIndex(dwg::Table::Block)];
  const std::size_t recordSize = dwg::recordSizeOf(version, dwg::Table::Block);
  Bytes written = fileNow(h);

  ASSERT_EQ(dwg::beginBlockDefinitions(h), 1);
  const int32_t sectionStart = dwg::outputTell(d);
  std::vector<uint32_t> offsets;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    int32_t before = dwg::outputTell(d);
    offsets.push_back(static_cast<uint32_t>(before - sectionStart));
    EXPECT_EQ(dwg::beginBlockDefinition(h, static_cast<int32_t>(i)), 1);
    EXPECT_EQ(dwg::outputTell(d), before) << "the definition starts where the output stood";
    Bytes entities(blocks[i].entityBytes, static_cast<uint8_t>(0x10 + i));
    ASSERT_TRUE(dwg::outputWrite(d, entities.data(), entities.size()));
  }
  Bytes out = fileNow(h);

  const std::size_t at = version == dwg::AC1009 ? 35 : 33;  // where the record keeps the offset
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    SCOPED_TRACE(blocks[i].name);
    std::size_t record = static_cast<std::size_t>(tableStart) + i * recordSize;
    uint32_t expected = offsets[i] | (version == dwg::AC1009 ? 0x40000000u : 0u);
    EXPECT_EQ(frame::getLong(out, record + at), expected);
    // Every other byte of the record stays as writeBlock wrote it (but the CRC).
    std::size_t end = record + recordSize - (version == dwg::AC1009 ? 2 : 0);
    for (std::size_t b = record; b < end; ++b) {
      if (b >= record + at && b < record + at + 4) continue;
      EXPECT_EQ(out[b], written[b]) << "record byte " << b - record;
    }
    if (version == dwg::AC1009) {
      EXPECT_EQ(dwg::crc16(0, &out[record], recordSize - 2) ^ dwg::kSealBlock,
                frame::getWord(out, record + 43));
      EXPECT_EQ(frame::getLong(out, record + 39), blocks[i].erased ? 0u : 0xFFFFFFFFu);
    }
  }
  EXPECT_EQ(offsets[0], 0u);
  EXPECT_EQ(dwg::finishDrawing(h), 1);
}

TEST_P(BlockWriter, IndexWithoutRecordIsRefused) {
  const int16_t version = GetParam();
  dwg::DrawingHandle h = startOutput(version, {{"ONLY", false, 0}, {"TWO", false, 0}});
  ASSERT_NE(h, 0);
  dwg::DrawingRecord& d = *dwg::drawingRecord(h);
  ASSERT_EQ(dwg::beginBlockDefinitions(h), 1);
  Bytes before = fileNow(h);
  int32_t position = dwg::outputTell(d);
  for (int32_t index : {2, -1, 1000000}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(dwg::beginBlockDefinition(h, index), 0);
    EXPECT_EQ(fileNow(h), before);
    EXPECT_EQ(dwg::outputTell(d), position);
  }
  EXPECT_EQ(dwg::finishDrawing(h), 1);
}

TEST_P(BlockWriter, DrawingWithoutBlockEntries) {
  const int16_t version = GetParam();
  dwg::DrawingHandle h = startOutput(version, {});
  ASSERT_NE(h, 0);
  ASSERT_EQ(dwg::beginBlockDefinitions(h), 1);
  int32_t sectionStart = dwg::outputTell(*dwg::drawingRecord(h));
  ASSERT_EQ(dwg::finishDrawing(h), 1);
  Bytes out = frame::readFile(path);
  EXPECT_EQ(frame::getLong(out, 0x1C), static_cast<uint32_t>(sectionStart));
  EXPECT_EQ(frame::getLong(out, 0x20), 0x40000000u) << "an empty section";
  if (version == dwg::AC1009) {
    const uint8_t start[16] = {0x72, 0x2B, 0x7D, 0xEC, 0x3E, 0x8C, 0x88, 0x6C,
                               0x7A, 0x72, 0x0A, 0xFD, 0xC8, 0x6C, 0x84, 0x26};
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(out[static_cast<std::size_t>(sectionStart - 16 + i)], start[i]);
      EXPECT_EQ(out[static_cast<std::size_t>(sectionStart + i)], start[i] ^ 0xFF);
    }
  } else {
    EXPECT_EQ(static_cast<std::size_t>(sectionStart), out.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, BlockWriter,
                         testing::Values(dwg::AC1002, dwg::AC1003, dwg::AC1004, dwg::AC1006,
                                         dwg::AC1009));

}  // namespace

// A device that refuses every byte, with a stream buffer smaller than any record:
// each operation reports the refusal.
TEST(BlockWriterOnFullDevice, FailuresAreReported) {
  if (!full_device::available()) GTEST_SKIP() << full_device::kMissing;
  for (int16_t version : {dwg::AC1004, dwg::AC1009}) {
    SCOPED_TRACE(version);
    frame::LibraryRun run(4, 4096, 1, 16);
    ASSERT_TRUE(run.ok);
    dwg::DrawingHandle h = dwg::createDrawing(full_device::kPath, version, 0);
    ASSERT_NE(h, 0);
    EXPECT_EQ(dwg::beginBlockDefinitions(h), version == dwg::AC1009 ? 0 : 1);
    run.infoTable[h]->writtenCounts[0] = 1;  // as if BLOCK record 0 had been written
    EXPECT_EQ(dwg::beginBlockDefinition(h, 0), 0);
    EXPECT_EQ(dwg::writePlaceholderBlock(h, 0), 0);
    EXPECT_EQ(dwg::finishDrawing(h), 0);
    full_device::discardOutput(h);
  }
}
