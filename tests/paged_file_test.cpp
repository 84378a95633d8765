// Paged file reader: reads through pages of every size agree with the file,
// page boundaries, the end of the file, seeks outside the file, the replacement
// order, files that share the pool, closing, and the buffer pool.
#include <gtest/gtest.h>

#include <numeric>

#include "frame_fixture.h"

namespace {

using frame::TempDir;

// Writes files of known bytes into a temporary folder, reads them back through the paged reader
// and compares both the bytes and the reader's own bookkeeping. The page pool is one shared state
// reached through free functions, so a test creates it first, opens files on it, and closes them
// before it is destroyed; the small guard types below keep that order by their destructors. Some
// tests look straight into the pool's page table, because which page was replaced does not show in
// the bytes read. The last two tests build pools under forced allocation failures and claim and
// release buffers by handle.
std::vector<uint8_t> pattern(std::size_t n, uint8_t salt = 0) {
  std::vector<uint8_t> b(n);
  // The low byte of i * 7 repeats every 256 positions, so i >> 8 is added to tell those blocks
  // apart: with salt 0, byte 0 is 0 and byte 256 is 1. A page loaded from the wrong block then
  // shows up as a mismatch.
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + salt + (i >> 8));
  return b;
}

// Declare it before any OpenFile in the same scope: locals are destroyed in reverse order, so the
// files are closed while their pages still exist.
struct Pool {
  Pool(int16_t pages, uint16_t size) { ok = dwg::pagePoolCreate(pages, size); }
  ~Pool() { dwg::pagePoolDestroy(); }
  bool ok;
};

// f is null when the open failed. A test that closes the file itself must set f to null, or the
// destructor closes it a second time.
struct OpenFile {
  explicit OpenFile(const std::string& path) : f(dwg::pagedOpen(path.c_str(), "rb")) {}
  ~OpenFile() {
    if (f) dwg::pagedClose(f);
  }
  dwg::PagedFile* f;
};

// Reads n bytes at a position; the bytes that came.
std::vector<uint8_t> readAt(dwg::PagedFile* f, int32_t at, uint32_t n) {
  // The buffer starts at the full n bytes and is cut to the count the read returned, so an empty
  // result means that nothing was delivered.
  std::vector<uint8_t> out(n, 0xEE);
  dwg::pagedSeek(f, at, 0);
  out.resize(dwg::pagedReadBytes(out.data(), n, f));
  return out;
}

TEST(PagedFile, ReadsAgreeWithTheFileForEveryPageSize) {
  TempDir dir;
  auto content = pattern(1000);
  std::string path = dir.write("a.bin", content);
  // The sizes run from one byte per page to a page larger than the whole file. With a single page
  // in the pool, every move to another page has to reuse the one just left.
  for (uint16_t pageSize : {1, 2, 8, 16, 64, 4096}) {
    for (int16_t pages : {1, 4}) {
      SCOPED_TRACE("page size " + std::to_string(pageSize) + ", pages " + std::to_string(pages));
      Pool pool(pages, pageSize);
      ASSERT_TRUE(pool.ok);
      OpenFile file(path);
      ASSERT_NE(file.f, nullptr);
      EXPECT_EQ(file.f->fileSize, 1000);
      // Pieces of many lengths at positions that straddle boundaries of every page size.
      for (int32_t at : {0, 1, 7, 15, 16, 17, 63, 500, 990}) {
        for (uint32_t n : {1u, 2u, 9u, 37u}) {
          // Near the end fewer bytes come than were asked for: at 990 with n 37, only 10 are left.
          uint32_t expect = std::min<uint32_t>(n, static_cast<uint32_t>(1000 - at));
          std::vector<uint8_t> want(content.begin() + at, content.begin() + at + expect);
          EXPECT_EQ(readAt(file.f, at, n), want) << "at " << at << " n " << n;
        }
      }
      // Reading forward from the start, byte by byte and in one piece.
      dwg::pagedSeek(file.f, 0, 0);
      std::vector<uint8_t> bytes;
      for (int i = 0; i < 1000; ++i) bytes.push_back(dwg::pagedGetc(file.f));
      EXPECT_EQ(bytes, content);
      EXPECT_EQ(dwg::pagedTell(file.f), 1000);
      EXPECT_EQ(readAt(file.f, 0, 1000), content);
      // Reading exactly up to the last byte does not raise the end flag; it takes a read that asks
      // for more than is left.
      EXPECT_EQ(file.f->atEnd, 0);
    }
  }
}

TEST(PagedFile, RelativeSeeksAndTell) {
  TempDir dir;
  auto content = pattern(300);
  std::string path = dir.write("a.bin", content);
  Pool pool(2, 16);
  OpenFile file(path);
  dwg::pagedSeek(file.f, 100, 0);
  EXPECT_EQ(dwg::pagedTell(file.f), 100);
  dwg::pagedSeek(file.f, 50, 1);
  EXPECT_EQ(dwg::pagedTell(file.f), 150);
  // 150 - 149 = 1, a backward move from one 16-byte page into an earlier one.
  dwg::pagedSeek(file.f, -149, 1);
  EXPECT_EQ(dwg::pagedTell(file.f), 1);
  EXPECT_EQ(dwg::pagedGetc(file.f), content[1]);
  uint8_t two[2];
  EXPECT_EQ(dwg::pagedRead(two, 1, 2, file.f), 2);
  EXPECT_EQ(two[0], content[2]);
  EXPECT_EQ(two[1], content[3]);
  EXPECT_EQ(dwg::pagedTell(file.f), 4);
}

TEST(PagedFile, FileShorterThanAPage) {
  TempDir dir;
  auto content = pattern(100);
  std::string path = dir.write("a.bin", content);
  Pool pool(4, 4096);
  OpenFile file(path);
  // Nothing has been read yet: opening alone already binds and fills the first page, here with the
  // file's 100 bytes.
  EXPECT_EQ(file.f->pageLength, 100);
  EXPECT_EQ(file.f->available, 100);
  EXPECT_EQ(readAt(file.f, 0, 100), content);
  dwg::pagedSeek(file.f, 200, 0);
  uint8_t b[4] = {1, 2, 3, 4};
  EXPECT_EQ(dwg::pagedRead(b, 2, 2, file.f), 2);  // the result is the count, whatever came
  EXPECT_EQ(file.f->atEnd, 1);
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(b[3], 4);
}

TEST(PagedFile, ExactMultipleOfThePageSizeStopsAtTheEndTwice) {
  TempDir dir;
  auto content = pattern(64);
  std::string path = dir.write("a.bin", content);
  Pool pool(4, 16);
  OpenFile file(path);
  // The 64 bytes fill four pages exactly, so the end is only met on asking for a page at 64. The
  // second pass shows that having hit the end leaves nothing behind that spoils a later seek and
  // read.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    std::vector<uint8_t> out(80, 0);
    dwg::pagedSeek(file.f, 0, 0);
    EXPECT_EQ(dwg::pagedReadBytes(out.data(), 80, file.f), 64u);
    EXPECT_EQ(file.f->atEnd, 1);
    EXPECT_TRUE(std::equal(content.begin(), content.end(), out.begin()));
    EXPECT_EQ(dwg::pagedTell(file.f), 64);
  }
}

TEST(PagedFile, SeeksOutsideTheFileNeverDeliverBytes) {
  TempDir dir;
  auto content = pattern(100);
  std::string path = dir.write("a.bin", content);
  for (uint16_t pageSize : {1, 16, 4096}) {
    SCOPED_TRACE(pageSize);
    Pool pool(2, pageSize);
    OpenFile file(path);
    // Covers page-aligned and unaligned negative positions, the first position past the data
    // (100), and both limits of the 32-bit range.
    for (int32_t at : {-1, -16, -4096, -5000, INT32_MIN, 100, 101, 4096, 100000, INT32_MAX}) {
      SCOPED_TRACE(at);
      EXPECT_TRUE(readAt(file.f, at, 8).empty());
      EXPECT_EQ(file.f->atEnd, 1);
      dwg::pagedSeek(file.f, at, 0);
      EXPECT_EQ(dwg::pagedGetc(file.f), 0);
      EXPECT_EQ(readAt(file.f, 0, 100), content);  // and the file reads again afterwards
    }
    // Relative seeks that overflow 32 bits stay outside the file.
    dwg::pagedSeek(file.f, 50, 0);
    dwg::pagedSeek(file.f, INT32_MAX, 1);
    uint8_t b;
    EXPECT_EQ(dwg::pagedReadBytes(&b, 1, file.f), 0u);
    // INT32_MIN + INT32_MIN wraps to 0 in 32 bits, which would deliver the file's first byte; the
    // sum must count as outside instead.
    dwg::pagedSeek(file.f, INT32_MIN, 0);
    dwg::pagedSeek(file.f, INT32_MIN, 1);
    EXPECT_EQ(dwg::pagedReadBytes(&b, 1, file.f), 0u);
  }
}

// Finds the index of the page that holds a file position, or -1. Pages without an owner are
// skipped whatever position they still carry. The owner itself is not compared, so the answer is
// only clear while a single file is open.
int pageHolding(int32_t position) {
  for (int i = 0; i < dwg::pagePoolPageCount(); ++i)
    if (dwg::pagePoolPages()[i].owner != -1 && dwg::pagePoolPages()[i].position == position) return i;
  return -1;
}

TEST(PagedFile, ReplacementTakesTheUnboundPageWithTheSmallestStamp) {
  TempDir dir;
  std::string path = dir.write("a.bin", pattern(160));
  Pool pool(4, 16);
  OpenFile file(path);  // binds page 0 (position 0) with stamp 0
  uint8_t b[4];
  dwg::pagedRead(b, 1, 1, file.f);  // stamp 1: never-used pages (stamp 0) go first
  // These seeks fill indexes 1, 2 and 3 and give them stamps 1, 2 and 3; a seek binds its page
  // even when no read follows.
  for (int32_t at : {16, 32, 48}) dwg::pagedSeek(file.f, at, 0);
  for (int32_t at : {0, 16, 32, 48}) EXPECT_EQ(pageHolding(at), at / 16);
  // Reads while bound raise a page's stamp: page 0 is used three more times.
  dwg::pagedSeek(file.f, 0, 0);  // cache hit: no new page
  for (int i = 0; i < 3; ++i) dwg::pagedRead(b, 1, 1, file.f);
  // Going back to a cached page stamps it anew: index 1 goes from 1 to 5, and index 3 follows with
  // 6. Index 2 is left with the smallest stamp.
  dwg::pagedSeek(file.f, 16, 0);
  dwg::pagedSeek(file.f, 48, 0);
  // Stamps now: index 0 = 4+3, index 1 = 5, index 2 = 2, index 3 bound.
  dwg::pagedSeek(file.f, 64, 0);
  EXPECT_EQ(pageHolding(64), 2);
  EXPECT_EQ(pageHolding(32), -1);
  dwg::pagedSeek(file.f, 80, 0);  // index 1 (5) before index 0 (7)
  EXPECT_EQ(pageHolding(80), 1);
  EXPECT_EQ(pageHolding(0), 0);
}

TEST(PagedFile, EqualStampsGoToTheLowestIndex) {
  TempDir dir;
  std::string path = dir.write("a.bin", pattern(160));
  Pool pool(4, 16);
  OpenFile file(path);  // index 0, stamp 0
  uint8_t b;
  dwg::pagedRead(&b, 1, 1, file.f);  // index 0, stamp 1
  for (int32_t at : {16, 32, 48}) dwg::pagedSeek(file.f, at, 0);  // stamps 1, 2, 3
  // Indexes 0 and 1 both have stamp 1 and index 2 has 2, so the tie decides and index 0 is taken.
  dwg::pagedSeek(file.f, 64, 0);
  EXPECT_EQ(pageHolding(64), 0);
  EXPECT_EQ(pageHolding(16), 1);
}

TEST(PagedFile, ABoundPageIsNeverTakenAndAFileWithoutAPageReadsNothing) {
  TempDir dir;
  std::string pa = dir.write("a.bin", pattern(40, 1));
  std::string pb = dir.write("b.bin", pattern(40, 2));
  std::string pc = dir.write("c.bin", pattern(40, 3));
  Pool pool(2, 16);
  // The order matters: a and b must be opened first so that each binds one of the two pages.
  OpenFile a(pa), b(pb);
  OpenFile c(pc);  // both pages are bound to a and b
  ASSERT_NE(c.f, nullptr);
  // The open succeeds without a page; the file holds its slot and can get a page at a later seek.
  EXPECT_EQ(c.f->pageIndex, -1);
  EXPECT_TRUE(readAt(c.f, 0, 10).empty());
  EXPECT_EQ(c.f->atEnd, 1);
  EXPECT_EQ(dwg::pagedGetc(c.f), 0);
  auto first = pattern(40, 1);
  EXPECT_EQ(readAt(a.f, 0, 10), std::vector<uint8_t>(first.begin(), first.begin() + 10));
  dwg::pagedClose(b.f);
  b.f = nullptr;
  auto want = pattern(40, 3);
  // Closing b freed one page, and all 40 bytes, three pages' worth, pass through it while a keeps
  // its own.
  EXPECT_EQ(readAt(c.f, 0, 40), want);
}

TEST(PagedFile, AReopenedHandleNeverSeesTheBytesOfTheClosedFile) {
  TempDir dir;
  std::string pa = dir.write("a.bin", std::vector<uint8_t>(40, 'A'));
  std::string pb = dir.write("b.bin", std::vector<uint8_t>(40, 'B'));
  Pool pool(4, 16);
  dwg::PagedFile* a = dwg::pagedOpen(pa.c_str(), "rb");
  // Taken before the close, to be compared with the handle of the next file opened.
  int16_t handle = a->handle;
  readAt(a, 0, 40);
  EXPECT_EQ(dwg::pagedClose(a), 0);
  for (int i = 0; i < dwg::pagePoolPageCount(); ++i) {
    EXPECT_EQ(dwg::pagePoolPages()[i].owner, -1);
    EXPECT_EQ(dwg::pagePoolPages()[i].holder, -1);
    EXPECT_EQ(dwg::pagePoolPages()[i].length, 0);
  }
  OpenFile b(pb);
  // This is the precondition of the check below: with the same handle and the same positions, a
  // page left over from the first file could be mistaken for one of the second.
  EXPECT_EQ(b.f->handle, handle);  // the operating system reuses the handle
  EXPECT_EQ(readAt(b.f, 0, 40), std::vector<uint8_t>(40, 'B'));
}

TEST(PagedFile, OpenFailuresAndTheTwentySlots) {
  TempDir dir;
  std::string path = dir.write("a.bin", pattern(10));
  Pool pool(4, 16);
  EXPECT_EQ(dwg::pagedOpen(dir.file("missing.bin").c_str(), "rb"), nullptr);
  // The mode has to begin with r: "+r" is refused although it contains one, while a plain "r" is
  // accepted below.
  for (const char* mode : {"wb", "a", "", "+r"}) EXPECT_EQ(dwg::pagedOpen(path.c_str(), mode), nullptr) << mode;
  std::vector<dwg::PagedFile*> files;
  for (int i = 0; i < dwg::kPagedFileSlots; ++i) files.push_back(dwg::pagedOpen(path.c_str(), "r"));
  for (dwg::PagedFile* f : files) ASSERT_NE(f, nullptr);
  EXPECT_EQ(dwg::pagedOpen(path.c_str(), "rb"), nullptr);
  EXPECT_EQ(dwg::pagedOpenCount(), dwg::kPagedFileSlots);
  dwg::pagedClose(files[5]);
  // The freed slot is handed out again at the same address, so files[5] is valid once more and the
  // loop below closes the reopened file too.
  EXPECT_EQ(dwg::pagedOpen(path.c_str(), "rb"), files[5]);
  for (dwg::PagedFile* f : files) dwg::pagedClose(f);
  EXPECT_EQ(dwg::pagedOpenCount(), 0);
  EXPECT_EQ(dwg::pagedClose(files[0]), -1);  // already closed
}

TEST(PagePool, EveryAllocationFailureReleasesWhatWasTaken) {
  // A pool of four pages takes at least five allocations, so letting 0 to 4 of them succeed makes
  // the creation fail at a different step each time.
  for (int allowed = 0; allowed < 5; ++allowed) {
    SCOPED_TRACE(allowed);
    dwg::failAllocationAfter(allowed);
    EXPECT_FALSE(dwg::pagePoolCreate(4, 16));
    // Switches the forced failure off again; left on, it would reach into later allocations.
    dwg::failAllocationAfter(-1);
    EXPECT_EQ(dwg::pagePoolPageCount(), 0);
  }
  // Refused are page counts below one, a size of zero, 24, which is not a power of two, and 32768,
  // which is one but exceeds the int16_t range.
  for (auto [pages, size] : {std::pair<int16_t, uint16_t>{0, 16}, {-1, 16}, {4, 0}, {4, 24}, {4, 32768}})
    EXPECT_FALSE(dwg::pagePoolCreate(pages, size)) << pages << " x " << size;
}

TEST(BufferPool, ClaimReleaseAndExhaustion) {
  ASSERT_TRUE(dwg::bufferPoolCreate(1, 512));
  EXPECT_EQ(dwg::bufferPoolBufferSize(), 512);
  uint8_t* first = dwg::bufferClaim(3);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(dwg::bufferClaim(4), nullptr);
  dwg::bufferRelease(4);  // not the owner: nothing changes
  EXPECT_EQ(dwg::bufferClaim(4), nullptr);
  dwg::bufferRelease(3);
  // With a single buffer, handle 4 can only get the one that handle 3 gave back.
  EXPECT_EQ(dwg::bufferClaim(4), first);
  dwg::bufferPoolDestroy();
  EXPECT_EQ(dwg::bufferClaim(1), nullptr);

  ASSERT_TRUE(dwg::bufferPoolCreate(2, 64));
  uint8_t* a = dwg::bufferClaim(1);
  uint8_t* b = dwg::bufferClaim(1);
  EXPECT_TRUE(a && b && a != b);
  dwg::bufferRelease(1);  // every buffer of the handle
  // Both buffers are free again after one release, and they are handed out in the same order as
  // before.
  EXPECT_EQ(dwg::bufferClaim(2), a);
  EXPECT_EQ(dwg::bufferClaim(2), b);
  dwg::bufferPoolDestroy();

  EXPECT_FALSE(dwg::bufferPoolCreate(0, 64));
  // Two buffers take at least three allocations, so each of these limits makes the creation fail,
  // and the reported size must stay 0.
  for (int allowed = 0; allowed < 3; ++allowed) {
    dwg::failAllocationAfter(allowed);
    EXPECT_FALSE(dwg::bufferPoolCreate(2, 64));
    dwg::failAllocationAfter(-1);
    EXPECT_EQ(dwg::bufferPoolBufferSize(), 0);
  }
}

}  // namespace
