// Two runs in one folder. A run holds the folders it works in from its start to
// the end of its last process: a run over a wildcard holds its folder alone,
// runs over parts of a list share theirs. A run that finds its folder held waits
// a few seconds (the processes of a killed run end within their last system
// call), then leaves the folder's drawings to the other run, one line each, and
// ends with status 2; the other run's work, its backups included, is never
// touched. A run after the other has ended, or was killed, works as before. The
// same on POSIX (a lock of the folder) and on Windows (named objects of the
// session, platform/win32/folder_holds.h).
#include <gtest/gtest.h>

#ifdef _WIN32
#include "windows/probe_process.h"
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "exe_runner.h"
#include "generated_drawing.h"
#include "hosts/hosted_run.h"
#include "platform_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kDrawings = 6;

std::string drawingName(int i) { return "d" + std::to_string(i) + ".dwg"; }
std::string backupName(int i) { return "d" + std::to_string(i) + ".bk1"; }

// A process that holds a folder as a run does (flock on a descriptor of it; on
// Windows, the host's own hold, taken by a probe program), from before the
// constructor returns until `releaseAfter` has passed or the object goes. It
// stands for the last worker of a killed run, still in its last system call, or
// for a run at work.
#ifdef _WIN32
class FolderHolder {
 public:
  FolderHolder(const std::string& dir, bool shared, std::chrono::milliseconds releaseAfter)
      : probe_(TALVIREN_FOLDER_PROBE_EXE,
               {"hold", dir, shared ? "shared" : "alone", std::to_string(releaseAfter.count())}),
        locked_(probe_.firstLine() == "held") {}
  bool locked() const { return locked_; }

 private:
  windows_test::ProbeProcess probe_;
  bool locked_;
};
#else
class FolderHolder {
 public:
  FolderHolder(const std::string& dir, bool shared, std::chrono::milliseconds releaseAfter) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
      const bool locked = fd >= 0 && flock(fd, shared ? LOCK_SH : LOCK_EX) == 0;
      const char byte = locked ? 'y' : 'n';
      if (write(ready[1], &byte, 1) != 1) _exit(1);
      std::this_thread::sleep_for(releaseAfter);
      _exit(0);
    }
    char byte = 'n';
    locked_ = pid_ > 0 && read(ready[0], &byte, 1) == 1 && byte == 'y';
    close(ready[0]);
    close(ready[1]);
  }
  ~FolderHolder() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  FolderHolder(const FolderHolder&) = delete;
  FolderHolder& operator=(const FolderHolder&) = delete;
  bool locked() const { return locked_; }

 private:
  pid_t pid_ = -1;
  bool locked_ = false;
};
#endif

class RunFoldersTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    makeDir("clean");
    for (int i = 0; i < kDrawings; ++i) {
      ASSERT_TRUE(generated::make(at("clean/" + drawingName(i)), static_cast<int16_t>(i % 5), 0,
                                  static_cast<uint64_t>(i) + 1));
      original_[i] = read("clean/" + drawingName(i));
    }
    ASSERT_EQ(exe::talviren(at("clean"), {"*", "/X"}).status, 0);
    for (int i = 0; i < kDrawings; ++i) rewritten_[i] = read("clean/" + drawingName(i));
    std::filesystem::remove_all(at("clean"));
  }

  void putOriginals() {
    for (const auto& name : entries()) std::filesystem::remove_all(at(name));
    std::string list;
    for (int i = 0; i < kDrawings; ++i) {
      write(drawingName(i), original_[i]);
      list += drawingName(i) + "\n";
    }
    makeDir("lists");
    write("lists/all.txt", list);
  }

  // Every drawing rewritten once: the new bytes, and the original in its backup.
  void expectRewrittenOnce() {
    for (int i = 0; i < kDrawings; ++i) {
      EXPECT_TRUE(read(drawingName(i)) == rewritten_[i]) << drawingName(i);
      EXPECT_TRUE(read(backupName(i)) == original_[i]) << backupName(i) << " holds the original";
    }
  }
  void expectUntouched() {
    for (int i = 0; i < kDrawings; ++i) {
      EXPECT_TRUE(read(drawingName(i)) == original_[i]) << drawingName(i);
      EXPECT_FALSE(exists(backupName(i))) << backupName(i);
    }
  }
  // One line for each drawing left to the other run.
  void expectLeftAlone(const std::string& out) {
    for (int i = 0; i < kDrawings; ++i) {
      const std::string line = "\nSkipped C:D" + std::to_string(i) +
                               ".DWG: another run is at work on the drawings of its folder (run "
                               "again once it has ended).\n";
      EXPECT_NE(out.find(line), std::string::npos) << out;
    }
  }
  // The originals, and a run over them that holds the folder and is held at its
  // third replacement (until the file lists/go exists) when this returns; it has
  // finished drawings by then.
  hosted::RunId startPausedRun(const char* workers) {
    putOriginals();
    hosted::Plan first{at("lists"), {"..\\*", "/X"}, {{"TALVIREN_WORKERS", workers}}};
    first.environment.push_back({"TALVIREN_TEST_PAUSE", "3:rename:" + at("lists/go")});
    const hosted::RunId run = hosted::startRun(TALVIREN_HOSTED_EXE, first);
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (!exists("lists/go.paused") && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(exists("lists/go.paused"));
    int finished = 0;
    for (int i = 0; i < kDrawings; ++i) finished += read(drawingName(i)) == rewritten_[i];
    EXPECT_GE(finished, 2) << "the first run has finished drawings before the second starts";
    return run;
  }
  void expectNothingTemporary() {
    for (const auto& name : entries()) EXPECT_EQ(name.find(".$$$"), std::string::npos) << name;
  }

  std::map<int, std::string> original_, rewritten_;
};

// The folder held by another process when the run starts: by the processes of
// a killed run (they end a moment later), or by a run at work. Over a wildcard
// the run waits for a hold of either kind; over a list it shares a shared one.
TEST_F(RunFoldersTest, ARunWaitsForTheEndOfTheRunBeforeItThenLeavesAFolderStillHeld) {
  using std::chrono::milliseconds;
  const struct {
    const char* what;
    bool sharedHold;
    milliseconds heldFor;
    bool overList;
    bool done;  // false: the drawings are left to the other run
    std::vector<const char*> workers;  // each drawing left alone costs the run's wait
  } rows[] = {
      {"a killed wildcard run ends", false, milliseconds(400), false, true, {"1", "4"}},
      {"a killed list run ends", true, milliseconds(400), false, true, {"1", "4"}},
      {"a list run at work beside a list run", true, milliseconds(60000), true, true, {"1", "4"}},
      {"a wildcard run at work, a wildcard run", false, milliseconds(60000), false, false, {"4"}},
      {"a wildcard run at work, a list run", false, milliseconds(60000), true, false, {"1"}},
      {"a list run at work, a wildcard run", true, milliseconds(60000), false, false, {"4"}},
  };
  for (const auto& row : rows) {
    for (const std::string workers : row.workers) {
      SCOPED_TRACE(std::string(row.what) + ", TALVIREN_WORKERS=" + workers);
      putOriginals();
      const std::vector<std::string> arguments =
          row.overList ? std::vector<std::string>{"x", "@lists\\all.txt", "/X"}
                       : std::vector<std::string>{"*", "/X"};
      const ScopedEnv workerCount("TALVIREN_WORKERS", workers.c_str());
      const auto began = Clock::now();
      FolderHolder holder(root_, row.sharedHold, row.heldFor);
      ASSERT_TRUE(holder.locked());
      const exe::Run r = exe::talviren(root_, arguments);
      const auto took = Clock::now() - began;
      if (row.done) {
        EXPECT_EQ(r.status, 0) << r.out;
        expectRewrittenOnce();
        // It waited for the killed run's processes, and did not wait on a shared hold.
        if (row.heldFor < milliseconds(1000)) {
          EXPECT_GE(took, row.heldFor);
        }
        if (row.overList) {
          EXPECT_LT(took, std::chrono::seconds(5));
        }
      } else {
        EXPECT_EQ(r.status, 2) << r.out;
        expectLeftAlone(r.out);
        expectUntouched();
      }
      expectNothingTemporary();
    }
  }
}

// Two real runs with the same command: the first holds its folder until its
// last drawing is in place (it is held at its third replacement until the test
// lets it go), so the second, started meanwhile, rewrites none of the drawings
// the first has finished or has still to do: every backup keeps the original.
TEST_F(RunFoldersTest, ASecondRunStartedAMomentAfterTheFirstLeavesItsDrawingsToIt) {
  for (const char* workers : {"1", "4"}) {
    SCOPED_TRACE(std::string("TALVIREN_WORKERS=") + workers);
    const ScopedEnv workerCount("TALVIREN_WORKERS", workers);
    const hosted::RunId firstRun = startPausedRun(workers);
    const exe::Run second = exe::talviren(root_, {"*", "/X"});
    EXPECT_EQ(second.status, 2) << second.out;
    expectLeftAlone(second.out);

    write("lists/go", "");
    EXPECT_EQ(hosted::waitRun(firstRun), 0) << read("lists/.out");
    expectRewrittenOnce();
    expectNothingTemporary();

    // After the first run has ended, the same command runs as ever.
    const exe::Run later = exe::talviren(root_, {"*", "/X"});
    EXPECT_EQ(later.status, 0) << later.out;
    for (int i = 0; i < kDrawings; ++i)
      EXPECT_TRUE(read(backupName(i)) == rewritten_[i]) << "a later run backs up the rewrite";
  }
}

// A run killed at work (kill -9; on Windows TerminateProcess, which also ends its
// workers) leaves no hold behind: a run started at once after it waits at most
// for the end of the killed run's workers, and then does every drawing.
TEST_F(RunFoldersTest, ARunStartedAfterAKilledRunDoesItsDrawings) {
  for (const char* workers : {"1", "4"}) {
    SCOPED_TRACE(std::string("TALVIREN_WORKERS=") + workers);
    const ScopedEnv workerCount("TALVIREN_WORKERS", workers);
    const hosted::RunId killed = startPausedRun(workers);
    hosted::killRun(killed);
    hosted::waitRun(killed);
    const auto began = Clock::now();
    const exe::Run next = exe::talviren(root_, {"*", "/X"});
    EXPECT_EQ(next.status, 0) << next.out;
    EXPECT_EQ(next.out.find("another run is at work"), std::string::npos) << next.out;
    EXPECT_LT(Clock::now() - began, std::chrono::seconds(5)) << "the killed run's hold went with it";
    for (int i = 0; i < kDrawings; ++i) EXPECT_TRUE(read(drawingName(i)) == rewritten_[i]) << drawingName(i);
    expectNothingTemporary();
  }
}

}  // namespace
