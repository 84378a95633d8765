// The table reader operations on real files: a file of table records with a
// directory set up by the test (the drawing is attached to a handle as openDrawing
// leaves it), read through the paged reader with small pages so that records
// straddle page boundaries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "format/table_layouts.h"
#include "frame/library_state.h"
#include "frame_fixture.h"
#include "io/allocation.h"
#include "table_test_util.h"

namespace {

using dwg::DrawingHandle;
using dwg::Table;
using tabletest::Bytes;
using tabletest::Record;

struct TableInFile {
  Table table;
  int32_t start;
  uint16_t recordSize;
  int32_t count;
};

// A record of table t with flag and name only (and the reference word in "AC1009").
Bytes namedRecord(Table t, int16_t version, uint8_t flag, const std::string& name, uint16_t size = 0) {
  Record r(size ? size : dwg::recordSizeOf(version, t));
  r.byte(0, flag).text(1, name);
  if (version == dwg::AC1009) r.word(33, 3);
  return r.bytes;
}

class TableReader : public testing::Test {
 protected:
  // Writes the file and attaches it as an input drawing of the version.
  DrawingHandle attach(const Bytes& file, int16_t version, std::initializer_list<TableInFile> tables) {
    std::string path = dir_.write("in" + std::to_string(++files_) + ".dwg", file);
    dwg::LibraryState& L = dwg::lib();
    if (!L.readBuffer) L.readBuffer = dwg::newBuffer(dwg::kReadBufferSize);
    DrawingHandle h = 1;
    while (L.drawings[h]) ++h;
    dwg::newDrawingRecord(h);
    L.drawingInfo[h] = dwg::newRecord<dwg::DrawingInfo>();
    dwg::DrawingRecord& d = *L.drawings[h];
    d.info = L.drawingInfo[h];
    d.input = dwg::pagedOpen(path.c_str(), "rb");
    d.reader = dwg::dwgReaderOps();
    L.drawingInfo[h]->version = version;
    for (const TableInFile& t : tables) {
      d.dir.tableStart[dwg::tableIndex(t.table)] = t.start;
      d.dir.recordSize[dwg::tableIndex(t.table)] = t.recordSize;
      L.drawingInfo[h]->entryCounts[dwg::entryCountSlot(t.table)] = t.count;
    }
    dwg::clearDamage();
    return h;
  }

  frame::TempDir dir_;
  frame::LibraryRun run_{4, 64};
  int files_ = 0;
};

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST_F(TableReader, ReadsEntriesInFileOrderWhateverElseIsRead) {
  for (int16_t v : {dwg::AC1004, dwg::AC1009}) {
    SCOPED_TRACE(v);
    uint16_t ls = dwg::recordSizeOf(v, Table::Layer), ss = dwg::recordSizeOf(v, Table::Style);
    Bytes file = concat({Bytes(7, 0xAA), namedRecord(Table::Layer, v, 1, "L0"), namedRecord(Table::Layer, v, 2, "L1"),
                         namedRecord(Table::Layer, v, 4, "L2"), namedRecord(Table::Style, v, 0, "S0")});
    DrawingHandle h = attach(file, v, {{Table::Layer, 7, ls, 3}, {Table::Style, 7 + 3 * ls, ss, 1}});
    ASSERT_EQ(1, dwg::rewindLayers(h));
    ASSERT_EQ(1, dwg::rewindStyles(h));
    ASSERT_EQ(1, dwg::readLayer(h));
    EXPECT_STREQ("L0", run_.tableEntry->layer.name);
    EXPECT_EQ(v == dwg::AC1009 ? 3 : -1, run_.tableEntry->layer.refIndex);
    ASSERT_EQ(1, dwg::readStyle(h));  // another table read in between
    EXPECT_STREQ("S0", run_.tableEntry->style.name);
    ASSERT_EQ(1, dwg::readLayer(h));
    EXPECT_STREQ("L1", run_.tableEntry->layer.name);
    ASSERT_EQ(1, dwg::readLayer(h));
    EXPECT_EQ(4, run_.tableEntry->layer.flag);
    EXPECT_STREQ("S0", run_.tableEntry->style.name) << "other layouts stay as they were";
    EXPECT_FALSE(dwg::drawingDamaged());
  }
}

// Only LAYER and BLOCK read at an index; the others only position. The bound is
// the count's low 16 bits taken as a signed number.
TEST_F(TableReader, ReadAtChecksTheIndexAndPositions) {
  int16_t v = dwg::AC1006;
  uint16_t ls = 37, ss = 194;
  Bytes file = concat({namedRecord(Table::Layer, v, 0, "L0"), namedRecord(Table::Layer, v, 0, "L1"),
                       namedRecord(Table::Style, v, 0, "S0"), namedRecord(Table::Style, v, 0, "S1"),
                       namedRecord(Table::Style, v, 0, "S2")});
  DrawingHandle h = attach(file, v, {{Table::Layer, 0, ls, 0x10002}, {Table::Style, 2 * ls, ss, 3}});
  EXPECT_EQ(0, dwg::readLayerAt(h, 2));
  EXPECT_EQ(0, dwg::readLayerAt(h, -1));
  ASSERT_EQ(1, dwg::readLayerAt(h, 1));
  EXPECT_STREQ("L1", run_.tableEntry->layer.name);
  ASSERT_EQ(1, dwg::rewindStyles(h));
  ASSERT_EQ(1, dwg::readStyle(h));
  ASSERT_EQ(1, dwg::readStyleAt(h, 2));
  EXPECT_STREQ("", run_.tableEntry->style.name) << "a positioning reads nothing and holds nothing";
  ASSERT_EQ(1, dwg::readStyle(h));
  EXPECT_STREQ("S2", run_.tableEntry->style.name);
  EXPECT_EQ(0, dwg::readStyleAt(h, 3));

  DrawingHandle big = attach(file, v, {{Table::Layer, 0, ls, 0x8000}});
  EXPECT_EQ(0, dwg::readLayerAt(big, 0)) << "0x8000 is negative as a signed word";
}

// The BLOCK reader returns to its own next record after other reads moved the
// input, keeps 26 bits of the entity offset and decodes erased entries in full.
TEST_F(TableReader, BlockReaderKeepsItsPosition) {
  int16_t v = dwg::AC1009;
  Record b0(45), b1(45);
  b0.byte(0, 0x00).text(1, "DOOR").longWord(35, 0x40000010);
  b1.byte(0, 0x81).text(1, "GONE").longWord(35, 0xFC000020);
  Bytes file = concat({Bytes(100, 0), b0.bytes, b1.bytes});
  DrawingHandle h = attach(file, v, {{Table::Block, 100, 45, 2}});
  dwg::DrawingRecord* d = dwg::drawingRecord(h);
  ASSERT_EQ(1, dwg::rewindBlocks(h));
  EXPECT_EQ(100, d->tables.nextBlockPosition);
  ASSERT_EQ(1, dwg::readBlock(h));
  EXPECT_EQ(0x10, d->tables.blockEntityOffset);
  EXPECT_EQ(145, d->tables.nextBlockPosition);
  dwg::pagedSeek(d->input, 3, SEEK_SET);
  uint8_t junk[20];
  dwg::pagedReadBytes(junk, sizeof junk, d->input);
  ASSERT_EQ(1, dwg::readBlock(h));
  EXPECT_STREQ("GONE", run_.tableEntry->block.name);
  EXPECT_EQ(1, run_.tableEntry->block.erased);
  EXPECT_EQ(0x20, d->tables.blockEntityOffset);
  ASSERT_EQ(1, dwg::readBlockAt(h, 0));
  EXPECT_STREQ("DOOR", run_.tableEntry->block.name);
  EXPECT_EQ(145, d->tables.nextBlockPosition);
}

// Nothing of another drawing or an earlier walk is held after a rewind: an erased
// first entry has flag 0.
TEST_F(TableReader, RewindHoldsNothingFromEarlierEntries) {
  int16_t v = dwg::AC1004;
  DrawingHandle a = attach(namedRecord(Table::Layer, v, 0x05, "LIVE"), v, {{Table::Layer, 0, 37, 1}});
  ASSERT_EQ(1, dwg::rewindLayers(a));
  ASSERT_EQ(1, dwg::readLayer(a));
  ASSERT_EQ(0x05, run_.tableEntry->layer.flag);
  DrawingHandle b = attach(namedRecord(Table::Layer, v, 0xC0, "ERASED"), v, {{Table::Layer, 0, 37, 1}});
  ASSERT_EQ(1, dwg::rewindLayers(b));
  ASSERT_EQ(1, dwg::readLayer(b));
  EXPECT_EQ(1, run_.tableEntry->layer.erased);
  EXPECT_EQ(0, run_.tableEntry->layer.flag);
  EXPECT_STREQ("", run_.tableEntry->layer.name);
}

struct DamageCase {
  const char* what;
  int32_t start;
  uint16_t recordSize;
};

// A record that cannot be loaded or decoded whole marks the drawing damaged; the
// read returns 0 and leaves TableEntry as it was.
TEST_F(TableReader, UnreadableRecordsMarkTheDrawingDamaged) {
  const DamageCase cases[] = {
      {"larger than readBuffer", 0, 1281},
      {"past the end of the file", 2000, 41},
      {"partly past the end", 1990, 41},
      {"before the start of the file", -41, 41},
      {"too short for its fields", 0, 20},
  };
  Bytes file(2000, 0);
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.what);
    DrawingHandle h = attach(file, dwg::AC1009, {{Table::Layer, c.start, c.recordSize, 1}});
    std::strcpy(run_.tableEntry->layer.name, "KEPT");
    EXPECT_EQ(0, dwg::readLayerAt(h, 0));
    EXPECT_TRUE(dwg::drawingDamaged());
    ASSERT_EQ(1, dwg::rewindLayers(h));
    std::strcpy(run_.tableEntry->layer.name, "KEPT");
    EXPECT_EQ(0, dwg::readLayer(h));
    EXPECT_STREQ("KEPT", run_.tableEntry->layer.name);
    dwg::closeDrawing(h);
  }
}

}  // namespace
