// Extended data: the encoding of items appended to the output buffer, and the
// pass-through of an input entity's extended data.
#include "entities/extended_data.h"

#include <gtest/gtest.h>

#include <cstring>

#include "entity_fixture.h"
#include "frame/library_state.h"
#include "frame_fixture.h"
#include "io/allocation.h"

namespace {

using namespace entity_test;
using dwg::ExtendedDataItem;

// The rest of the value stays zero. The length counts only for code 1004, whose row below gives
// four bytes but a length of 3 and expects three; the value must fit the item's array.
ExtendedDataItem item(int16_t code, const Bytes& value, uint8_t length = 0) {
  ExtendedDataItem it{};
  it.code = code;
  it.length = length;
  std::memcpy(it.value, value.data(), value.size());
  return it;
}
// The extra byte keeps the terminator, which the encoder needs to find the end of the text.
Bytes text(const char* s) { return Bytes(s, s + std::strlen(s) + 1); }
// Copies the doubles in the machine's own byte order; the expected strings below are
// little-endian.
Bytes reals(std::initializer_list<double> values) {
  Bytes out;
  for (double v : values) {
    uint8_t b[8];
    std::memcpy(b, &v, 8);
    out.insert(out.end(), b, b + 8);
  }
  return out;
}

// The first byte is the group code less 1000, so 1070 gives 46 hexadecimal. Text follows as a
// length byte and characters without the terminator, braces become 0 or 1, and 1005 takes eight
// bytes of its value. Code 1020 writes its code byte alone, whatever the value holds.
TEST(ExtendedDataItem, EncodingByGroupCode) {
  const struct {
    ExtendedDataItem item;
    // Changes the form of code 1001: when true, two bytes of the value go out as they are; when
    // false, the value is text with a length byte in front.
    bool dwg;
    const char* bytes;
  } rows[] = {
      {item(1000, text("AB")), true, "00 02 41 42"},
      {item(1000, text("")), true, "00 00"},
      {item(1001, hex("05 00")), true, "01 05 00"},
      {item(1001, text("ACAD")), false, "01 04 41 43 41 44"},
      {item(1002, text("{")), true, "02 00"},
      {item(1002, text("}")), true, "02 01"},
      {item(1003, hex("07 01")), true, "03 07 01"},
      {item(1004, hex("01 02 03 04"), 3), true, "04 03 01 02 03"},
      {item(1005, hex("00 00 00 00 00 00 01 2A FF")), true, "05 00 00 00 00 00 00 01 2A"},
      {item(1010, reals({1.0, 2.0, -1.0})), true,
       "0A 00 00 00 00 00 00 F0 3F 00 00 00 00 00 00 00 40 00 00 00 00 00 00 F0 BF"},
      {item(1013, reals({0, 0, 0})), true,
       "0D 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
      {item(1040, reals({1.5})), true, "28 00 00 00 00 00 00 F8 3F"},
      {item(1042, reals({2.0})), true, "2A 00 00 00 00 00 00 00 40"},
      {item(1070, hex("34 12")), true, "46 34 12"},
      {item(1071, hex("78 56 34 12")), true, "47 78 56 34 12"},
      {item(1020, hex("11 22")), true, "14"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.item.code);
    uint8_t buffer[64];
    dwg::WriteCursor out(buffer, sizeof buffer);
    ASSERT_TRUE(dwg::encodeExtendedDataItem(out, row.item, row.dwg));
    // Only the bytes the cursor counted are compared, so a missing or surplus byte shows as well
    // as a wrong one.
    EXPECT_EQ(toHex(buffer, out.size()), row.bytes);
  }
}

TEST(ExtendedDataItem, TextWithoutTerminatorOrRoomIsRefused) {
  ExtendedDataItem full{};
  full.code = 1000;
  // No zero byte is left anywhere in the value, so the text has no end.
  std::memset(full.value, 'x', sizeof full.value);
  uint8_t buffer[512];
  dwg::WriteCursor out(buffer, sizeof buffer);
  EXPECT_FALSE(dwg::encodeExtendedDataItem(out, full, true));

  // "ABC" needs five bytes, for code, length and three characters, but the cursor has room for
  // three.
  dwg::WriteCursor small(buffer, 3);
  EXPECT_FALSE(dwg::encodeExtendedDataItem(small, item(1000, text("ABC")), true));
}

TEST(ExtendedData, CopyTakesTheInputBytesAndResetEmpties) {
  dwg::LibraryState& L = dwg::lib();
  // The test points the shared state at its own local vectors, so the saved copy must be put back
  // before they are destroyed.
  const dwg::LibraryState saved = L;
  // The 0xEE filling makes the byte after the copied three recognisable as untouched.
  std::vector<uint8_t> in(dwg::kExtendedDataBufferSize), out(dwg::kExtendedDataBufferSize, 0xEE);
  in[0] = 0x01;
  in[1] = 0x02;
  in[2] = 0x03;
  L.inputExtendedData = in.data();
  L.inputExtendedDataLength = 3;
  L.outputExtendedData = out.data();
  // A stale end shows that copying replaces the contents: the result is 3, not 103.
  L.outputExtendedDataEnd = 100;
  dwg::copyExtendedData();
  EXPECT_EQ(L.outputExtendedDataEnd, 3);
  EXPECT_EQ(toHex(out.data(), 4), "01 02 03 EE");
  dwg::resetExtendedData();
  EXPECT_EQ(L.outputExtendedDataEnd, 0);

  // Without an input buffer (a drawing older than "AC1009" opened first) nothing moves.
  L.inputExtendedData = nullptr;
  L.outputExtendedDataEnd = 9;
  dwg::copyExtendedData();
  EXPECT_EQ(L.outputExtendedDataEnd, 9);
  L = saved;
}

}  // namespace

namespace {

// appendExtendedDataItem fills the output buffer item after item, in the form of
// the output drawing's format, and refuses an item that does not fit.
TEST(ExtendedData, AppendedItemsFollowOneAnotherUntilTheBufferIsFull) {
  frame::LibraryRun run;
  ASSERT_TRUE(run.ok);
  dwg::LibraryState& L = dwg::lib();
  if (!L.outputExtendedData) L.outputExtendedData = dwg::newBuffer(dwg::kExtendedDataBufferSize);
  // An arbitrary number; the record is created directly under it, with no drawing file opened.
  const dwg::DrawingHandle h = 7;
  for (uint8_t format : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(format));
    dwg::newDrawingRecord(h);
    // Format 0 expects the two value bytes of code 1001 as they are, format 1 the same value as
    // text after its length 02. The 1070 item looks alike in both.
    L.drawings[h]->format = format;
    dwg::resetExtendedData();
    *L.extendedDataItem = item(1001, text("AB"));
    ASSERT_EQ(dwg::appendExtendedDataItem(h), 1);
    *L.extendedDataItem = item(1070, hex("02 01"));
    ASSERT_EQ(dwg::appendExtendedDataItem(h), 1);
    EXPECT_EQ(toHex(L.outputExtendedData, L.outputExtendedDataEnd),
              format == 0 ? "01 41 42 46 02 01" : "01 02 41 42 46 02 01");
    // Frees the handle for the next format, and leaves it empty for the refusal checked after the
    // loop.
    dwg::deleteRecord(L.drawings[h]);
  }
  EXPECT_EQ(dwg::appendExtendedDataItem(h), 0);  // no drawing behind the handle

  dwg::newDrawingRecord(h);
  dwg::resetExtendedData();
  *L.extendedDataItem = item(1040, reals({1.0}));
  // The same item stays in place and is appended again until it is refused.
  int appended = 0;
  while (dwg::appendExtendedDataItem(h) == 1) ++appended;
  // Each real takes nine bytes, one for the code and eight for the value, so the division rounds
  // down and a remainder smaller than an item stays unused.
  EXPECT_EQ(appended, static_cast<int>(dwg::kExtendedDataBufferSize / 9));
  // A refused item must not move the end, which stays on the boundary of the last whole item.
  EXPECT_EQ(L.outputExtendedDataEnd, appended * 9);
  dwg::deleteRecord(L.drawings[h]);
}

}  // namespace
