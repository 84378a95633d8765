// The default drawing state of HeaderRecord, and that it keeps one drawing's
// variables from leaking into the next.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "dwg/library.h"
#include "frame_fixture.h"

namespace {

using dwg::HeaderRecord;

// One row of the defaults table: a field's name for failure messages, a getter and the value
// expected after a reset. The getter returns double so that integer and floating-point fields, and
// single array elements, fit in one table.
struct Expected {
  const char* name;
  std::function<double(const HeaderRecord&)> get;
  double value;
};

// clang-format off
const Expected kExpected[] = {
  {"hdr192", [](const HeaderRecord& h) { return h.hdr192; }, 1},
  {"hdr31B", [](const HeaderRecord& h) { return h.hdr31B; }, 32767},
  {"hdr31D", [](const HeaderRecord& h) { return h.hdr31D; }, 32767},
  {"hdr52C", [](const HeaderRecord& h) { return h.hdr52C; }, -1},
  {"hdr62F", [](const HeaderRecord& h) { return h.hdr62F; }, -1},
  {"hdr3A2", [](const HeaderRecord& h) { return h.hdr3A2; }, 2},
  {"hdr1F6", [](const HeaderRecord& h) { return h.hdr1F6; }, 1},
  {"hdr3C5", [](const HeaderRecord& h) { return h.hdr3C5; }, 25.4},
  {"hdr1B3", [](const HeaderRecord& h) { return h.hdr1B3; }, 0.0625},
  {"hdr5DF", [](const HeaderRecord& h) { return h.hdr5DF; }, 1.0},
  {"hdr078[2]", [](const HeaderRecord& h) { return h.hdr078[2]; }, 1e20},
  {"hdr090[0]", [](const HeaderRecord& h) { return h.hdr090[0]; }, -1e20},
  {"hdr0B8[1]", [](const HeaderRecord& h) { return h.hdr0B8[1]; }, 9.0},
  {"hdr5FF[0]", [](const HeaderRecord& h) { return h.hdr5FF[0]; }, 1.0},
  {"hdr617[1]", [](const HeaderRecord& h) { return h.hdr617[1]; }, 1.0},
  {"hdr0C8[1]", [](const HeaderRecord& h) { return h.hdr0C8[1]; }, 4.579184},
  {"hdr0E0", [](const HeaderRecord& h) { return h.hdr0E0; }, 9.158369},
  {"hdr239[2]", [](const HeaderRecord& h) { return h.hdr239[2]; }, 1.0},
  {"hdr3ED", [](const HeaderRecord& h) { return h.hdr3ED; }, 1},
  {"hdr076", [](const HeaderRecord& h) { return h.hdr076; }, 1},
  {"hdr158", [](const HeaderRecord& h) { return h.hdr158; }, 3020},
  {"hdr539", [](const HeaderRecord& h) { return h.hdr539; }, 70},
  {"hdr6A9", [](const HeaderRecord& h) { return h.hdr6A9; }, 16},
  {"hdr51C", [](const HeaderRecord& h) { return h.hdr51C; }, 1},
  // Not listed: zero.
  {"hdr05E[1]", [](const HeaderRecord& h) { return h.hdr05E[1]; }, 0},
  {"hdr5FF[1]", [](const HeaderRecord& h) { return h.hdr5FF[1]; }, 0},
  {"handlesEnabled", [](const HeaderRecord& h) { return h.handlesEnabled; }, 0},
  {"hdr156", [](const HeaderRecord& h) { return h.hdr156; }, 0},
  {"hdr36F[4]", [](const HeaderRecord& h) { return h.hdr36F[4]; }, 0},
  {"hdr379[0]", [](const HeaderRecord& h) { return h.hdr379[0]; }, 0},
  {"hdr31F", [](const HeaderRecord& h) { return h.hdr31F; }, 0},
  {"hdr6BB", [](const HeaderRecord& h) { return h.hdr6BB; }, 0},
};
// clang-format on

void checkDefaults(const HeaderRecord& h) {
  for (const Expected& e : kExpected) {
    // All rows share the one expectation below, so without the trace a failure would show two
    // numbers and not which field they belong to.
    SCOPED_TRACE(e.name);
    EXPECT_EQ(e.get(h), e.value);
  }
  // The initializer fills the other 57 bytes with zeros, and memcmp compares all 61. Bytes left
  // behind the terminator by an earlier drawing therefore fail here, which a string comparison
  // would not notice.
  const char acad[61] = "acad";
  EXPECT_EQ(std::memcmp(h.menuName, acad, sizeof acad), 0);
  EXPECT_STREQ(h.versionText, "AC1009");
  EXPECT_STREQ(h.clayerName, "0");
  EXPECT_STREQ(h.celtypeName, "CONTINUOUS");
  EXPECT_STREQ(h.dimstyleName, "*UNNAMED");
  EXPECT_STREQ(h.textstyleName, "STANDARD");
  EXPECT_STREQ(h.pucsName, "");
  EXPECT_STREQ(h.ucsName, "");
  EXPECT_STREQ(h.hdr2F6, "");
  EXPECT_STREQ(h.hdr4CB, "");
  const uint8_t zeros[8] = {};
  EXPECT_EQ(std::memcmp(h.hdr4EE, zeros, 8), 0);
}

TEST(HeaderDefaults, ResetGivesTheDefaultStateWhateverWasThere) {
  frame::LibraryRun lib;
  ASSERT_TRUE(lib.ok);
  // Fills the whole record with a non-zero pattern first, so a field that the reset skips shows up
  // even where its default is zero: a 16-bit field would read 0x5A5A, 23130.
  std::memset(lib.header, 0x5A, sizeof *lib.header);
  dwg::resetDrawingDefaults();
  checkDefaults(*lib.header);
}

// No LibraryRun here, so there is no header record to fill: the reset has to return without
// writing through the null pointer and without creating a record.
TEST(HeaderDefaults, ResetWithoutAStartedLibraryDoesNothing) {
  dwg::resetDrawingDefaults();
  EXPECT_EQ(dwg::lib().header, nullptr);
}

// The variables an older drawing lacks keep the default state after the reset,
// also when a later version's drawing was read before.
TEST(HeaderDefaults, OlderDrawingAfterTheResetKeepsTheLaterDefaults) {
  frame::LibraryRun lib;
  ASSERT_TRUE(lib.ok);
  frame::TempDir dir;
  std::vector<uint8_t> later = frame::minimalDrawing(dwg::AC1009);
  // Sets the top two bytes of a little-endian double; the lower six are already zero in the
  // minimal drawing. 0x401C holds exponent 0x401 (1025 - 1023 = 2) and fraction 0.75, so the value
  // is 1.75 * 4 = 7.0.
  frame::putWord(later, 0x5DF + 6, 0x401C);  // hdr5DF = 7.0
  std::string laterPath = dir.write("later.dwg", later);
  std::string olderPath = dir.write("older.dwg", frame::minimalDrawing(dwg::AC1004));

  dwg::resetDrawingDefaults();
  dwg::DrawingHandle h = dwg::openDrawing(laterPath.c_str());
  ASSERT_NE(h, 0) << dwg::damageReason();
  // Proves that 7.0 reached the shared header record; otherwise the check for 1.0 after the second
  // drawing would pass with nothing there to leak.
  EXPECT_EQ(lib.header->hdr5DF, 7.0);
  dwg::closeDrawing(h);

  // The reset must come before the open, since it would overwrite whatever the open had read from
  // the file.
  dwg::resetDrawingDefaults();
  h = dwg::openDrawing(olderPath.c_str());
  ASSERT_NE(h, 0) << dwg::damageReason();
  EXPECT_EQ(lib.header->hdr5DF, 1.0);
  EXPECT_STREQ(lib.header->celtypeName, "CONTINUOUS");
  // The default text is AC1009, so this value shows that the older drawing's header was really
  // read, and that the defaults above survived that reading.
  EXPECT_STREQ(lib.header->versionText, "AC1004");
  dwg::closeDrawing(h);
}

}  // namespace
