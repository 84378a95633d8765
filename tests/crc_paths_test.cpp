// The two CRC-16/ARC paths (tables, and carry-less folding where the processor
// has it) and the dispatching crc16 against the bit-by-bit definition: every
// length 0 to 300, at every alignment, with many seeds, and the published check.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "io/crc.h"
#include "io/crc_paths.h"

namespace {

// Compares three CRC-16 routines with a slow reference that takes in one byte at a time and shifts
// out eight bits, lowest first, XORing 0xA001 whenever the bit shifted out was 1. Each routine is
// a CrcPath row in the instantiation at the end, and every test body runs once per row. The check
// value 0xBB3D is compared directly, without the reference.
uint16_t bitwise(uint16_t crc, const uint8_t* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
  }
  return crc;
}

struct CrcPath {
  const char* name;
  uint16_t (*crc)(uint16_t, const uint8_t*, std::size_t);
  bool (*available)();
};

void PrintTo(const CrcPath& path, std::ostream* os) { *os << path.name; }

bool always() { return true; }

class CrcPathTest : public testing::TestWithParam<CrcPath> {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so the folding routine is not called on a
    // processor its own check rules out.
    if (!GetParam().available()) GTEST_SKIP() << GetParam().name << " is not available on this processor";
  }
};

TEST_P(CrcPathTest, PublishedCheckValue) {
  const auto* check = reinterpret_cast<const uint8_t*>("123456789");
  EXPECT_EQ(GetParam().crc(0, check, 9), 0xBB3D);
  // Sixty-four copies of the check string reach the folding lengths.
  std::vector<uint8_t> repeated;
  for (int i = 0; i < 64; ++i) repeated.insert(repeated.end(), check, check + 9);
  EXPECT_EQ(GetParam().crc(0, repeated.data(), repeated.size()), bitwise(0, repeated.data(), repeated.size()));
}

TEST_P(CrcPathTest, EveryLengthAlignmentAndSeedGivesTheDefinition) {
  std::mt19937 random(20261222u);
  // The farthest run starts at offset 15 and is 300 bytes long, so it ends at 315 of these 316
  // bytes.
  std::vector<uint8_t> bytes(300 + 16);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  for (std::size_t n = 0; n <= 300; ++n) {
    for (std::size_t offset = 0; offset < 16; ++offset) {
      SCOPED_TRACE(testing::Message() << "length " << n << " offset " << offset);
      const uint8_t* p = bytes.data() + offset;
      // The generator starts from a constant, so the 301 * 16 cases get the same seeds in every
      // run and a failure repeats.
      const auto seed = static_cast<uint16_t>(random());
      ASSERT_EQ(GetParam().crc(seed, p, n), bitwise(seed, p, n));
    }
  }
}

TEST_P(CrcPathTest, ExtremeBytesAndSeeds) {
  for (uint8_t fill : {uint8_t{0x00}, uint8_t{0xFF}, uint8_t{0x80}, uint8_t{0x01}}) {
    const std::vector<uint8_t> bytes(300, fill);
    for (uint16_t seed : {uint16_t{0}, uint16_t{0xFFFF}, dwg::kEntityCrcSeed}) {
      // The lengths sit just below, at and just above 16 and 32, where a routine working in
      // 16-byte blocks changes over to its tail.
      for (std::size_t n : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 47u, 48u, 64u, 100u, 255u, 300u}) {
        SCOPED_TRACE(testing::Message() << "fill " << int{fill} << " seed " << seed << " length " << n);
        ASSERT_EQ(GetParam().crc(seed, bytes.data(), n), bitwise(seed, bytes.data(), n));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, CrcPathTest,
                         testing::Values(CrcPath{"tables", dwg::crc16Tables, always},
                                         CrcPath{"folding", dwg::crc16Folding, dwg::crc16FoldingSupported},
                                         CrcPath{"crc16", dwg::crc16, always}),
                         [](const testing::TestParamInfo<CrcPath>& info) { return info.param.name; });

}  // namespace
