// Block definitions: where the BLOCK record keeps the entity offset, the handles of
// placeholder definitions, and the bound of the entity reader inside the section.
#include "blocks/block_definitions.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The expected values show a 26-bit offset: 0x7FFFFFFF comes back as 0x03FFFFFF. AC1009 also sets
// bit 30, so 0x04000010 loses bit 26 and becomes 0x40000010, and even offset 0 is stored as
// 0x40000000.
TEST(BlockDefinitions, EntityOffsetFieldPerVersion) {
  struct Case {
    int16_t version;
    int32_t offset;
    std::size_t recordOffset;
    uint32_t value;
  } const cases[] = {
      {dwg::AC1002, 0, 33, 0},
      {dwg::AC1004, 0x1234, 33, 0x1234},
      {dwg::AC1006, 0x7FFFFFFF, 33, 0x03FFFFFF},
      {dwg::AC1009, 0, 35, 0x40000000},
      {dwg::AC1009, 0x04000010, 35, 0x40000010},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    SCOPED_TRACE(c.offset);
    dwg::BlockOffsetField f = dwg::blockOffsetField(c.version, c.offset);
    EXPECT_EQ(f.recordOffset, c.recordOffset);
    EXPECT_EQ(f.value, c.value);
  }
}

TEST(BlockDefinitions, HandlesTakenFromTheSeed) {
  // The length counts the bytes from the first nonzero one to the end, but is 1 for an all-zero
  // seed. The seed is big-endian, so 01 2A FF advances to 01 2B 00 with a carry.
  struct Case {
    std::vector<uint8_t> seed;
    int16_t length;
    std::vector<uint8_t> advanced;
  } const cases[] = {
      {{0, 0, 0, 0, 0, 0, 0x31, 0x89}, 2, {0, 0, 0, 0, 0, 0, 0x31, 0x8A}},
      {{0, 0, 0, 0, 0, 0x01, 0x2A, 0xFF}, 3, {0, 0, 0, 0, 0, 0x01, 0x2B, 0x00}},
      {{0, 0, 0, 0, 0, 0, 0, 0}, 1, {0, 0, 0, 0, 0, 0, 0, 1}},
      {{0, 0, 0, 0, 0, 0, 0, 0xFF}, 1, {0, 0, 0, 0, 0, 0, 1, 0}},
      {{0x80, 0, 0, 0, 0, 0, 0, 0}, 8, {0x80, 0, 0, 0, 0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.seed));
    uint8_t seed[8], handle[8];
    std::copy(c.seed.begin(), c.seed.end(), seed);
    // Starts at a value no case expects, so a length that is never set fails the check.
    int16_t length = -1;
    dwg::takeHandle(seed, handle, &length);
    // The handle is the seed as it stood before the call; only the seed moves on by one.
    EXPECT_EQ(std::vector<uint8_t>(handle, handle + 8), c.seed);
    EXPECT_EQ(length, c.length);
    EXPECT_EQ(std::vector<uint8_t>(seed, seed + 8), c.advanced);
  }
}

TEST(BlockDefinitions, ReaderBoundInsideTheSection) {
  auto d = std::make_unique<dwg::DrawingRecord>();
  struct Step {
    int32_t position;
    uint32_t length;
    bool allowed;
  };
  // Steps of a case run in order against one reader state. In the last case the first four records
  // add up to 96 bytes of the 100-byte section, so one jump back passes; the fifth would make 136
  // and is refused, although position 1000 with length 40 was accepted before.
  struct Case {
    const char* name;
    std::vector<Step> steps;
  } const cases[] = {
      {"records that fill the section", {{1000, 40, true}, {1040, 8, true}, {1048, 52, true}}},
      {"a record that ends past the section", {{1000, 40, true}, {1090, 11, false}}},
      {"a record before the section", {{999, 8, false}}},
      {"a record at the section end", {{1100, 1, false}}},
      {"a record without length", {{1000, 0, false}}},
      {"a jump back over read entities",
       {{1000, 40, true}, {1040, 8, true}, {1000, 40, true}, {1040, 8, true}, {1000, 40, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The section spans 1000 up to but not including 1100. The record is shared by all cases, so
    // its state is reset here, or the bytes read in one case would count against the next.
    d->blockReader = {1000, 1100, 0};
    for (const Step& s : c.steps) {
      SCOPED_TRACE(s.position);
      EXPECT_EQ(dwg::blockRecordInSection(*d, s.position, s.length), s.allowed);
    }
  }
}

}  // namespace
