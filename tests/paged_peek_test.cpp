// In-place access to a paged file: pagedPeek gives the next bytes only where the
// bound page holds them all and never moves the file; pagedConsume then moves past
// them exactly as a read of the same bytes would (position, page, use stamp).
#include <gtest/gtest.h>

#include <algorithm>

#include "frame_fixture.h"

namespace {

using frame::TempDir;

constexpr int32_t kFileSize = 300;

struct PeekCase {
  uint16_t pageSize;
  int32_t at;
  uint32_t n;
};

// Bytes a read from `at` could take without leaving the page that holds `at`.
uint32_t leftInPage(const PeekCase& c) {
  const int32_t pageEnd = (c.at / c.pageSize + 1) * c.pageSize;
  return static_cast<uint32_t>(std::max(0, std::min(pageEnd, kFileSize) - c.at));
}

int32_t boundStamp(const dwg::PagedFile* f) { return dwg::pagePoolPages()[f->pageIndex].stamp; }

TEST(PagedPeek, InPlaceBytesWhereThePageHoldsThemAndAConsumeMovesLikeARead) {
  TempDir dir;
  std::vector<uint8_t> content(kFileSize);
  for (int32_t i = 0; i < kFileSize; ++i) content[i] = static_cast<uint8_t>(i * 13 + 5);
  const std::string path = dir.write("a.bin", content);
  std::vector<PeekCase> cases;
  for (uint16_t pageSize : {1, 16, 64, 4096})
    for (int32_t at : {0, 1, 15, 16, 47, 63, 64, 250, 290, 299, 300})
      for (uint32_t n : {0u, 1u, 2u, 11u, 16u, 49u, 300u}) cases.push_back({pageSize, at, n});
  for (const PeekCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "page " << c.pageSize << " at " << c.at << " n " << c.n);
    ASSERT_TRUE(dwg::pagePoolCreate(2, c.pageSize));
    dwg::PagedFile* f = dwg::pagedOpen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    dwg::pagedSeek(f, c.at, 0);
    const uint8_t* bytes = dwg::pagedPeek(f, c.n);
    EXPECT_EQ(dwg::pagedTell(f), c.at);  // a peek never moves
    ASSERT_EQ(bytes != nullptr, c.n <= leftInPage(c));
    if (bytes) {
      EXPECT_TRUE(std::equal(bytes, bytes + c.n, content.begin() + c.at));
      const int32_t stamp = boundStamp(f);
      dwg::pagedConsume(f, c.n);
      const int32_t consumedStamp = boundStamp(f);
      const int32_t consumedTell = dwg::pagedTell(f);
      const int16_t consumedAvailable = f->available;
      const uint8_t next = dwg::pagedGetc(f);
      // The same bytes read instead: the same position, room and stamp step.
      dwg::pagedSeek(f, c.at, 0);
      const int32_t readStamp = boundStamp(f);
      std::vector<uint8_t> read(c.n + 1);
      ASSERT_EQ(dwg::pagedReadBytes(read.data(), c.n, f), c.n);
      EXPECT_EQ(consumedTell, c.at + static_cast<int32_t>(c.n));
      EXPECT_EQ(consumedTell, dwg::pagedTell(f));
      EXPECT_EQ(consumedAvailable, f->available);
      EXPECT_EQ(consumedStamp - stamp, boundStamp(f) - readStamp);
      if (consumedTell < kFileSize) {
        EXPECT_EQ(next, content[consumedTell]);
      }
    }
    dwg::pagedClose(f);
    dwg::pagePoolDestroy();
  }
}

// pagedTake leaves the file as a peek and a consume of the same bytes do, and
// moves nothing where the peek gives nothing.
TEST(PagedPeek, ATakeIsAPeekThenAConsume) {
  TempDir dir;
  std::vector<uint8_t> content(kFileSize);
  for (int32_t i = 0; i < kFileSize; ++i) content[i] = static_cast<uint8_t>(i * 7 + 1);
  const std::string path = dir.write("t.bin", content);
  for (uint16_t pageSize : {1, 16, 64, 4096})
    for (int32_t at : {0, 1, 15, 16, 63, 64, 290, 299, 300})
      for (uint32_t n : {0u, 1u, 11u, 16u, 49u, 300u}) {
        SCOPED_TRACE(testing::Message() << "page " << pageSize << " at " << at << " n " << n);
        ASSERT_TRUE(dwg::pagePoolCreate(2, pageSize));
        dwg::PagedFile* f = dwg::pagedOpen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        dwg::pagedSeek(f, at, 0);
        const uint8_t* peeked = dwg::pagedPeek(f, n);
        const int32_t peekStamp = f->pageIndex >= 0 ? boundStamp(f) : 0;
        if (peeked) dwg::pagedConsume(f, n);
        const int32_t consumedTell = dwg::pagedTell(f);
        const int16_t consumedAvailable = f->available;
        const int32_t consumedStep = f->pageIndex >= 0 ? boundStamp(f) - peekStamp : 0;
        dwg::pagedSeek(f, at, 0);
        const int32_t takeStamp = f->pageIndex >= 0 ? boundStamp(f) : 0;
        const uint8_t* taken = dwg::pagedTake(f, n);
        EXPECT_EQ(taken != nullptr, peeked != nullptr);
        if (taken) {
          EXPECT_TRUE(std::equal(taken, taken + n, content.begin() + at));
        }
        EXPECT_EQ(dwg::pagedTell(f), consumedTell);
        EXPECT_EQ(f->available, consumedAvailable);
        EXPECT_EQ(f->pageIndex >= 0 ? boundStamp(f) - takeStamp : 0, consumedStep);
        dwg::pagedClose(f);
        dwg::pagePoolDestroy();
      }
  EXPECT_EQ(dwg::pagedTake(nullptr, 0), nullptr);
}

TEST(PagedPeek, AFileWithoutAPageOrAClosedSlotGivesNothing) {
  EXPECT_EQ(dwg::pagedPeek(nullptr, 0), nullptr);
  dwg::PagedFile closed{};
  closed.handle = -1;
  EXPECT_EQ(dwg::pagedPeek(&closed, 0), nullptr);
  dwg::pagedConsume(&closed, 1);  // nothing to move past: no effect
  EXPECT_EQ(closed.cursor, nullptr);
  dwg::PagedFile unpaged{};
  unpaged.handle = 3;
  unpaged.pageIndex = -1;
  EXPECT_EQ(dwg::pagedPeek(&unpaged, 0), nullptr);
}

}  // namespace
