// Table entries of every table and version written into a real output drawing
// through the begin and write operations, then read back through openDrawing and
// the table readers: the records, descriptors, sentinels and CRCs in the file,
// every field of every entry, erased entries, and the writes a version lacks or a
// full device refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "format/sentinels.h"
#include "frame/library_state.h"
#include "frame_fixture.h"
#include "table_test_util.h"
#include "writer/writer_frame.h"

namespace {

using dwg::DrawingHandle;
using dwg::Table;
using tabletest::Bytes;

using Op = int16_t (*)(DrawingHandle);
using BeginOp = int16_t (*)(DrawingHandle, int32_t);
using AtOp = int16_t (*)(DrawingHandle, int16_t);

struct TableOps {
  BeginOp begin;  // BLOCK: beginBlocks, called without the value
  Op write;
  Op rewind;
  Op read;
  AtOp readAt;
};

int16_t beginBlocksWithValue(DrawingHandle h, int32_t) { return dwg::beginBlocks(h); }

const TableOps kOps[dwg::kEntryTableCount] = {
    {beginBlocksWithValue, dwg::writeBlock, dwg::rewindBlocks, dwg::readBlock, dwg::readBlockAt},
    {dwg::beginLayers, dwg::writeLayer, dwg::rewindLayers, dwg::readLayer, dwg::readLayerAt},
    {dwg::beginStyles, dwg::writeStyle, dwg::rewindStyles, dwg::readStyle, dwg::readStyleAt},
    {dwg::beginLtypes, dwg::writeLtype, dwg::rewindLtypes, dwg::readLtype, dwg::readLtypeAt},
    {dwg::beginViews, dwg::writeView, dwg::rewindViews, dwg::readView, dwg::readViewAt},
    {dwg::beginUcss, dwg::writeUcs, dwg::rewindUcss, dwg::readUcs, dwg::readUcsAt},
    {dwg::beginVports, dwg::writeVport, dwg::rewindVports, dwg::readVport, dwg::readVportAt},
    {dwg::beginAppids, dwg::writeAppid, dwg::rewindAppids, dwg::readAppid, dwg::readAppidAt},
    {dwg::beginDimstyles, dwg::writeDimstyle, dwg::rewindDimstyles, dwg::readDimstyle, dwg::readDimstyleAt},
};

constexpr int kEntriesPerTable = 3;  // live, erased, live; APPID gets none

int entriesOf(Table t) { return t == Table::Appid ? 0 : kEntriesPerTable; }

template <class E>
void markErased(E& e) {
  e.erased = 1;
}
void markErased(dwg::TableEntry& e, Table t) {
  switch (t) {
    case Table::Block: markErased(e.block); break;
    case Table::Layer: markErased(e.layer); break;
    case Table::Style: markErased(e.style); break;
    case Table::Ltype: markErased(e.ltype); break;
    case Table::View: e.view.erased = 1; e.view.flag = 0x80; break;  // as the VIEW reader holds it
    case Table::Ucs: markErased(e.ucs); break;
    case Table::Vport: markErased(e.vport); break;
    case Table::Appid: markErased(e.appid); break;
    case Table::Dimstyle: markErased(e.dimstyle); break;
    case Table::Vx: break;
  }
}

dwg::TableEntry entryFor(Table t, int i) {
  dwg::TableEntry e{};
  tabletest::setAllFrames(e, static_cast<int16_t>(100 + i));
  tabletest::fillFields(e, t, 3 * i);
  if (i == 1) markErased(e, t);
  return e;
}

// Writes a drawing of the version with the entries above in every table it has,
// leaving the VX table and the block definitions empty.
std::vector<dwg::TableEntry> writeDrawing(const std::string& path, int16_t v, dwg::TableEntry* shared) {
  std::vector<dwg::TableEntry> written;
  dwg::resetDrawingDefaults();
  DrawingHandle h = dwg::createDrawing(path.c_str(), v, 0);
  EXPECT_NE(0, h);
  EXPECT_EQ(1, dwg::writeHeader(h, 1));
  EXPECT_EQ(1, dwg::beginEntities(h));
  dwg::DrawingRecord& d = *dwg::drawingRecord(h);
  for (int ti = 0; ti < dwg::kEntryTableCount; ++ti) {
    auto t = static_cast<Table>(ti);
    if (!dwg::tablePresent(v, t)) continue;
    int32_t before = dwg::outputTell(d);
    EXPECT_EQ(1, kOps[ti].begin(h, 0));
    if (t == Table::Block) {
      EXPECT_EQ(before, d.out.entitiesEnd);
    }
    for (int i = 0; i < entriesOf(t); ++i) {
      *shared = entryFor(t, i);
      written.push_back(*shared);
      EXPECT_EQ(1, kOps[ti].write(h));
    }
  }
  if (v == dwg::AC1009) {
    EXPECT_TRUE(dwg::writeSectionSentinels(d, dwg::Section::Vx));
    d.out.tableStart[dwg::tableIndex(Table::Vx)] = dwg::outputTell(d);
  }
  EXPECT_TRUE(dwg::writeSectionSentinels(d, dwg::Section::BlockDefinitions));
  d.out.blocksStart = dwg::outputTell(d);
  EXPECT_EQ(1, dwg::finishDrawing(h));
  return written;
}

class TableFiles : public testing::TestWithParam<int16_t> {
 protected:
  frame::TempDir dir_;
  frame::LibraryRun run_{4, 256};
};

TEST_P(TableFiles, EntriesOfEveryTableComeBackFieldForField) {
  int16_t v = GetParam();
  ASSERT_TRUE(run_.ok);
  std::string path = dir_.file("t.dwg");
  std::vector<dwg::TableEntry> written = writeDrawing(path, v, run_.tableEntry);
  Bytes file = frame::readFile(path);

  DrawingHandle in = dwg::openDrawing(path.c_str());
  ASSERT_NE(0, in) << dwg::LibraryStatus << " " << dwg::damageReason();
  dwg::DrawingInfo& info = *run_.infoTable[in];
  std::size_t next = 0;
  for (int ti = 0; ti < dwg::kEntryTableCount; ++ti) {
    auto t = static_cast<Table>(ti);
    SCOPED_TRACE(dwg::tableFacts(t).name);
    if (!dwg::tablePresent(v, t)) {
      EXPECT_EQ(0, info.entryCounts[dwg::entryCountSlot(t)]);
      continue;
    }
    tabletest::Descriptor desc = tabletest::readDescriptor(file, t, v);
    EXPECT_EQ(dwg::recordSizeOf(v, t), desc.recordSize);
    ASSERT_EQ(static_cast<uint32_t>(entriesOf(t)), desc.count);
    ASSERT_EQ(entriesOf(t), info.entryCounts[dwg::entryCountSlot(t)]);
    if (v == dwg::AC1009) {
      dwg::Sentinel start = dwg::startSentinel(ti + 1);
      EXPECT_EQ(0, std::memcmp(start.data(), file.data() + desc.start - 16, 16)) << "start sentinel";
      dwg::Sentinel end = dwg::endSentinel(ti + 1);
      std::size_t after = static_cast<std::size_t>(desc.start) + desc.count * desc.recordSize;
      EXPECT_EQ(0, std::memcmp(end.data(), file.data() + after, 16)) << "end sentinel";
    }
    ASSERT_EQ(1, kOps[ti].rewind(in));
    for (int i = 0; i < entriesOf(t); ++i, ++next) {
      SCOPED_TRACE(i);
      Bytes record = tabletest::recordOf(file, desc, static_cast<std::size_t>(i));
      if (v == dwg::AC1009 && t != Table::Block) {
        uint16_t crc = dwg::crc16(0, record.data(), record.size() - 2) ^ dwg::tableLayout(t).sealWord;
        EXPECT_EQ(crc, record[record.size() - 2] | record[record.size() - 1] << 8) << "CRC";
      }
      ASSERT_EQ(1, kOps[ti].read(in));
      dwg::TableEntry& read = *run_.tableEntry;
      if (i == 1) {
        // Erased: the flag byte alone (VIEW: with bit 0; BLOCK: still without CRC).
        EXPECT_EQ(t == Table::View ? 0x81 : (tabletest::liveFlag(t) | 0x80), record[0]) << "erased flag byte";
        bool crc = v == dwg::AC1009 && t != Table::Block;
        EXPECT_TRUE(std::all_of(record.begin() + 1, record.end() - (crc ? 2 : 0), [](uint8_t b) { return b == 0; }));
        if (t == Table::Block) {
          EXPECT_EQ(1, read.block.erased);
        }
        continue;
      }
      tabletest::expectSameFields(t, v, written[next], read);
    }
  }
  EXPECT_FALSE(dwg::drawingDamaged()) << dwg::damageReason();
}

// A table the version lacks: UCS and VPORT records of size 0 are counted but not
// written; APPID and DIMSTYLE operations do nothing before "AC1009".
TEST_F(TableFiles, TablesTheVersionLacksWriteNothing) {
  ASSERT_TRUE(run_.ok);
  std::string path = dir_.file("old.dwg");
  DrawingHandle h = dwg::createDrawing(path.c_str(), dwg::AC1004, 0);
  ASSERT_NE(0, h);
  dwg::DrawingRecord& d = *dwg::drawingRecord(h);
  dwg::DrawingInfo& info = *run_.infoTable[h];
  ASSERT_EQ(1, dwg::writeHeader(h, 1));
  int32_t end = dwg::outputTell(d);
  info.writtenCounts[dwg::writtenCountSlot(Table::Ucs)] = 7;
  info.writtenCounts[dwg::writtenCountSlot(Table::Appid)] = 7;
  EXPECT_EQ(1, dwg::beginUcss(h, 0));
  EXPECT_EQ(end, d.out.tableStart[dwg::tableIndex(Table::Ucs)]);
  EXPECT_EQ(0, info.writtenCounts[dwg::writtenCountSlot(Table::Ucs)]);
  EXPECT_EQ(1, dwg::writeUcs(h));
  EXPECT_EQ(1, dwg::writeVport(h));
  EXPECT_EQ(1, info.writtenCounts[dwg::writtenCountSlot(Table::Ucs)]);
  EXPECT_EQ(1, dwg::beginAppids(h, 0));
  EXPECT_EQ(1, dwg::writeAppid(h));
  EXPECT_EQ(1, dwg::beginDimstyles(h, 0));
  EXPECT_EQ(1, dwg::writeDimstyle(h));
  EXPECT_EQ(7, info.writtenCounts[dwg::writtenCountSlot(Table::Appid)]);
  EXPECT_EQ(end, dwg::outputTell(d));
  dwg::finishDrawing(h);
}

// A record the file refuses, or an entry whose text does not fit its field:
// the write returns 0, nothing is added and the entry is not counted.
TEST(TableWrites, RefusedRecordsAreNotCounted) {
  frame::TempDir dir;
  std::FILE* probe = std::fopen("/dev/full", "w+b");
  bool haveFull = probe != nullptr;
  if (probe) std::fclose(probe);
  for (bool full : {false, true}) {
    if (full && !haveFull) continue;
    SCOPED_TRACE(full ? "full device" : "overlong font name");
    frame::LibraryRun run(4, 4096, 1, 16);  // a stream buffer smaller than any record
    ASSERT_TRUE(run.ok);
    std::string path = full ? "/dev/full" : dir.file("s.dwg");
    // "AC1004": finishing a refused output closes and releases it.
    DrawingHandle h = dwg::createDrawing(path.c_str(), dwg::AC1004, 0);
    ASSERT_NE(0, h);
    dwg::DrawingRecord& d = *dwg::drawingRecord(h);
    dwg::DrawingInfo& info = *run.infoTable[h];
    dwg::beginStyles(h, 0);
    info.writtenCounts[dwg::writtenCountSlot(Table::Style)] = 0;
    int32_t end = dwg::outputTell(d);
    *run.tableEntry = entryFor(Table::Style, 0);
    if (!full) std::memset(run.tableEntry->style.fontName, 'F', sizeof run.tableEntry->style.fontName);
    EXPECT_EQ(0, dwg::writeStyle(h));
    EXPECT_EQ(0, info.writtenCounts[dwg::writtenCountSlot(Table::Style)]);
    if (!full) {
      EXPECT_EQ(end, dwg::outputTell(d));
    }
    dwg::finishDrawing(h);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryVersion, TableFiles,
                         testing::Values(dwg::AC1002, dwg::AC1003, dwg::AC1004, dwg::AC1006, dwg::AC1009));

}  // namespace
