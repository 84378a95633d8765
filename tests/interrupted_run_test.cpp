// Runs killed with SIGKILL at many moments: in the middle of copying a large
// drawing and once its new copy is complete (the program on the test host, held
// at those points so that the kill lands there however busy the machine is),
// and anywhere in a batch of many small drawings (the real executable; so also
// between the steps that put a new drawing in place). After every kill each
// drawing is complete under its own name (the original bytes or the bytes of the
// rewritten drawing, nothing else), a backup is a complete drawing too, and the
// next run overwrites the temporary files left behind and ends normally, also
// when it starts while the killed run's worker processes are still ending.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "exe_runner.h"
#include "generated_drawing.h"
#include "host_situations.h"
#include "platform_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

// Entities of the large drawing: enough for a copy that takes a while; smaller
// in the sanitizer build, whose program is many times slower (the kills wait
// for shares of the copy, not for times, so they land mid-copy either way).
#ifdef __SANITIZE_ADDRESS__
constexpr int64_t kLargeEntities = 4 << 20;
#else
constexpr int64_t kLargeEntities = 16 << 20;
#endif

// The program (the real one unless another is named) started in `dir` with its
// output thrown away.
pid_t start(const std::string& dir, const std::vector<std::string>& arguments,
            const char* exe = TALVIREN_EXE,
            const std::vector<std::pair<std::string, std::string>>& environment = {}) {
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    if (chdir(dir.c_str()) != 0 || null < 0) _exit(127);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(exe)};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(exe, argv.data());
    _exit(127);
  }
  return pid;
}

// The writes a run on the test host made (its report, tests/hosts/hosted_main.cpp).
uint64_t writesOf(const std::string& report) {
  std::ifstream in(report);
  std::string name, value;
  while (in >> name >> value) {
    if (name == "injected") in >> value;  // and the name of the call failed
    if (name == "writeAt") return std::stoull(value);
  }
  return 0;
}

// True when the program was still running and was killed; false when it had
// already ended by itself.
bool killNow(pid_t pid) {
  int status = 0;
  bool running = waitpid(pid, &status, WNOHANG) == 0;
  if (running) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  return running;
}

int64_t sizeOf(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

class InterruptedRunTest : public TempDirTest {
 protected:
  // A drawing name holds the drawing as it was or as it is rewritten, nothing else.
  void expectComplete(const std::string& name, const std::string& original,
                      const std::string& rewritten) {
    ASSERT_TRUE(exists(name)) << name << " has lost its name";
    const std::string now = read(name);
    EXPECT_TRUE(now == original || now == rewritten) << name << " is incomplete: " << now.size()
                                                     << " bytes";
  }
};

TEST_F(InterruptedRunTest, KilledDuringTheCopyOfALargeDrawing) {
  // In a tmpfs where one can be mounted, so that syncing the large files costs
  // the disk (and the tests running beside this one) nothing.
  situation::TmpfsFolder ram(at("ram"), 256 << 20);
  const std::string dir = ram.mounted() ? "ram/" : "";
  ASSERT_TRUE(generated::make(at(dir + "plan.dwg"), 4, kLargeEntities));
  const std::string original = read(dir + "plan.dwg");
  makeDir(dir + "clean");
  std::filesystem::copy_file(at(dir + "plan.dwg"), at(dir + "clean/plan.dwg"));
  // The run on the test host, which counts its writes (and holds the run at a
  // chosen call, below).
  const std::string report = at("report.txt");
  const exe::Run clean = exe::run(TALVIREN_HOSTED_EXE, at(dir + "clean"), {"plan", "/X"}, "",
                                  "TALVIREN_TEST_REPORT=" + report);
  ASSERT_EQ(clean.status, 0) << clean.out;
  const uint64_t writes = writesOf(report);
  ASSERT_GT(writes, 20u);
  const std::string rewritten = read(dir + "clean/plan.dwg");
  std::filesystem::remove_all(at(dir + "clean"));
  ASSERT_FALSE(rewritten == original);
  const auto total = static_cast<int64_t>(rewritten.size());

  // Killed while it is held before the write that starts a share of the copy's
  // writes, or (100%) before it renames the complete copy to the drawing's name.
  // The hold is a fixed point of the run, so a busy machine cannot move the kill.
  for (int percent : {5, 30, 60, 90, 100}) {
    SCOPED_TRACE(std::string("killed at ") + std::to_string(percent) + "% of the writes");
    const std::string go = at("go");
    const std::string pause = percent < 100
                                  ? std::to_string(writes * percent / 100) + ":writeAt:" + go
                                  : "1:rename:" + go;
    pid_t pid = start(at(dir), {"plan", "/X"}, TALVIREN_HOSTED_EXE,
                      {{"TALVIREN_TEST_PAUSE", pause}});
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    while (!exists("go.paused") && Clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(exists("go.paused"));
    ASSERT_TRUE(killNow(pid));
    std::filesystem::remove(at("go.paused"));
    const int64_t copied = sizeOf(at(dir + "plan.$$$"));
    if (percent < 100) {
      EXPECT_GT(copied, 0);
      EXPECT_LT(copied, total) << "killed in the middle of the copy";
    } else {
      EXPECT_EQ(copied, total) << "killed with the copy complete";
    }
    EXPECT_TRUE(read(dir + "plan.dwg") == original);
    if (exists(dir + "plan.bk1")) expectComplete(dir + "plan.bk1", original, rewritten);
  }
  exe::Run next = exe::talviren(at(dir), {"plan", "/X"});
  EXPECT_EQ(next.status, 0) << next.out;
  EXPECT_TRUE(read(dir + "plan.dwg") == rewritten);
  EXPECT_TRUE(read(dir + "plan.bk1") == original);
  EXPECT_FALSE(exists(dir + "plan.$$$"));
}

TEST_F(InterruptedRunTest, KilledAnywhereInABatchOfSmallDrawings) {
  constexpr int kDrawings = 40;
  std::map<std::string, std::string> original, rewritten;  // by host name
  makeDir("clean");
  for (int i = 0; i < kDrawings; ++i) {
    const std::string name = "d" + std::to_string(i) + ".dwg";
    ASSERT_TRUE(generated::make(at("clean/" + name), static_cast<int16_t>(i % 5), 0, i + 1));
    original[name] = read("clean/" + name);
  }
  const auto began = Clock::now();
  ASSERT_EQ(exe::talviren(at("clean"), {"*", "/X"}).status, 0);
  const auto duration = Clock::now() - began;
  for (auto& [name, bytes] : original) rewritten[name] = read("clean/" + name);
  std::filesystem::remove_all(at("clean"));

  // Kills that fell between the two steps of a replacement with backups: the old
  // drawing already had its backup name as a second name.
  int betweenSteps = 0;
  for (bool backups : {true, false}) {
    SCOPED_TRACE(backups ? "with backups" : "without backups");
    for (const auto& name : entries()) std::filesystem::remove_all(at(name));
    write("TALVIREN.INI", backups ? "" : "[DWGFiles]\nCreateBackupDWG=False\n");
    for (auto& [name, bytes] : original) write(name, bytes);
    for (int eighth = 1; eighth <= 7; ++eighth) {
      SCOPED_TRACE("killed after " + std::to_string(eighth) + "/8 of a run");
      pid_t pid = start(root_, {"*", "/X"});
      std::this_thread::sleep_for(duration * eighth / 8);
      killNow(pid);
      for (auto& [name, bytes] : original) {
        expectComplete(name, bytes, rewritten[name]);
        struct stat info {};
        if (stat(at(name).c_str(), &info) == 0 && info.st_nlink == 2) ++betweenSteps;
        const std::string backup = name.substr(0, name.size() - 3) + "bk1";
        if (exists(backup)) expectComplete(backup, bytes, rewritten[name]);
      }
    }
    exe::Run next = exe::talviren(root_, {"*", "/X"});
    EXPECT_EQ(next.status, 0) << next.out;
    for (auto& [name, bytes] : rewritten) EXPECT_TRUE(read(name) == bytes) << name;
    for (const auto& name : entries()) EXPECT_EQ(name.find(".$$$"), std::string::npos) << name;
  }
  std::printf("kills between the two steps of a replacement: %d\n", betweenSteps);
}

}  // namespace
