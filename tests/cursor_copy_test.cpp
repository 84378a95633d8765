// Runs of bytes through the cursors (ReadCursor::bytes, WriteCursor::putBytes):
// every length copies exactly its bytes and touches nothing beside them, short
// runs and long ones alike, and a run that does not fit fails without a byte
// copied and leaves the cursor failed.
#include <gtest/gtest.h>

#include <vector>

#include "io/cursor.h"

namespace {

constexpr std::size_t kMaxRun = 40;
constexpr uint8_t kGuard = 0xA5;

std::vector<uint8_t> source(std::size_t n) {
  std::vector<uint8_t> s(n);
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<uint8_t>(i * 29 + 3);
  return s;
}

TEST(CursorRuns, ReadCopiesExactlyTheRunAtEveryLengthAndOffset) {
  const std::vector<uint8_t> src = source(kMaxRun + 8);
  for (std::size_t offset = 0; offset < 8; ++offset) {
    for (std::size_t n = 0; n <= kMaxRun; ++n) {
      SCOPED_TRACE(testing::Message() << "offset " << offset << " length " << n);
      dwg::ReadCursor c(src.data(), src.size());
      ASSERT_TRUE(c.skip(offset));
      std::vector<uint8_t> dst(kMaxRun + 2, kGuard);
      ASSERT_TRUE(c.bytes(dst.data() + 1, n));
      EXPECT_EQ(c.offset(), offset + n);
      EXPECT_EQ(dst.front(), kGuard);
      for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(dst[1 + i], src[offset + i]) << i;
      for (std::size_t i = 1 + n; i < dst.size(); ++i) ASSERT_EQ(dst[i], kGuard) << i;
    }
  }
}

TEST(CursorRuns, ReadOfARunLongerThanWhatIsLeftCopiesNothingAndSticks) {
  const std::vector<uint8_t> src = source(kMaxRun);
  for (std::size_t left = 0; left < kMaxRun; ++left) {
    SCOPED_TRACE(testing::Message() << "left " << left);
    dwg::ReadCursor c(src.data(), src.size());
    ASSERT_TRUE(c.skip(src.size() - left));
    std::vector<uint8_t> dst(kMaxRun + 1, kGuard);
    EXPECT_FALSE(c.bytes(dst.data(), left + 1));
    EXPECT_TRUE(c.failed());
    EXPECT_EQ(c.offset(), src.size() - left);
    EXPECT_EQ(dst, std::vector<uint8_t>(kMaxRun + 1, kGuard));
    EXPECT_FALSE(c.bytes(dst.data(), 0));  // the error is sticky
  }
}

TEST(CursorRuns, PutWritesExactlyTheRunAndNothingPastACursorThatIsFull) {
  const std::vector<uint8_t> src = source(kMaxRun);
  for (std::size_t offset = 0; offset < 8; ++offset) {
    for (std::size_t n = 0; n <= kMaxRun; ++n) {
      SCOPED_TRACE(testing::Message() << "offset " << offset << " length " << n);
      std::vector<uint8_t> buffer(8 + kMaxRun + 1, kGuard);
      const std::size_t capacity = offset + n;  // exactly room for the run
      dwg::WriteCursor c(buffer.data(), capacity);
      ASSERT_TRUE(c.putZeros(offset));
      ASSERT_TRUE(c.putBytes(src.data(), n));
      EXPECT_EQ(c.size(), capacity);
      for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(buffer[offset + i], src[i]) << i;
      for (std::size_t i = capacity; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], kGuard) << i;
      // One byte more than the room: nothing written, the cursor failed.
      EXPECT_FALSE(c.putBytes(src.data(), 1));
      EXPECT_TRUE(c.failed());
      EXPECT_EQ(c.size(), capacity);
      EXPECT_EQ(buffer[capacity], kGuard);
    }
  }
}

}  // namespace
