// Files through the DOS layer: handles, streams, stamps, delete, the two renames, the
// second name, and the sequence in which a drawing is replaced by its new copy.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform_fixture.h"

namespace {

// Drives the DOS layer's file calls inside a fresh temporary directory and checks the outcome on
// the host side. Most tests create files directly under their host spelling, call the layer with
// the upper-case or short DOS name, then look at the directory entries, contents, inode or
// modification time without going through the layer. Relative DOS names work because the base
// fixture makes the temporary directory the current one. The stamp tests at the end add helpers
// that set and read times directly on the host and build packed DOS stamps for comparison.
class FilesTest : public TempDirTest {};

using Set = std::set<std::string>;

// The batch's steps for one drawing: a new copy under ".$$$", then the old one
// becomes the backup (or is deleted) and the copy takes the drawing's name.
void replaceLikeTheBatch(const std::string& drawing, const std::string& backup, const std::string& temp,
                         bool keepBackup) {
  // A fatal assertion in this helper returns from the helper alone; the calling test carries on
  // with its own checks.
  std::FILE* out = platform::openStream(temp.c_str(), "w+b");
  ASSERT_NE(out, nullptr);
  std::fputs("new", out);
  ASSERT_EQ(std::fclose(out), 0);
  if (keepBackup) {
    // The result is ignored because a first run has no backup to delete. The call must still come
    // before the rename, which refuses a name that is already taken.
    platform::deleteFile(backup.c_str());
    ASSERT_EQ(platform::renameFile(drawing.c_str(), backup.c_str()), 0);
  } else {
    ASSERT_EQ(platform::deleteFile(drawing.c_str()), 0);
  }
  // This has to come last: the drawing's name is free only once the old file has been renamed or
  // deleted.
  ASSERT_EQ(platform::renameFile(temp.c_str(), drawing.c_str()), 0);
}

// The rows "plan.dwg" and "site plan 2.dwg" of the layer's table of examples, as the
// batch drives the layer.
TEST_F(FilesTest, ReplacingADrawingKeepsTheUsersSpelling) {
  const struct {
    const char* host;
    const char* drawing;
    const char* backup;
    const char* temp;
    bool keepBackup;
    Set after;
  } cases[] = {
      {"plan.dwg", "C:PLAN.DWG", "C:PLAN.bk1", "C:PLAN.$$$", true, {"plan.dwg", "plan.bk1"}},
      {"plan.dwg", "C:PLAN.DWG", "C:PLAN.bk1", "C:PLAN.$$$", false, {"plan.dwg"}},
      {"site plan 2.dwg", "C:SITEPL~1.DWG", "C:SITEPL~1.bk1", "C:SITEPL~1.$$$", true,
       {"site plan 2.dwg", "site plan 2.bk1"}},
      {"Plan.DWG", "C:PLAN.DWG", "C:PLAN.bk1", "C:PLAN.$$$", true, {"Plan.DWG", "Plan.BK1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.host) + (c.keepBackup ? " with backup" : " without backup"));
    // entries() returns a finished set, so removing files in the loop does not disturb a directory
    // walk in progress.
    for (const std::string& name : entries()) std::filesystem::remove_all(at(name));
    write(c.host, "old");
    // Drops the two characters of "C:", since a search reports bare names: "C:PLAN.DWG" is
    // expected back as "PLAN.DWG".
    const std::string drawingName = std::string(c.drawing).substr(2);
    EXPECT_EQ(findAll(c.drawing), std::vector<std::string>{drawingName});
    replaceLikeTheBatch(c.drawing, c.backup, c.temp, c.keepBackup);
    // Comparing the whole set also shows that the temporary copy is gone and that no second
    // spelling of the drawing has appeared.
    EXPECT_EQ(entries(), c.after);
    EXPECT_EQ(read(c.host), "new");
  }
}

TEST_F(FilesTest, DeleteFailsForMissingFilesAndDirectories) {
  write("plan.dwg");
  makeDir("dir.dwg");
  EXPECT_NE(platform::deleteFile("C:GONE.DWG"), 0);
  EXPECT_NE(platform::deleteFile("C:DIR.DWG"), 0);
  // The pattern would match both entries if it were expanded. The next delete succeeds only if
  // plan.dwg is still there.
  EXPECT_NE(platform::deleteFile("C:*.DWG"), 0);
  EXPECT_EQ(platform::deleteFile("C:PLAN.DWG"), 0);
  EXPECT_NE(platform::deleteFile("C:PLAN.DWG"), 0);
  EXPECT_EQ(entries(), Set{"dir.dwg"});
}

TEST_F(FilesTest, RenameNeverReplaces) {
  write("plan.dwg", "drawing");
  write("plan.bk1", "backup");
  EXPECT_NE(platform::renameFile("PLAN.DWG", "PLAN.BK1"), 0);
  EXPECT_NE(platform::renameFile("PLAN.DWG", "plan.dwg"), 0);  // the source itself is taken
  EXPECT_NE(platform::renameFile("GONE.DWG", "NEW.DWG"), 0);
  EXPECT_NE(platform::renameFile("PLAN.DWG", "NODIR\\PLAN.DWG"), 0);
  makeDir("plan.old");
  EXPECT_NE(platform::renameFile("PLAN.DWG", "PLAN.OLD"), 0);  // a directory in the way
  // Removed again so that the final listing holds just the two files written at the start.
  std::filesystem::remove(at("plan.old"));
  // A name of 304 characters, over the 255 bytes that common Linux file systems allow for one
  // component.
  EXPECT_NE(platform::renameFile("PLAN.DWG", (std::string(300, 'N') + ".DWG").c_str()), 0);
  // The extra parentheses are needed because the preprocessor would otherwise split the macro's
  // arguments at the comma inside the braces.
  EXPECT_EQ(entries(), (Set{"plan.dwg", "plan.bk1"}));
  EXPECT_EQ(read("plan.dwg"), "drawing");
  EXPECT_EQ(read("plan.bk1"), "backup");
}

TEST_F(FilesTest, ReplaceFileSwapsTheTargetInOneRename) {
  write("plan.dwg", "old");
  write("plan.$$$", "new");
  struct stat before {};
  // The inode is taken before the replacement, while the new file still has its temporary name, so
  // that it can be recognised afterwards.
  ASSERT_EQ(stat(at("plan.$$$").c_str(), &before), 0);
  ASSERT_EQ(platform::replaceFile("C:PLAN.$$$", "C:PLAN.DWG"), 0);
  struct stat after {};
  ASSERT_EQ(stat(at("plan.dwg").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);  // the new file itself took the name: no copy
  EXPECT_EQ(read("plan.dwg"), "new");
  EXPECT_EQ(entries(), Set{"plan.dwg"});
  // Without a target it is created after the siblings' spelling.
  write("plan.$$$", "newer");
  ASSERT_EQ(platform::replaceFile("C:PLAN.$$$", "C:PLAN.BK1"), 0);
  EXPECT_EQ(entries(), (Set{"plan.dwg", "plan.bk1"}));
  // With no source the call must fail before it touches the target, which the next line confirms
  // by its content.
  EXPECT_NE(platform::replaceFile("C:GONE.$$$", "C:PLAN.DWG"), 0);
  EXPECT_EQ(read("plan.dwg"), "new");
  // A directory in the way stops it, and the new file keeps its temporary name.
  write("plan.$$$", "newest");
  // Creates both levels, so the directory in the way is not empty either.
  makeDir("plan.old/inside");
  EXPECT_NE(platform::replaceFile("C:PLAN.$$$", "C:PLAN.OLD"), 0);
  EXPECT_EQ(read("plan.$$$"), "newest");
}

// A second name for a file: the same file (no copy), spelled after its siblings,
// and never in place of an existing entry.
TEST_F(FilesTest, LinkFileGivesASecondNameAndNeverReplaces) {
  write("site plan 2.dwg", "drawing");
  ASSERT_EQ(platform::linkFile("C:SITEPL~1.DWG", "C:SITEPL~1.BK1"), 0);
  struct stat drawing {}, backup {};
  ASSERT_EQ(stat(at("site plan 2.dwg").c_str(), &drawing), 0);
  ASSERT_EQ(stat(at("site plan 2.bk1").c_str(), &backup), 0);
  EXPECT_EQ(backup.st_ino, drawing.st_ino);
  // The link count is two when both names refer to one file; a copy would leave it at one.
  EXPECT_EQ(drawing.st_nlink, 2u);
  write("plan.dwg", "plan");
  write("plan.old", "old");
  makeDir("plan.dir");
  const struct {
    const char* from;
    const char* to;
  } refused[] = {
      {"C:PLAN.DWG", "C:PLAN.OLD"},         // a file in the way
      {"C:PLAN.DWG", "C:PLAN.DIR"},         // a directory in the way
      {"C:PLAN.DWG", "C:plan.dwg"},         // the file itself
      {"C:GONE.DWG", "C:GONE.BK1"},         // no such file
      {"C:PLAN.DWG", "C:NODIR\\PLAN.BK1"},  // no such directory
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(std::string(r.from) + " -> " + r.to);
    EXPECT_NE(platform::linkFile(r.from, r.to), 0);
  }
  // The full listing shows that no refused call left a new name behind, such as a GONE.BK1.
  EXPECT_EQ(entries(), (Set{"site plan 2.dwg", "site plan 2.bk1", "plan.dwg", "plan.old", "plan.dir"}));
  EXPECT_EQ(read("plan.old"), "old");
}

TEST_F(FilesTest, SyncFile) {
  write("plan.dwg");
  EXPECT_EQ(platform::syncFile("PLAN.DWG"), 0);
  EXPECT_NE(platform::syncFile("GONE.DWG"), 0);
}

TEST_F(FilesTest, SyncsOnWorkerThreads) {
  write("plan.dwg");
  write("site.dwg");
  makeDir("x");
  write("x/a.dwg");
  // Zero is the answer for a sync that could not begin, so valid tickets are positive and ending
  // ticket 0 gives -1.
  EXPECT_EQ(platform::beginSync("GONE.DWG"), 0);
  EXPECT_EQ(platform::endSync(0), -1);
  // More tickets than workers, ended in another order than begun.
  std::vector<int> tickets;
  // Alternates between two files, five syncs each, so several tickets are open for the same file
  // at once.
  for (int i = 0; i < 10; ++i) tickets.push_back(platform::beginSync(i % 2 ? "PLAN.DWG" : "SITE.DWG"));
  for (int ticket : tickets) EXPECT_GT(ticket, 0);
  // A set drops duplicates, so the sizes agree only if the ten tickets all differ.
  EXPECT_EQ(std::set<int>(tickets.begin(), tickets.end()).size(), tickets.size());
  for (auto t = tickets.rbegin(); t != tickets.rend(); ++t) EXPECT_EQ(platform::endSync(*t), 0);
  EXPECT_EQ(platform::endSync(tickets.front()), -1);  // each ticket ends once
  EXPECT_EQ(platform::syncFolderOf("X\\A.DWG"), 0);
  // The folder X exists here; the missing file alone makes the call fail.
  EXPECT_EQ(platform::syncFolderOf("X\\GONE.DWG"), -1);
}

TEST_F(FilesTest, FileIdentityIsOneForEveryNameOfAFile) {
  write("plan.dwg", "same");
  write("copy.dwg", "same");
  ASSERT_EQ(link(at("plan.dwg").c_str(), at("second.dwg").c_str()), 0);
  write("longername.dwg");
  // Turns the bool and the output parameter into one optional value, so that identities and failed
  // look-ups can be compared directly.
  const auto identity = [](const char* name) {
    platform::FileIdentity id;
    return platform::fileIdentity(name, id) ? std::optional(id) : std::nullopt;
  };
  // Two empty optionals compare equal, so this must hold before the comparisons with PLAN.DWG mean
  // anything.
  ASSERT_TRUE(identity("PLAN.DWG"));
  EXPECT_EQ(identity("PLAN.DWG"), identity("c:plan.dwg"));
  EXPECT_EQ(identity("PLAN.DWG"), identity("SECOND.DWG"));
  EXPECT_EQ(identity("LONGER~1.DWG"), identity("longername.dwg"));
  // Equal content is not enough: the copy has the same bytes but is a file of its own.
  EXPECT_NE(identity("PLAN.DWG"), identity("COPY.DWG"));
  EXPECT_FALSE(identity("GONE.DWG"));
}

TEST_F(FilesTest, HandleReadsGiveTheFilesBytesAtEveryPosition) {
  std::string content(200000, '\0');
  // The fixed seed gives the same bytes, seeks and read sizes on each run, so a failing step can
  // be repeated.
  std::mt19937 random(7);
  for (char& c : content) c = static_cast<char>(random());
  write("plan.dwg", content);
  const int handle = platform::openRead("PLAN.DWG");
  ASSERT_GE(handle, 0);
  // Must hold the largest read made below, 65536 + 79999 = 145535 bytes.
  std::vector<char> buffer(150000);
  std::size_t position = 0;
  for (int step = 0; step < 300; ++step) {
    SCOPED_TRACE(step);
    // Mostly short reads one after the other, as the paged reader makes them;
    // sometimes a seek anywhere (past the end included) or a read of 64 KiB and more.
    if (random() % 5 == 0) {
      position = random() % 210000;
      ASSERT_TRUE(platform::seekHandle(handle, static_cast<int32_t>(position)));
    }
    const uint32_t n = random() % 8 == 0 ? 65536 + random() % 80000 : random() % 5000;
    // The bytes left before the end, capped at the request. From position 198000 a read of 4000
    // gives 2000; from 205000 it gives 0.
    const std::size_t expected = position < content.size() ? std::min<std::size_t>(n, content.size() - position) : 0;
    ASSERT_EQ(platform::readHandle(handle, buffer.data(), n), static_cast<int32_t>(expected));
    // After a seek past the end the position exceeds the content, so it is clamped to keep the
    // iterator within range; nothing is compared then.
    ASSERT_TRUE(std::equal(buffer.begin(), buffer.begin() + static_cast<long>(expected),
                           content.begin() + static_cast<long>(std::min(position, content.size()))));
    // Mirrors the handle's own position, which moves by the bytes delivered and not by the bytes
    // requested.
    position += expected;
  }
  // Bytes written after the end was read are there at the next read.
  ASSERT_TRUE(platform::seekHandle(handle, static_cast<int32_t>(content.size() - 10)));
  ASSERT_EQ(platform::readHandle(handle, buffer.data(), 100), 10);
  // The temporary stream is destroyed at the end of the statement, which flushes and closes it
  // before the next read. No seek follows, so the handle must continue from the old end.
  std::ofstream(at("plan.dwg"), std::ios::binary | std::ios::app) << "appended";
  ASSERT_EQ(platform::readHandle(handle, buffer.data(), 100), 8);
  EXPECT_EQ(std::string(buffer.data(), 8), "appended");
  EXPECT_EQ(platform::closeHandle(handle), 0);
  EXPECT_FALSE(platform::seekHandle(handle, 0));
}

TEST_F(FilesTest, OpenReadTakesExistingRegularFilesOnly) {
  write("plan.dwg", "0123456789");
  makeDir("dir.dwg");
  std::filesystem::create_symlink(at("plan.dwg"), at("link.dwg"));
  // A plain blocking open of a pipe for reading waits for a writer, so the layer has to refuse
  // this one without hanging the test.
  ASSERT_EQ(mkfifo(at("pipe.dwg").c_str(), 0600), 0);
  for (const char* name : {"GONE.DWG", "DIR.DWG", "PIPE.DWG", "\\DEV\\NULL", "C:"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(platform::openRead(name), -1);
    EXPECT_EQ(platform::openStream(name, "rb"), nullptr);
  }
  const int handle = platform::openRead("LINK.DWG");
  ASSERT_GE(handle, 0);
  // The size is that of the ten-byte target, not of the symbolic link.
  EXPECT_EQ(platform::handleSize(handle), 10);
  // Zero-filled so that the four bytes read below end as a C string.
  char buffer[16] = {};
  EXPECT_TRUE(platform::seekHandle(handle, 6));
  EXPECT_EQ(platform::readHandle(handle, buffer, sizeof buffer), 4);
  EXPECT_STREQ(buffer, "6789");
  EXPECT_EQ(platform::readHandle(handle, buffer, sizeof buffer), 0);
  EXPECT_FALSE(platform::seekHandle(handle, -1));
  EXPECT_EQ(platform::closeHandle(handle), 0);
}

TEST_F(FilesTest, StreamsReadExistingAndCreateOrTruncate) {
  write("plan.dwg", "old content");
  std::FILE* in = platform::openStream("C:PLAN.DWG", "r");
  ASSERT_NE(in, nullptr);
  char line[32] = {};
  ASSERT_NE(std::fgets(line, sizeof line, in), nullptr);
  EXPECT_STREQ(line, "old content");
  std::fclose(in);
  std::FILE* out = platform::openStream("PLAN.DWG", "w+b");
  ASSERT_NE(out, nullptr);
  std::fputs("new", out);
  // C requires a repositioning call between writing and reading on an update stream; it also
  // flushes the text.
  std::rewind(out);
  EXPECT_EQ(std::fgetc(out), 'n');
  std::fclose(out);
  EXPECT_EQ(entries(), Set{"plan.dwg"});
  // The old text was longer than "new", so leftovers would show here if the file had not been
  // truncated.
  EXPECT_EQ(read("plan.dwg"), "new");
  EXPECT_EQ(platform::openStream("PLAN.DWG", "x"), nullptr);
}

TEST_F(FilesTest, DeviceFullOpensForWritingAndReportsTheFailure) {
  std::FILE* out = platform::openStream("\\DEV\\FULL", "w+b");
  ASSERT_NE(out, nullptr);
  // The text only goes into the stream's buffer here; the device rejects it when the flush writes
  // it out.
  std::fputs("data", out);
  EXPECT_NE(std::fflush(out), 0);
  EXPECT_EQ(errno, ENOSPC);
  std::fclose(out);
}

class StampTest : public FilesTest {
 protected:
  void setMtime(const std::string& name, std::time_t when) {
    // The first entry is the access time, the second the modification time, both in whole seconds.
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, at(name).c_str(), times, 0), 0);
  }
  std::time_t mtime(const std::string& name) {
    struct stat info {};
    EXPECT_EQ(stat(at(name).c_str(), &info), 0);
    return info.st_mtime;
  }
  // Builds the packed DOS form: date in the high half, time in the low half, seconds halved.
  // 2023-06-15 13:45:30 gives date 0x56CF and time 0x6DAF, so 0x56CF6DAF. Nothing is
  // range-checked, which lets a later test build impossible dates.
  static uint32_t pack(int year, int month, int day, int hour, int minute, int second) {
    const uint32_t date = static_cast<uint32_t>(((year - 1980) << 9) | (month << 5) | day);
    const uint32_t time = static_cast<uint32_t>((hour << 11) | (minute << 5) | (second / 2));
    return date << 16 | time;
  }
};

TEST_F(StampTest, StampIsTheLocalModificationTime) {
  write("plan.dwg");
  // Odd seconds round down, so 13:45:31 is expected as 13:45:30. EST5 is five hours behind UTC,
  // which turns the same moment into 08:45:30. Times outside 1980 to 2107 are held at the nearest
  // end.
  const struct {
    const char* zone;
    std::time_t mtime;
    uint32_t stamp;
  } cases[] = {
      {"UTC0", 1686836731, pack(2023, 6, 15, 13, 45, 30)},  // 2023-06-15 13:45:31 UTC
      {"EST5", 1686836731, pack(2023, 6, 15, 8, 45, 30)},
      {"UTC0", 315532800, pack(1980, 1, 1, 0, 0, 0)},       // the first DOS second
      {"UTC0", 315532799, pack(1980, 1, 1, 0, 0, 0)},       // 1979 reads as 1980
      {"UTC0", 0, pack(1980, 1, 1, 0, 0, 0)},
      {"UTC0", 4354819199, pack(2107, 12, 31, 23, 59, 58)},  // 2107-12-31 23:59:59
      {"UTC0", 4354819200, pack(2107, 12, 31, 23, 59, 58)},  // 2108 reads as the last DOS time
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.mtime));
    // Setting TZ through this object also calls tzset, and its destructor restores the old zone at
    // the end of each row.
    ScopedEnv zone("TZ", c.zone);
    setMtime("plan.dwg", c.mtime);
    const int handle = platform::openRead("PLAN.DWG");
    ASSERT_GE(handle, 0);
    uint32_t stamp = 0;
    EXPECT_TRUE(platform::getFileStamp(handle, stamp));
    EXPECT_EQ(stamp, c.stamp);
    platform::closeHandle(handle);
  }
}

TEST_F(StampTest, SetStampSetsTheModificationTimeInLocalTime) {
  write("plan.dwg");
  // The same stamp read as EST5 local time is a moment five hours later in UTC, hence the added 5
  // * 3600. The seconds are even, so each stamp survives the round trip exactly.
  const struct {
    const char* zone;
    uint32_t stamp;
    std::time_t mtime;
  } cases[] = {
      {"UTC0", pack(1990, 1, 2, 3, 4, 6), 631249446},
      {"EST5", pack(1990, 1, 2, 3, 4, 6), 631249446 + 5 * 3600},
      {"UTC0", pack(2024, 2, 29, 23, 59, 58), 1709251198},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    ScopedEnv zone("TZ", c.zone);
    const int handle = platform::openRead("PLAN.DWG");
    ASSERT_GE(handle, 0);
    // The handle was opened for reading, so setting the stamp must not depend on write access
    // through it.
    EXPECT_TRUE(platform::setFileStamp(handle, c.stamp));
    uint32_t back = 0;
    EXPECT_TRUE(platform::getFileStamp(handle, back));
    EXPECT_EQ(back, c.stamp);
    platform::closeHandle(handle);
    // Checked on the host after the close, so the time must also outlast the handle.
    EXPECT_EQ(mtime("plan.dwg"), c.mtime);
  }
}

TEST_F(StampTest, StampsThatAreNoDateAreRefused) {
  write("plan.dwg");
  ScopedEnv zone("TZ", "UTC0");
  setMtime("plan.dwg", 1686836731);
  const int handle = platform::openRead("PLAN.DWG");
  ASSERT_GE(handle, 0);
  // Each stamp breaks one field, and the bad value still fits its bits. February 29 fails because
  // 1990 is no leap year, and second 60 is stored as 30 where the highest valid value is 29.
  for (uint32_t stamp : {pack(1990, 0, 1, 0, 0, 0), pack(1990, 13, 1, 0, 0, 0), pack(1990, 2, 29, 0, 0, 0),
                         pack(1990, 4, 31, 0, 0, 0), pack(1990, 1, 0, 0, 0, 0), pack(1990, 1, 1, 24, 0, 0),
                         pack(1990, 1, 1, 0, 60, 0), pack(1990, 1, 1, 0, 0, 60)}) {
    SCOPED_TRACE(stamp);
    EXPECT_FALSE(platform::setFileStamp(handle, stamp));
  }
  platform::closeHandle(handle);
  // The refused stamps must leave the time set at the start untouched.
  EXPECT_EQ(mtime("plan.dwg"), 1686836731);
  uint32_t stamp = 0;
  EXPECT_FALSE(platform::getFileStamp(-1, stamp));
  EXPECT_FALSE(platform::setFileStamp(-1, pack(1990, 1, 1, 0, 0, 0)));
}

}  // namespace
