// Write-behind output streams: writes, seeks, reads and tells as the drawing
// writer makes them give what an ordinary "w+b" stream gives, the file ends up
// with the same bytes, and a write the file refuses makes the stream fail at the
// latest at its close.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos.h"
#include "platform_fixture.h"

namespace {

class WriteBehindTest : public TempDirTest {};

// The same random operations on both streams, each with a stream buffer of 8 KiB
// as the drawing writer gives it, used as the drawing writer uses its output:
// writes, seeks to a position or to the end, reads after a seek, and the
// position asked right after a seek (the writer counts it on from there). Every
// result is compared as it comes. With `pastFirstMiB`, the streams first get more
// than the MiB written directly, so every operation meets chunks handed to the
// worker, and some steps rewrite a record as the writer does for a BLOCK record:
// read it back, write it again in place, go on at the end.
void runSameOperations(std::FILE* behind, std::FILE* plain, unsigned seed, bool pastFirstMiB = false) {
  std::vector<char> bufferA(8192), bufferB(8192);
  ASSERT_EQ(std::setvbuf(behind, bufferA.data(), _IOFBF, bufferA.size()), 0);
  ASSERT_EQ(std::setvbuf(plain, bufferB.data(), _IOFBF, bufferB.size()), 0);
  std::mt19937 random(seed);
  std::vector<char> data(300000), readA(70000), readB(70000);
  for (char& c : data) c = static_cast<char>(random());
  long position = 0, size = 0;  // counted as the writer counts them
  if (pastFirstMiB) {
    for (int i = 0; i < 4; ++i) {
      ASSERT_EQ(std::fwrite(data.data(), 1, data.size(), behind), data.size());
      ASSERT_EQ(std::fwrite(data.data(), 1, data.size(), plain), data.size());
    }
    position = size = static_cast<long>(4 * data.size());
  }
  for (int step = 0; step < 400; ++step) {
    SCOPED_TRACE(step);
    const unsigned what = random() % 10;
    if (pastFirstMiB && what == 9) {  // a record read back and rewritten in place
      const long at = static_cast<long>(random() % static_cast<unsigned long>(size - 64));
      char recordA[64], recordB[64];
      for (std::FILE* f : {behind, plain}) ASSERT_EQ(std::fseek(f, at, SEEK_SET), 0);
      ASSERT_EQ(std::fread(recordA, 1, 45, behind), 45u);
      ASSERT_EQ(std::fread(recordB, 1, 45, plain), 45u);
      ASSERT_TRUE(std::equal(recordA, recordA + 45, recordB));
      recordA[7] = static_cast<char>(random());
      for (std::FILE* f : {behind, plain}) {
        ASSERT_EQ(std::fseek(f, at, SEEK_SET), 0);
        ASSERT_EQ(std::fwrite(recordA, 1, 45, f), 45u);
      }
      if (random() % 2) {  // a long read across the rewritten record
        const long from = std::max(0L, at - static_cast<long>(random() % 40000));
        for (std::FILE* f : {behind, plain}) ASSERT_EQ(std::fseek(f, from, SEEK_SET), 0);
        const std::size_t a = std::fread(readA.data(), 1, 60000, behind);
        ASSERT_EQ(a, std::fread(readB.data(), 1, 60000, plain));
        ASSERT_TRUE(std::equal(readA.begin(), readA.begin() + static_cast<long>(a), readB.begin()));
      }
      for (std::FILE* f : {behind, plain}) ASSERT_EQ(std::fseek(f, position, SEEK_SET), 0);
      continue;
    }
    if (what < 5) {  // writes from a few bytes to several chunks
      const std::size_t n = random() % (what == 0 ? data.size() : 300);
      const std::size_t from = random() % (data.size() - n + 1);
      ASSERT_EQ(std::fwrite(data.data() + from, 1, n, behind), std::fwrite(data.data() + from, 1, n, plain));
      position += static_cast<long>(n);
      size = std::max(size, position);
      continue;
    }
    // A seek to a position (past the end included) or to the end.
    const bool toEnd = random() % 4 == 0;
    const long to = static_cast<long>(random() % static_cast<unsigned long>(std::max(size, 1L) + 5000));
    ASSERT_EQ(std::fseek(behind, toEnd ? 0 : to, toEnd ? SEEK_END : SEEK_SET),
              std::fseek(plain, toEnd ? 0 : to, toEnd ? SEEK_END : SEEK_SET));
    position = std::ftell(plain);
    ASSERT_EQ(std::ftell(behind), position);
    ASSERT_EQ(position, toEnd ? size : to);
    if (what < 8) {  // reads, also across the end
      const std::size_t n = random() % readA.size();
      const std::size_t a = std::fread(readA.data(), 1, n, behind);
      ASSERT_EQ(a, std::fread(readB.data(), 1, n, plain));
      ASSERT_TRUE(std::equal(readA.begin(), readA.begin() + static_cast<long>(a), readB.begin()));
      std::clearerr(behind);
      std::clearerr(plain);
      // Writing may follow reading only after a seek.
      position += static_cast<long>(a);
      ASSERT_EQ(std::fseek(behind, position, SEEK_SET), std::fseek(plain, position, SEEK_SET));
    }
  }
  EXPECT_EQ(std::fclose(behind), 0);
  EXPECT_EQ(std::fclose(plain), 0);
}

TEST_F(WriteBehindTest, BehavesAsAnOrdinaryStream) {
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    SCOPED_TRACE(seed);
    std::FILE* behind = platform::openWriteBehindStream("BEHIND.DWG");
    std::FILE* plain = platform::openStream("PLAIN.DWG", "w+b");
    ASSERT_NE(behind, nullptr);
    ASSERT_NE(plain, nullptr);
    runSameOperations(behind, plain, seed);
    EXPECT_TRUE(read("behind.dwg") == read("plain.dwg"));
  }
}

TEST_F(WriteBehindTest, BehavesAsAnOrdinaryStreamPastTheFirstMiB) {
  for (unsigned seed : {11u, 12u, 13u, 14u, 15u, 16u, 17u, 18u}) {
    SCOPED_TRACE(seed);
    std::FILE* behind = platform::openWriteBehindStream("BEHIND.DWG");
    std::FILE* plain = platform::openStream("PLAIN.DWG", "w+b");
    ASSERT_NE(behind, nullptr);
    ASSERT_NE(plain, nullptr);
    runSameOperations(behind, plain, seed, true);
    EXPECT_TRUE(read("behind.dwg") == read("plain.dwg"));
  }
}

TEST_F(WriteBehindTest, SettledDataIsInTheFileAndTruncatesWhatWasThere) {
  write("plan.dwg", std::string(100000, 'x'));
  std::FILE* out = platform::openWriteBehindStream("PLAN.DWG");
  ASSERT_NE(out, nullptr);
  const std::string text(70000, 'n');
  ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), out), text.size());
  EXPECT_EQ(platform::settleStream(out), 0);
  EXPECT_EQ(read("plan.dwg"), text);
  EXPECT_EQ(std::fclose(out), 0);
  EXPECT_EQ(platform::openWriteBehindStream("NODIR\\PLAN.DWG"), nullptr);
}

// The process may write at most `bytes` into a file (RLIMIT_FSIZE): a longer
// output is refused by the system, as a full disk would refuse it.
class SizeLimit {
 public:
  explicit SizeLimit(rlim_t bytes) {
    previousSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~SizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousSignal_);
  }

 private:
  rlimit previous_{};
  void (*previousSignal_)(int) = nullptr;
};

TEST_F(WriteBehindTest, RefusedWriteFailsTheStreamAtTheLatestAtItsClose) {
  const std::string block(50000, 'd');
  struct Row {
    const char* what;
    rlim_t limit;
    int blocks;  // of 50,000 bytes
    bool settle;
  };
  const Row rows[] = {
      {"refused while written directly", 100 * 1024, 3, false},
      {"refused in a chunk of the worker, found at the close", 1536 * 1024, 33, false},
      {"refused in a chunk, then much more written", 1536 * 1024, 80, false},
      {"refused in a chunk, found by settling", 1536 * 1024, 33, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SizeLimit limit(row.limit);
    std::FILE* out = platform::openWriteBehindStream("BIG.DWG");
    ASSERT_NE(out, nullptr);
    bool failed = false;
    for (int i = 0; i < row.blocks; ++i)
      failed = std::fwrite(block.data(), 1, block.size(), out) != block.size() || failed;
    if (row.settle) {
      const bool settled = platform::settleStream(out) == 0;
      EXPECT_FALSE(settled);
      failed = !settled || failed;
    }
    failed = std::fclose(out) != 0 || failed;
    EXPECT_TRUE(failed);
  }
  EXPECT_NE(platform::settleStream(nullptr), 0);
}

// An early sync that stands in for the system's: it notes the file's size when
// it starts, takes `delay`, and answers `answer`.
struct EarlySyncProbe {
  static inline std::atomic<int> started{0};
  static inline std::atomic<int> ended{0};
  static inline std::atomic<long long> firstSize{-1};
  static inline std::atomic<int> answer{0};
  static inline std::atomic<int> delayMs{0};

  static int sync(int fd) {
    struct stat info {};
    const long long size = fstat(fd, &info) == 0 ? static_cast<long long>(info.st_size) : -2;
    long long none = -1;
    firstSize.compare_exchange_strong(none, size);
    ++started;
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs.load()));
    // The descriptor is still open: the close waits for the sync.
    const int result = fcntl(fd, F_GETFD) == -1 ? EBADF : answer.load();
    ++ended;
    return result;
  }
  static void reset(int withAnswer, int withDelayMs) {
    started = ended = 0;
    firstSize = -1;
    answer = withAnswer;
    delayMs = withDelayMs;
  }
};

class EarlySyncTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    previous_ = platform::replaceEarlySync(EarlySyncProbe::sync);
  }
  void TearDown() override {
    platform::replaceEarlySync(previous_);
    TempDirTest::TearDown();
  }
  // Writes `mib` MiB into BIG.DWG in the writer's 8 KiB stream buffer; true when
  // every write and the close succeeded.
  static bool writeFile(int mib) {
    std::FILE* out = platform::openWriteBehindStream("BIG.DWG");
    if (out == nullptr) return false;
    std::vector<char> buffer(8192);
    std::setvbuf(out, buffer.data(), _IOFBF, buffer.size());
    const std::string block(1 << 20, 'e');
    bool written = true;
    for (int i = 0; i < mib; ++i) written = std::fwrite(block.data(), 1, block.size(), out) == block.size() && written;
    return std::fclose(out) == 0 && written;
  }

 private:
  platform::EarlySync previous_ = nullptr;
};

TEST_F(EarlySyncTest, LargeFileIsSyncedWhileItIsWrittenAndSmallOneNever) {
  EarlySyncProbe::reset(0, 0);
  ASSERT_TRUE(writeFile(15));
  EXPECT_EQ(EarlySyncProbe::started, 0);
  ASSERT_TRUE(writeFile(40));
  EXPECT_GE(EarlySyncProbe::started, 1);
  EXPECT_LE(EarlySyncProbe::started, 2);
  // The first sync starts once 16 MiB are in the file, long before its end.
  EXPECT_GE(EarlySyncProbe::firstSize, 16LL << 20);
  EXPECT_LT(EarlySyncProbe::firstSize, 40LL << 20);
  const std::set<std::string> files = entries();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(std::filesystem::file_size(at(*files.begin())), 40u << 20);
}

TEST_F(EarlySyncTest, CloseWaitsForTheSyncInFlightAndReportsItsFailure) {
  struct Row {
    const char* what;
    int answer;
    bool closes;
  };
  const Row rows[] = {
      {"a slow sync that succeeds", 0, true},
      {"a slow sync that fails", EIO, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // 18 MiB: the only sync starts near the end and is still running at the close.
    EarlySyncProbe::reset(row.answer, 300);
    EXPECT_EQ(writeFile(18), row.closes);
    EXPECT_EQ(EarlySyncProbe::started, 1);
    EXPECT_EQ(EarlySyncProbe::ended, 1);
  }
}

TEST_F(EarlySyncTest, FailedSyncFailsTheWritesAfterIt) {
  EarlySyncProbe::reset(EIO, 0);
  std::FILE* out = platform::openWriteBehindStream("BIG.DWG");
  ASSERT_NE(out, nullptr);
  const std::string block(1 << 20, 'f');
  bool failedBeforeClose = false;
  for (int i = 0; i < 64 && !failedBeforeClose; ++i)
    failedBeforeClose = std::fwrite(block.data(), 1, block.size(), out) != block.size() || std::fflush(out) != 0;
  EXPECT_TRUE(failedBeforeClose);
  EXPECT_NE(std::fclose(out), 0);
  EXPECT_EQ(EarlySyncProbe::started, 1);
}

}  // namespace
