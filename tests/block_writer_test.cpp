// The block-definition writer on real output files: each definition's offset lands
// in its BLOCK record (sealed in "AC1009") by the end of the drawing, also for more
// definitions than one rewrite takes, the output position is kept, indices of
// records never written are refused, and an empty section.
#include <gtest/gtest.h>

#include <algorithm>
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
  // The BLOCK table written and the block-definitions section begun: the output,
  // where its table stands and the file as it was before the section.
  struct Started {
    dwg::DrawingHandle h = 0;
    dwg::DrawingRecord* d = nullptr;
    std::size_t tableStart = 0;
    std::size_t recordSize = 0;
    Bytes written;
    int32_t sectionStart = 0;
  };
  Started startDefinitions(int16_t version, const std::vector<BlockSpec>& blocks) {
    Started s;
    s.h = startOutput(version, blocks);
    if (s.h == 0) return s;
    s.d = dwg::drawingRecord(s.h);
    s.tableStart =
        static_cast<std::size_t>(s.d->out.tableStart[dwg::tableIndex(dwg::Table::Block)]);
    s.recordSize = dwg::recordSizeOf(version, dwg::Table::Block);
    s.written = fileNow(s.h);
    EXPECT_EQ(dwg::beginBlockDefinitions(s.h), 1);
    s.sectionStart = dwg::outputTell(*s.d);
    return s;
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

// BLOCK record i of `out` holds `offset` (with the version's flag) where the record
// keeps it; every other byte but the CRC is as `written` held it, and ("AC1009")
// the record is sealed.
void expectOffsetInRecord(int16_t version, const Bytes& out, const Bytes& written,
                          std::size_t record, std::size_t recordSize, uint32_t offset) {
  const std::size_t at = version == dwg::AC1009 ? 35 : 33;  // where the record keeps the offset
  EXPECT_EQ(frame::getLong(out, record + at), offset | (version == dwg::AC1009 ? 0x40000000u : 0u));
  std::size_t end = record + recordSize - (version == dwg::AC1009 ? 2 : 0);
  for (std::size_t b = record; b < end; ++b) {
    if (b >= record + at && b < record + at + 4) continue;
    EXPECT_EQ(out[b], written[b]) << "record byte " << b - record;
  }
  if (version == dwg::AC1009) {
    EXPECT_EQ(dwg::crc16(0, &out[record], recordSize - 2) ^ dwg::kSealBlock,
              frame::getWord(out, record + 43));
  }
}

TEST_P(BlockWriter, DefinitionOffsetsLandInTheirRecords) {
  const int16_t version = GetParam();
  const std::vector<BlockSpec> blocks = {{"FIRST", false, 40},
                                         {"SECOND", false, 0},
                                         {"*U2", false, 17},
                                         {"GONE", true, 30},
                                         {"LAST", false, 8}};
  Started s = startDefinitions(version, blocks);
  ASSERT_NE(s.h, 0);
  std::vector<uint32_t> offsets;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    int32_t before = dwg::outputTell(*s.d);
    offsets.push_back(static_cast<uint32_t>(before - s.sectionStart));
    EXPECT_EQ(dwg::beginBlockDefinition(s.h, static_cast<int32_t>(i)), 1);
    EXPECT_EQ(dwg::outputTell(*s.d), before) << "the definition starts where the output stood";
    Bytes entities(blocks[i].entityBytes, static_cast<uint8_t>(0x10 + i));
    ASSERT_TRUE(dwg::outputWrite(*s.d, entities.data(), entities.size()));
  }
  // The offsets are queued and land in their records when the drawing is finished.
  ASSERT_EQ(dwg::finishDrawing(s.h), 1);
  Bytes out = frame::readFile(path);

  for (std::size_t i = 0; i < blocks.size(); ++i) {
    SCOPED_TRACE(blocks[i].name);
    std::size_t record = s.tableStart + i * s.recordSize;
    expectOffsetInRecord(version, out, s.written, record, s.recordSize, offsets[i]);
    if (version == dwg::AC1009) {
      EXPECT_EQ(frame::getLong(out, record + 39), blocks[i].erased ? 0u : 0xFFFFFFFFu);
    }
  }
  EXPECT_EQ(offsets[0], 0u);
}

// More definitions than one rewrite takes, begun in order but for a few begun
// again later and one index left out: every record gets the offset of the last
// definition begun for it, its other bytes stay, and it is sealed.
TEST_P(BlockWriter, ManyDefinitionsEachLastOffsetLands) {
  const int16_t version = GetParam();
  constexpr std::size_t kBlocks = 2600;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < kBlocks; ++i) names.push_back("B" + std::to_string(i));
  std::vector<BlockSpec> blocks;
  for (const std::string& name : names) blocks.push_back({name.c_str(), false, 0});
  Started s = startDefinitions(version, blocks);
  ASSERT_NE(s.h, 0);
  constexpr std::size_t kLeftOut = 1500;
  std::vector<int32_t> order;
  for (std::size_t i = 0; i < kBlocks; ++i)
    if (i != kLeftOut) order.push_back(static_cast<int32_t>(i));
  for (int32_t again : {7, 2599, 1024, 0}) order.push_back(again);
  std::vector<int64_t> offsets(kBlocks, -1);
  for (std::size_t k = 0; k < order.size(); ++k) {
    const int32_t i = order[k];
    offsets[static_cast<std::size_t>(i)] = dwg::outputTell(*s.d) - s.sectionStart;
    ASSERT_EQ(dwg::beginBlockDefinition(s.h, i), 1) << i;
    Bytes entities(1 + k % 23, static_cast<uint8_t>(k));
    ASSERT_TRUE(dwg::outputWrite(*s.d, entities.data(), entities.size()));
  }
  ASSERT_EQ(dwg::finishDrawing(s.h), 1);
  Bytes out = frame::readFile(path);

  for (std::size_t i = 0; i < kBlocks; ++i) {
    SCOPED_TRACE(i);
    const std::size_t record = s.tableStart + i * s.recordSize;
    const auto at = [&](const Bytes& b) { return b.begin() + static_cast<std::ptrdiff_t>(record); };
    if (offsets[i] < 0) {
      EXPECT_TRUE(
          std::equal(at(out), at(out) + static_cast<std::ptrdiff_t>(s.recordSize), at(s.written)))
          << "a record without a definition stays as written";
      continue;
    }
    expectOffsetInRecord(version, out, s.written, record, s.recordSize,
                         static_cast<uint32_t>(offsets[i]));
    if (testing::Test::HasFailure()) break;
  }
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
    // A definition's offset is queued: refused at once where the output has already
    // refused bytes, else when its record is rewritten as the drawing is finished.
    EXPECT_EQ(dwg::beginBlockDefinition(h, 0), version == dwg::AC1009 ? 0 : 1);
    EXPECT_EQ(dwg::writePlaceholderBlock(h, 0), 0);
    EXPECT_EQ(dwg::finishDrawing(h), 0);
    full_device::discardOutput(h);
  }
}
