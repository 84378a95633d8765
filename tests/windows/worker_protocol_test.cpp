// The worker processes of the Windows host: the named pipe's calls in this
// process (short reads, the end of the other side, a broken pipe, the wait and
// its wake by a stop request), and WorkerProcesses in a program of its own
// (tests/windows/probe/worker_probe.cpp), whose workers are that program started
// again as talviren.exe's are: answers that belong to their requests, long
// answers that come up in many reads, a worker that dies between requests or
// in the middle of its answer, a stop request passed on, and the job object that ends every worker when
// the program that started them goes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "exe_runner.h"
#include "platform/win32/processes.h"
#include "platform/win32/stop_requests.h"
#include "temp_folder.h"

namespace {

namespace win32 = platform::win32;

// Two ends of a named pipe as descriptors, made as the host makes a worker's.
struct PipeEnds {
  PipeEnds() {
    static unsigned made = 0;
    const std::wstring name = L"\\\\.\\pipe\\talviren-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(made++);
    HANDLE one = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                  PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
    if (one == INVALID_HANDLE_VALUE) return;
    HANDLE other = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ours = _open_osfhandle(reinterpret_cast<intptr_t>(one), _O_BINARY);
    if (other != INVALID_HANDLE_VALUE) theirs = _open_osfhandle(reinterpret_cast<intptr_t>(other), _O_BINARY);
  }
  ~PipeEnds() {
    for (int fd : {ours, theirs})
      if (fd >= 0) _close(fd);
  }
  PipeEnds(const PipeEnds&) = delete;
  PipeEnds& operator=(const PipeEnds&) = delete;
  bool made() const { return ours >= 0 && theirs >= 0; }
  void closeTheirs() {
    _close(theirs);
    theirs = -1;
  }

  int ours = -1;
  int theirs = -1;
};

class PipeTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pipe_.made()); }
  void TearDown() override { win32::forgetStopRequests(); }

  PipeEnds pipe_;
  int& ours_ = pipe_.ours;
  int& theirs_ = pipe_.theirs;
};

// A receive takes what is there: fewer bytes than asked (the caller reads on).
TEST_F(PipeTest, ShortReadsTakeWhatIsThere) {
  ASSERT_EQ(win32::sendOn(theirs_, "abc", 3), 3);
  char got[100] = {};
  EXPECT_EQ(win32::receiveOn(ours_, got, sizeof got), 3);
  EXPECT_EQ(std::string(got, 3), "abc");
}

// The wait says which pipe has bytes, or has ended, and none that is idle.
TEST_F(PipeTest, WaitNamesThePipesThatCanBeRead) {
  PipeEnds other;
  ASSERT_TRUE(other.made());
  std::vector<bool> ready;
  ASSERT_EQ(win32::sendOn(other.theirs, "x", 1), 1);
  EXPECT_EQ(win32::waitForPipes({ours_, other.ours}, ready), 1);
  EXPECT_EQ(ready, (std::vector<bool>{false, true}));
  pipe_.closeTheirs();
  EXPECT_EQ(win32::waitForPipes({ours_, other.ours}, ready), 2);
  EXPECT_EQ(ready, (std::vector<bool>{true, true}));
}

// The end of the other side is the end (0) for a receive and a broken pipe
// (EPIPE) for a send, never a failure that could pass for data.
TEST_F(PipeTest, OtherSideGoneIsTheEndAndABrokenPipe) {
  ASSERT_EQ(win32::sendOn(theirs_, "last", 4), 4);
  pipe_.closeTheirs();
  char got[8] = {};
  EXPECT_EQ(win32::receiveOn(ours_, got, sizeof got), 4);  // what was sent before still comes
  EXPECT_EQ(win32::receiveOn(ours_, got, sizeof got), 0);
  errno = 0;
  EXPECT_EQ(win32::sendOn(ours_, "x", 1), -1);
  EXPECT_EQ(errno, EPIPE);
}

// A stop request wakes a wait on idle pipes (0), once.
TEST_F(PipeTest, StopRequestWakesTheWait) {
  win32::keepRunningOnRepeats();
  ASSERT_EQ(win32::takeConsoleEvent(CTRL_BREAK_EVENT), TRUE);
  std::vector<bool> ready;
  EXPECT_EQ(win32::waitForPipes({ours_}, ready), 0);
  ASSERT_EQ(win32::sendOn(theirs_, "x", 1), 1);
  EXPECT_EQ(win32::waitForPipes({ours_}, ready), 1);
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Each run of the probe keeps its input and output in the test's folder as
// ".stdin" and ".stdout": a folder of each test's own, since the Windows tests
// run as several programs side by side.
class WorkerProtocolTest : public windows_test::TempFolderTest {
 protected:
  std::string folder() const { return exe::narrowOf(dir_); }
};

// Each answer carries its own request's data and output, on two workers in turn;
// a long answer (more than the pipe holds) comes whole; a worker that dies is
// reported with its exit code, and a request for it afterwards is not sent.
TEST_F(WorkerProtocolTest, AnswersBelongToTheirRequestsAndADeadWorkerIsReported) {
  const exe::Run run = exe::run(TALVIREN_WORKER_PROBE_EXE, folder(),
                                {"exchange", "2", "a", "b", "big:300000", "c", "die:7", "d", "e", "f"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(linesOf(run.out), (std::vector<std::string>{
                                  "started 2",
                                  "answer 0 1 0 data:a | out:a",
                                  "answer 1 1 0 data:b | out:b",
                                  "answer 0 1 0 size 300000 | size 300000",
                                  "answer 1 1 0 data:c | out:c",
                                  "answer 0 0 7  | ",
                                  "answer 1 1 0 data:d | out:d",
                                  "unsent 0 e",
                                  "answer 1 1 0 data:f | out:f",
                              }))
      << run.out;
}

// The pipe breaks in the middle of an answer: the worker is reported as ended
// with its own exit code (not as an answer, nor as a failed channel of status 0).
TEST_F(WorkerProtocolTest, WorkerThatDiesInTheMiddleOfItsAnswerIsReported) {
  const exe::Run run = exe::run(TALVIREN_WORKER_PROBE_EXE, folder(), {"exchange", "1", "a", "dieanswering:9", "b"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(linesOf(run.out), (std::vector<std::string>{"started 1", "answer 0 1 0 data:a | out:a",
                                                        "answer 0 0 9  | ", "unsent 0 b"}))
      << run.out;
}

// A stop request that reaches the starting program alone is passed on to its
// worker through the stop word, and the worker takes it as its own.
TEST_F(WorkerProtocolTest, StopRequestOfTheStarterAloneReachesTheWorker) {
  const exe::Run run = exe::run(TALVIREN_WORKER_PROBE_EXE, folder(), {"passon", "1"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(linesOf(run.out), (std::vector<std::string>{"answer 0 1 0 stopped 21 | "})) << run.out;
}

// Workers busy on a request of a minute are ended by the job object as soon as
// the program that started them ends, without a word to them.
TEST_F(WorkerProtocolTest, JobObjectEndsTheWorkersWhenTheirStarterGoes) {
  const auto began = std::chrono::steady_clock::now();
  const exe::Run run = exe::run(TALVIREN_WORKER_PROBE_EXE, folder(), {"orphan", "2"});
  ASSERT_EQ(run.status, 3) << run.out;
  std::vector<DWORD> pids;
  for (const std::string& line : linesOf(run.out))
    if (line.rfind("pid ", 0) == 0) pids.push_back(static_cast<DWORD>(std::stoul(line.substr(4))));
  ASSERT_EQ(pids.size(), 2u) << run.out;
  for (DWORD pid : pids) {
    SCOPED_TRACE(pid);
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (process == nullptr) continue;  // gone already
    EXPECT_EQ(WaitForSingleObject(process, 20'000), static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(process);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(40));
}

}  // namespace
