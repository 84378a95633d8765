// Chosen failures of whole runs on the failing host (tests/hosts/): a folder
// whose sync fails, a sync that fails with EROFS or EINVAL, a worker process
// that cannot capture its output. Each run's status and messages name the
// drawings not done, and no drawing is lost.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <vector>

#include "generated_drawing.h"
#include "hosts/forwarding_host.h"
#include "hosts/hosted_run.h"
#include "platform/dos.h"
#include "platform/host_fs.h"
#include "platform_fixture.h"

namespace {

constexpr int kDrawings = 3;

std::string drawingName(int i) { return "d" + std::to_string(i); }
std::string dosName(int i) { return "C:D" + std::to_string(i) + ".DWG"; }

class FaultCasesTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    makeDir("base");
    for (int i = 0; i < kDrawings; ++i) {
      ASSERT_TRUE(generated::make(at("base/" + drawingName(i) + ".dwg"), static_cast<int16_t>(i),
                                  0, 21 + i));
      original_.push_back(read("base/" + drawingName(i) + ".dwg"));
    }
  }

  // One run in a fresh folder with the fault given, on `workers` processes.
  // `syncApart`: the file system cannot be synced whole, so each new copy is
  // synced alone.
  hosted::Result run(const std::string& dir, const std::string& fault, const char* workers,
                     bool backups = true, bool syncApart = false) {
    backups_ = backups;
    makeDir(dir);
    for (int i = 0; i < kDrawings; ++i)
      write(dir + "/" + drawingName(i) + ".dwg", original_[static_cast<std::size_t>(i)]);
    write(dir + "/TALVIREN.INI",
          std::string("[DWGFiles]\nCreateBackupDWG=") + (backups ? "True" : "False") + "\n");
    hosted::Plan plan{at(dir),
                      {"*", "/X"},
                      {{"TALVIREN_WORKERS", workers}, {"TALVIREN_TEST_FAULT", fault}}};
    if (syncApart) plan.environment.push_back({"TALVIREN_TEST_SYNC_APART", "1"});
    return hosted::runAll(TALVIREN_HOSTED_EXE, {plan}, 1).at(0);
  }

  // Which drawings the run rewrote; each one not rewritten is its original.
  std::vector<bool> rewritten(const std::string& dir) {
    std::vector<bool> done;
    for (int i = 0; i < kDrawings; ++i) {
      const std::string now = read(dir + "/" + drawingName(i) + ".dwg");
      done.push_back(now != original_[static_cast<std::size_t>(i)]);
      if (done.back() && backups_) {
        EXPECT_EQ(read(dir + "/" + drawingName(i) + ".bk1"), original_[static_cast<std::size_t>(i)]);
      }
    }
    return done;
  }

  // True when the host can sync the test folder's file system whole.
  bool wholeSyncHere() {
    const int fd = open(at("base").c_str(), O_RDONLY | O_DIRECTORY);
    const bool whole = fd >= 0 && platform::posixHost().syncFileSystem(fd) == 0;
    if (fd >= 0) close(fd);
    return whole;
  }

  std::vector<std::string> original_;
  bool backups_ = true;
};

// The folder's sync at the end fails: every drawing is rewritten, but their new
// names may not be on the disk, so the run ends with the status of drawings not
// done and names them. On worker processes the worker whose folder sync failed
// names its own drawings. With backups the folder is also synced once before the
// group's replacements (the three drawings are one group), so the second folder
// sync is the last one.
TEST_F(FaultCasesTest, AFailedFolderSyncEndsWithTheStatusOfDrawingsNotDone) {
  struct Row {
    const char* fault;
    const char* workers;
    bool backups;
  };
  const Row rows[] = {{"2:eio:sync@folder", "1", true},
                      {"2:erofs:sync@folder", "1", true},
                      {"1:eio:sync@folder", "1", false},
                      {"1:eio:sync@folder", "3", false}};
  int k = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.fault) + " on " + row.workers + (row.backups ? ", backups" : ""));
    const std::string dir = "run" + std::to_string(k++);
    const hosted::Result r = run(dir, row.fault, row.workers, row.backups);
    EXPECT_EQ(r.status, 2) << r.out;
    const std::size_t line = r.out.find("Unable to sync the folder of ");
    ASSERT_NE(line, std::string::npos) << r.out;
    const std::string text = r.out.substr(line, r.out.find('\n', line) - line);
    int named = 0;
    for (int i = 0; i < kDrawings; ++i) named += text.find(dosName(i)) != std::string::npos;
    // One process syncs the folder once for all; a worker, for its own drawing.
    EXPECT_EQ(named, std::string(row.workers) == "1" ? kDrawings : 1) << text;
    for (bool done : rewritten(dir)) EXPECT_TRUE(done);
  }
}

// EROFS on the sync of a new copy synced alone (the file system went read-only
// after the copy was written) leaves the drawing as it was, named, with status
// 2; EINVAL (a file system without sync) has nothing to make durable and counts
// as done.
TEST_F(FaultCasesTest, ReadOnlyAfterWritingFailsAndNoSyncAtAllCountsAsDone) {
  {
    const hosted::Result r = run("erofs", "1:erofs:sync", "1", true, true);
    EXPECT_EQ(r.status, 2) << r.out;
    const std::vector<bool> done = rewritten("erofs");
    int left = 0;
    for (int i = 0; i < kDrawings; ++i)
      if (!done[static_cast<std::size_t>(i)]) {
        ++left;
        EXPECT_NE(r.out.find("Unable to write C:D" + std::to_string(i) + ".$$$ to the disk"),
                  std::string::npos)
            << r.out;
      }
    EXPECT_EQ(left, 1);
  }
  {
    const hosted::Result r = run("einval", "1:einval:sync", "1", true, true);
    EXPECT_EQ(r.status, 0) << r.out;
    for (bool done : rewritten("einval")) EXPECT_TRUE(done);
  }
}

// The new copies of a group made durable by one sync of their file system: a
// write error found in one copy's data afterwards leaves that drawing as it was,
// named, with status 2, and the others done; a failed sync of the file system
// (the error may be another program's) has each copy synced alone, which here
// succeeds, so every drawing is done. With one process the three drawings are
// one group.
TEST_F(FaultCasesTest, AGroupSyncedTogetherFailsOnlyTheDrawingWhoseDataFailed) {
  if (!wholeSyncHere()) GTEST_SKIP() << "the test folder's file system cannot be synced whole";
  struct Row {
    const char* fault;
    int left;  // drawings left as they were
  };
  const Row rows[] = {{"2:eio:checkWrittenData", 1},
                      {"3:eio:checkWrittenData", 1},
                      {"1:eio:syncFileSystem", 0},
                      {"1:erofs:syncFileSystem", 0}};
  int k = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fault);
    const std::string dir = "group" + std::to_string(k++);
    const hosted::Result r = run(dir, row.fault, "1");
    EXPECT_EQ(r.status, row.left > 0 ? 2 : 0) << r.out;
    const std::vector<bool> done = rewritten(dir);
    int left = 0;
    for (int i = 0; i < kDrawings; ++i) {
      const bool named = r.out.find("Unable to write C:D" + std::to_string(i) +
                                    ".$$$ to the disk") != std::string::npos;
      EXPECT_EQ(named, !done[static_cast<std::size_t>(i)]) << r.out;
      left += done[static_cast<std::size_t>(i)] ? 0 : 1;
    }
    EXPECT_EQ(left, row.left) << r.out;
  }
}

// Counts the syncs of each kind, and refuses the sync of the whole file system
// (ENOSYS) when asked to.
class CountingSyncsHost : public test_host::ForwardingHost {
 public:
  bool admit(test_host::Call call, test_host::Args&) override {
    if (call == test_host::Call::checkWrittenData) ++checks;
    if (call == test_host::Call::startWriteback) ++starts;
    if (call == test_host::Call::sync) ++syncs;  // also on the sync threads
    if (call != test_host::Call::syncFileSystem) return true;
    ++wholes;
    errno = ENOSYS;
    return !refuseWhole;
  }
  std::atomic<int> wholes{0}, checks{0}, syncs{0}, starts{0};
  bool refuseWhole = false;
};

// A group of files is synced by one sync of its file system, and each file's
// data then checked; a file alone gets its own sync; where the file system
// cannot be synced whole, each file is synced alone, and the whole sync is not
// tried again for that file system. Every file that waits for the sync of its
// file system has its writing to the disk started as it is handed over.
TEST_F(FaultCasesTest, AGroupTakesOneSyncOfItsFileSystemAndALoneFileItsOwn) {
  if (!wholeSyncHere()) GTEST_SKIP() << "the test folder's file system cannot be synced whole";
  struct Row {
    const char* what;
    int files;
    bool refuseWhole;
    int wholes, checks, syncs, starts;
  };
  const Row rows[] = {{"a file alone", 1, false, 0, 0, 1, 1},
                      {"a group", 3, false, 1, 3, 0, 3},
                      {"a group, no whole sync", 3, true, 1, 0, 3, 3},
                      {"a group after that", 2, false, 0, 0, 2, 0}};
  CountingSyncsHost host;
  platform::useHost(&host);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    host.wholes = host.checks = host.syncs = host.starts = 0;
    host.refuseWhole = row.refuseWhole;
    std::vector<int> tickets;
    for (int i = 0; i < row.files; ++i)
      tickets.push_back(platform::beginSync(("BASE\\" + drawingName(i) + ".DWG").c_str()));
    for (int ticket : tickets) EXPECT_EQ(platform::endSync(ticket), 0);
    EXPECT_EQ(host.wholes, row.wholes);
    EXPECT_EQ(host.checks, row.checks);
    EXPECT_EQ(host.syncs, row.syncs);
    EXPECT_EQ(host.starts, row.starts);
  }
  platform::useHost(nullptr);
}

// A worker that cannot capture its output serves nothing: the drawing it was
// given is named as left unchanged and the run stops with status 1, never with
// a message about another drawing.
TEST_F(FaultCasesTest, AWorkerWithoutOutputCaptureNamesTheDrawingItWasGiven) {
  const hosted::Result r = run("capture", "1:eio:captureStandardOutput", "3");
  EXPECT_EQ(r.status, 1) << r.out;
  const std::size_t line = r.out.find(" left unchanged: its worker process could not capture");
  ASSERT_NE(line, std::string::npos) << r.out;
  const std::size_t start = r.out.rfind('\n', line) + 1;
  const std::string drawing = r.out.substr(start, line - start);
  const std::vector<bool> done = rewritten("capture");
  bool found = false;
  for (int i = 0; i < kDrawings; ++i)
    if (drawing == dosName(i)) {
      found = true;
      EXPECT_FALSE(done[static_cast<std::size_t>(i)]) << drawing << " is as it was";
    }
  EXPECT_TRUE(found) << drawing;
  EXPECT_EQ(r.out.find("ended abnormally"), std::string::npos) << r.out;
}

// Every sync fails with the error given.
class SyncFailsHost : public test_host::ForwardingHost {
 public:
  explicit SyncFailsHost(int error) : error_(error) {}
  bool admit(test_host::Call call, test_host::Args&) override {
    if (call != test_host::Call::sync && call != test_host::Call::syncData) return true;
    errno = error_;
    return false;
  }

 private:
  int error_;
};

// What a failed sync means by the kind of file: EINVAL never loses data (the
// file or its file system has no sync); EROFS does on a regular file or a
// folder (written to, then turned read-only), not on a pipe.
TEST_F(FaultCasesTest, WhichFailedSyncsCountAsSynced) {
  ASSERT_EQ(mkfifo(at("pipe").c_str(), 0600), 0);
  write("file", "data");
  struct Row {
    const char* name;
    int error;
    bool file, folder, pipe;  // counts as synced
  };
  const Row rows[] = {{"EINVAL", EINVAL, true, true, true}, {"EROFS", EROFS, false, false, true},
                      {"EIO", EIO, false, false, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SyncFailsHost host(row.error);
    platform::useHost(&host);
    const int file = open(at("file").c_str(), O_RDONLY);
    const int folder = open(at("").c_str(), O_RDONLY | O_DIRECTORY);
    const int pipe = open(at("pipe").c_str(), O_RDONLY | O_NONBLOCK);
    EXPECT_EQ(platform::host::syncDescriptor(file), row.file);
    EXPECT_EQ(platform::host::syncDescriptorData(file), row.file);
    EXPECT_EQ(platform::host::syncDescriptor(folder), row.folder);
    EXPECT_EQ(platform::host::syncDescriptor(pipe), row.pipe);
    platform::useHost(nullptr);
    close(file);
    close(folder);
    close(pipe);
  }
}

}  // namespace
