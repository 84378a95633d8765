// The common part of entity records per version: the bytes the writer produces
// for an entity without body fields (ENDBLK, and the types that have no body in
// a version), and that reading those bytes back gives a record that is written
// again byte for byte.
#include <gtest/gtest.h>

#include <functional>

#include "entity_fixture.h"

namespace {

using namespace entity_test;
using dwg::EntityRecord;

// One record to write: setUp states only how the entity differs from a blank ENDBLK on layer 1,
// and expected is the whole record as hex, with the CRC where the version has one.
struct CommonRow {
  const char* name;
  int16_t version;
  bool handlesEnabled;
  bool inBlock;
  std::function<void(EntityRecord&)> setUp;
  // Hex text of the extended data handed to the writer; it reaches the record only if
  // hasExtendedData is set and the version can hold it.
  const char* xdata;
  const char* expected;
};

// A record starts with type, flags, a length word that counts the whole record, and the layer; the
// optional fields follow at byte 8. The flags seen here are 01 color, 02 linetype, 08 thickness,
// 20 handle and 40 extra flags. For color 7, linetype 2 and thickness 1.5 that makes flags 0B and
// length 8 + 1 + 1 + 8 = 18, written 12 00.
const CommonRow kCommonRows[] = {
    {"AC1004 all by layer: no optional field", dwg::AC1004, true, false, [](EntityRecord&) {}, "",
     "0D 00 08 00 01 00 00 00"},
    {"AC1004 color and linetype by block: color 0, linetype byte FF", dwg::AC1004, true, false,
     [](EntityRecord& e) {
       // By block is a value of its own and not an absent field: both flags are set and the length
       // grows to 0A.
       e.layerIndex = 3;
       e.color = dwg::kColorByBlock;
       e.linetypeIndex = dwg::kLinetypeByBlock;
     },
     "", "0D 03 0A 00 03 00 00 00 00 FF"},
    {"AC1004 color 7, linetype 2, thickness 1.5", dwg::AC1004, true, false,
     [](EntityRecord& e) {
       e.layerIndex = 3;
       e.color = 7;
       e.linetypeIndex = 2;
       e.thickness = 1.5;
     },
     "", "0D 0B 12 00 03 00 00 00 07 02 00 00 00 00 00 00 F8 3F"},
    {"AC1004 erased: type byte with bit 7", dwg::AC1004, true, false,
     [](EntityRecord& e) { e.erased = 1; }, "", "8D 00 08 00 01 00 00 00"},
    {"AC1004 handle, paper space and extended data have no field before AC1006/AC1009", dwg::AC1004,
     true, false,
     [](EntityRecord& e) {
       // The writer drops what the version cannot hold and still succeeds; neither the flags nor
       // the length show a trace of the three settings.
       setHandle(e, {0x01, 0x2A, 0x7F});
       e.inPaperSpace = 1;
       e.hasExtendedData = 1;
     },
     "AA", "0D 00 08 00 01 00 00 00"},
    {"AC1003 color 255, linetype index byte 5", dwg::AC1003, true, false,
     [](EntityRecord& e) {
       // The linetype takes one byte here, while the AC1009 row with a linetype writes a word.
       e.color = 255;
       e.linetypeIndex = 5;
     },
     "", "0D 03 0A 00 01 00 00 00 FF 05"},
    {"AC1002 3DLINE has no body: common part only", dwg::AC1002, true, false,
     [](EntityRecord& e) {
       // Replaces the ENDBLK type from the blank entity, since whether a body follows depends on
       // type and version together.
       e.type = dwg::entity::kLine3d;
       e.color = 1;
     },
     "", "15 01 09 00 01 00 00 00 01"},
    {"AC1006 VIEWPORT has no body", dwg::AC1006, false, false,
     [](EntityRecord& e) { e.type = dwg::entity::kViewport; }, "", "18 00 08 00 01 00 00 00"},
    {"AC1006 handle of length 3 outside block definitions", dwg::AC1006, true, false,
     [](EntityRecord& e) {
       // The length byte and three handle bytes add 4 to the 8 of the header, hence 0C.
       setHandle(e, {0x01, 0x2A, 0x7F});
     },
     "", "0D 20 0C 00 01 00 00 00 03 01 2A 7F"},
    {"AC1006 no handle inside block definitions", dwg::AC1006, true, true,
     [](EntityRecord& e) {
       // Same handle as in the row above, but the block context alone removes the field and its
       // flag 20.
       setHandle(e, {0x01, 0x2A, 0x7F});
     },
     "", "0D 00 08 00 01 00 00 00"},
    {"AC1009 linetype word 7FFE, color 5, handle of length 3, CRC", dwg::AC1009, true, false,
     [](EntityRecord& e) {
       // The fields come in the order color, linetype word, handle, CRC: 8 + 1 + 2 + 4 + 2 = 17,
       // written 11 00. The word 7FFE is stored low byte first.
       e.color = 5;
       e.linetypeIndex = dwg::kLinetypeByBlock;
       setHandle(e, {0x01, 0x2A, 0x7F});
     },
     "", "0D 23 11 00 01 00 00 00 05 FE 7F 03 01 2A 7F 4C 8B"},
    {"AC1009 handle inside block definitions", dwg::AC1009, true, true,
     [](EntityRecord& e) {
       // Unlike AC1006, this version keeps the handle inside a block definition.
       setHandle(e, {0x01, 0x2A, 0x7F});
     },
     "", "0D 20 0E 00 01 00 00 00 03 01 2A 7F EB AF"},
    {"AC1009 handles disabled: no handle whatever handleLength holds", dwg::AC1009, false, false,
     [](EntityRecord& e) {
       // The record shrinks to header and CRC, 8 + 2 = 0A, because the drawing-wide switch
       // outranks the entity's own handle.
       setHandle(e, {0x01, 0x2A, 0x7F});
     },
     "", "0D 00 0A 00 01 00 00 00 CD 5F"},
    {"AC1009 handle length 9: the length byte alone", dwg::AC1009, true, false,
     [](EntityRecord& e) { e.handleLength = 9; }, "", "0D 20 0B 00 01 00 00 00 09 4C 4B"},
    {"AC1009 negative handle length: an empty handle", dwg::AC1009, true, false,
     [](EntityRecord& e) { e.handleLength = -1; }, "", "0D 20 0B 00 01 00 00 00 00 8C 4D"},
    {"AC1009 paper space without extended data: extra flags 04, word after the handle", dwg::AC1009,
     true, false,
     [](EntityRecord& e) {
       // The extra flags byte stands before the handle (01 45) and the paper space word after it:
       // 8 + 1 + 2 + 2 + 2 = 0F with the CRC.
       e.inPaperSpace = 1;
       setHandle(e, {0x45});
     },
     "", "0D 60 0F 00 01 00 00 00 04 01 45 01 00 4E F1"},
    {"AC1009 paper space with extended data: extra flags 06", dwg::AC1009, false, false,
     [](EntityRecord& e) {
       // Extended data sits between the extra flags and the paper space word, led by its length 03
       // 00. The extra flags are 02 for the data plus 04 for paper space.
       e.inPaperSpace = 1;
       e.hasExtendedData = 1;
     },
     "AA BB CC", "0D 40 12 00 01 00 00 00 06 03 00 AA BB CC 01 00 74 9D"},
    {"AC1009 extended data only: extra flags 02", dwg::AC1009, false, false,
     [](EntityRecord& e) { e.hasExtendedData = 1; }, "DE AD",
     "0D 40 0F 00 01 00 00 00 02 02 00 DE AD CF 52"},
    {"AC1009 erased", dwg::AC1009, false, false,
     [](EntityRecord& e) {
       // Erasing changes only the type byte, 0D to 8D; the record keeps its length and its other
       // fields.
       e.erased = 1;
       e.layerIndex = 2;
     },
     "", "8D 00 0A 00 02 00 00 00 C5 7B"},
};

// gtest finds this overload by the row's type and shows the description in failures; without it
// the row would be printed as raw bytes.
void PrintTo(const CommonRow& row, std::ostream* os) { *os << row.name; }

// Each row runs through both tests below, so a new row must also survive being read and written
// again.
class CommonPart : public ::testing::TestWithParam<CommonRow> {};

TEST_P(CommonPart, WrittenBytes) {
  const CommonRow& row = GetParam();
  EntityRecord e = blankEntity(dwg::entity::kEndblk, 1);
  row.setUp(e);
  auto d = drawing();
  dwg::EntityData data{};
  const Encoded out =
      encode(*d, row.version, e, data, row.handlesEnabled, row.inBlock, hex(row.xdata));
  ASSERT_TRUE(out.ok);
  // The expected text goes through hex and toHex as well, which evens out its spacing and letter
  // case before the comparison.
  EXPECT_EQ(toHex(out.bytes), toHex(hex(row.expected)));
}

// Reading the written bytes and writing again gives the same bytes: nothing of the
// common part is lost or invented by a copy.
TEST_P(CommonPart, ReadBackAndWrittenAgain) {
  const CommonRow& row = GetParam();
  const Bytes expected = hex(row.expected);
  auto d = drawing();
  // Has to be set before decode, which passes this reader state to the header decoder; the record
  // is then read in the same context it was written in.
  d->entityReader.inBlockDefinitions = row.inBlock;
  // Zeroed and not taken from blankEntity, so that what the second write needs has to come out of
  // decode.
  EntityRecord e{};
  dwg::EntityData data{};
  const Decoded in = decode(*d, row.version, expected, e, data);
  ASSERT_EQ(in.header, dwg::HeaderResult::Entity);
  ASSERT_TRUE(in.ok);
  // Takes the extended data that was read, not the row's, so a loss while reading shows up here.
  const Encoded again = encode(*d, row.version, e, data, row.handlesEnabled, row.inBlock, in.xdata);
  ASSERT_TRUE(again.ok);
  EXPECT_EQ(toHex(again.bytes), toHex(expected));
}

INSTANTIATE_TEST_SUITE_P(Rows, CommonPart, ::testing::ValuesIn(kCommonRows),
                         [](const auto& info) { return testName(info.param.name); });

}  // namespace

namespace {

using namespace entity_test;

// LINE records: the common elevation before "AC1006", the z in the body from then
// on (flags bit 0x04 then meaning "no z"), and the erased type byte 0x81.
struct LineRow {
  const char* name;
  int16_t version;
  // Before AC1006 both points need the same z, since the record has room for a single elevation
  // and the test compares both points after reading.
  double start[3], end[3];
  bool erased;
  // Hex text; an empty one also switches handles off for the row.
  const char* handle;
  const char* expected;
};

// The lengths show where z went. AC1004 with z 5 has 8 + 8 for the elevation + 32 for two x, y
// pairs = 30 hex; AC1006 with z has 8 + 48 = 38 hex. At z 0 both come to 28 hex, but with flags 00
// in AC1004 and 04 in AC1006, as the bit has opposite senses. The AC1009 row adds 3 bytes of
// handle and 2 of CRC: 2D hex.
const LineRow kLineRows[] = {
    {"AC1004 z as common elevation",
     dwg::AC1004,
     {1, 2, 5},
     {3, 4, 5},
     false,
     "",
     "01 04 30 00 01 00 00 00 00 00 00 00 00 00 14 40 00 00 00 00 00 00 F0 3F 00 00 00 00 00 00 00 "
     "40 00 00 00 "
     "00 00 00 08 40 00 00 00 00 00 00 10 40"},
    {"AC1006 z in the body",
     dwg::AC1006,
     {1, 2, 5},
     {3, 4, 6},
     false,
     "",
     "01 00 38 00 01 00 00 00 00 00 00 00 00 00 F0 3F 00 00 00 00 00 00 00 40 00 00 00 00 00 00 14 "
     "40 00 00 00 "
     "00 00 00 08 40 00 00 00 00 00 00 10 40 00 00 00 00 00 00 18 40"},
    {"AC1006 without z: flags 04 and no elevation",
     dwg::AC1006,
     {1, 2, 0},
     {3, 4, 0},
     false,
     "",
     "01 04 28 00 01 00 00 00 00 00 00 00 00 00 F0 3F 00 00 00 00 00 00 00 40 00 00 00 00 00 00 08 "
     "40 00 00 00 "
     "00 00 00 10 40"},
    {"AC1004 erased LINE 0x81",
     dwg::AC1004,
     {1, 2, 0},
     {3, 4, 0},
     true,
     "",
     "81 00 28 00 01 00 00 00 00 00 00 00 00 00 F0 3F 00 00 00 00 00 00 00 40 00 00 00 00 00 00 08 "
     "40 00 00 00 "
     "00 00 00 10 40"},
    {"AC1009 erased LINE with handle and CRC",
     dwg::AC1009,
     {1, 2, 0},
     {3, 4, 0},
     true,
     "01 2A",
     "81 24 2D 00 01 00 00 00 02 01 2A 00 00 00 00 00 00 F0 3F 00 00 00 00 00 00 00 40 00 00 00 00 "
     "00 00 08 40 "
     "00 00 00 00 00 00 10 40 8D FF"},
};

void PrintTo(const LineRow& row, std::ostream* os) { *os << row.name; }

class LineRecord : public ::testing::TestWithParam<LineRow> {};

TEST_P(LineRecord, WrittenAndReadBack) {
  const LineRow& row = GetParam();
  dwg::EntityRecord e = blankEntity(dwg::entity::kLine, 1);
  e.erased = row.erased;
  setHandle(e, hex(row.handle));
  dwg::EntityData data{};
  for (int i = 0; i < 3; ++i) {
    data.line.start[i] = row.start[i];
    data.line.end[i] = row.end[i];
  }
  auto d = drawing();
  // An empty handle text begins with the terminating zero, so those rows are written with handles
  // disabled.
  const bool handlesEnabled = row.handle[0] != 0;
  const Encoded out = encode(*d, row.version, e, data, handlesEnabled, false);
  ASSERT_TRUE(out.ok);
  EXPECT_EQ(toHex(out.bytes), toHex(hex(row.expected)));

  // Fresh, zeroed records, so that the values compared below can only come from the bytes.
  dwg::EntityRecord back{};
  dwg::EntityData backData{};
  ASSERT_TRUE(decode(*d, row.version, out.bytes, back, backData).ok);
  // The type comes back without bit 7: 0x81 is read as a LINE with erased set to 1.
  EXPECT_EQ(back.type, dwg::entity::kLine);
  EXPECT_EQ(back.erased, row.erased ? 1 : 0);
  // For AC1004 this also proves that the one elevation is put back into the z of both points.
  EXPECT_TRUE(backData.line == data.line);
}

INSTANTIATE_TEST_SUITE_P(Rows, LineRecord, ::testing::ValuesIn(kLineRows),
                         [](const auto& info) { return testName(info.param.name); });

}  // namespace
