// Stop requests on the Windows host: the console's control events as the handler
// takes them (in this process, with the workers' stop word), and a run of
// talviren.exe stopped by Ctrl-C at its console (GenerateConsoleCtrlEvent): the
// run winds down in order, in one process and on workers, and ends with 130.
// Wine sends Ctrl-C only (no Ctrl-Break, no close of the console): the other
// events are tested through the handler's own path.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "exe_runner.h"
#include "generated_drawing.h"
#include "platform/stop_signals.h"
#include "platform/win32/files.h"
#include "platform/win32/stop_requests.h"
#include "temp_folder.h"

namespace {

namespace win32 = platform::win32;

class StopRequestsTest : public testing::Test {
 protected:
  void SetUp() override { win32::forgetStopRequests(); }
  void TearDown() override { win32::forgetStopRequests(); }
};

TEST_F(StopRequestsTest, EventsAreTheStopSignalsWithTheirNames) {
  struct Case {
    DWORD event;
    int signal;
    const char* name;
  };
  for (const Case& c : {Case{CTRL_C_EVENT, SIGINT, "Ctrl-C"}, Case{CTRL_BREAK_EVENT, SIGBREAK, "Ctrl-Break"},
                        Case{CTRL_CLOSE_EVENT, 1, "the closing of the console"},
                        Case{CTRL_LOGOFF_EVENT, 0, nullptr}, Case{CTRL_SHUTDOWN_EVENT, 0, nullptr}}) {
    SCOPED_TRACE(c.event);
    EXPECT_EQ(win32::signalOfConsoleEvent(c.event), c.signal);
    if (c.name != nullptr) {
      EXPECT_STREQ(platform::stopSignalName(c.signal), c.name);
    }
  }
}

// The first request is the one noted; the wake is taken once; a worker notes a
// repeated one and goes on; an event that is no stop request goes to the next handler.
TEST_F(StopRequestsTest, FirstRequestIsNotedAndWakesOnce) {
  win32::keepRunningOnRepeats();
  EXPECT_EQ(win32::stopRequest(), 0);
  EXPECT_FALSE(win32::takeStopWake());
  EXPECT_EQ(win32::takeConsoleEvent(CTRL_LOGOFF_EVENT), FALSE);
  EXPECT_EQ(win32::stopRequest(), 0);
  EXPECT_EQ(WaitForSingleObject(win32::stopEvent(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(win32::takeConsoleEvent(CTRL_BREAK_EVENT), TRUE);
  EXPECT_EQ(win32::stopRequest(), SIGBREAK);
  EXPECT_EQ(WaitForSingleObject(win32::stopEvent(), 0), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_TRUE(win32::takeStopWake());
  EXPECT_FALSE(win32::takeStopWake());
  EXPECT_EQ(win32::takeConsoleEvent(CTRL_C_EVENT), TRUE);  // a worker is not ended by it
  EXPECT_EQ(win32::stopRequest(), SIGBREAK);
  EXPECT_TRUE(win32::takeStopWake());
}

// The stop word is inheritable and takes the first request passed on.
TEST_F(StopRequestsTest, StopWordForWorkersTakesTheFirstRequest) {
  const HANDLE word = win32::stopWordForWorkers();
  ASSERT_NE(word, nullptr);
  DWORD flags = 0;
  ASSERT_TRUE(GetHandleInformation(word, &flags));
  EXPECT_NE(flags & HANDLE_FLAG_INHERIT, 0u);
  EXPECT_TRUE(win32::passStopToWorkers(SIGINT));
  EXPECT_TRUE(win32::passStopToWorkers(SIGBREAK));
  auto* view = static_cast<volatile LONG*>(MapViewOfFile(word, FILE_MAP_READ, 0, 0, sizeof(LONG)));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(*view, SIGINT);
  UnmapViewOfFile(const_cast<LONG*>(view));
  EXPECT_EQ(win32::stopRequest(), 0);  // this process is no worker: its own requests only
}

// The test itself is on the console it sends Ctrl-C through, and goes on.
BOOL WINAPI keepTest(DWORD) { return TRUE; }

class StoppedRunTest : public windows_test::TempFolderTest {
 public:
  void SetUp() override {
    TempFolderTest::SetUp();
    ASSERT_TRUE(win32::dosFromWide(dir_, dosDir_));
  }
  // Starts talviren.exe in a process group of its own, its output into a file.
  bool start(const std::vector<std::string>& arguments, const std::string& workers) {
    // Console events go to the processes of a console: the program shares a new
    // one with this test (under wine, the console a test starts with takes no events).
    FreeConsole();
    madeConsole_ = AllocConsole() != 0;
    SetConsoleCtrlHandler(keepTest, TRUE);
    SetEnvironmentVariableW(L"TALVIREN_WORKERS", std::wstring(workers.begin(), workers.end()).c_str());
    std::wstring line = exe::quotedArgument(exe::programPath(TALVIREN_EXE));
    for (const auto& a : arguments) line += L" " + exe::quotedArgument(exe::wideOf(a));
    output_ = exe::inheritable(at(L"out.txt"), GENERIC_WRITE, CREATE_ALWAYS);
    if (answersPending_) {
      // Standard input a pipe that stays open and brings no answer: the run waits.
      SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
      if (!CreatePipe(&input_, &answers_, &inherit, 0)) return false;
      SetHandleInformation(answers_, HANDLE_FLAG_INHERIT, 0);
    } else {
      input_ = exe::inheritable(L"NUL", GENERIC_READ, OPEN_EXISTING);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input_;
    startup.hStdOutput = startup.hStdError = output_;
    const bool started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, dir_.c_str(), &startup, &process_) != 0;
    SetEnvironmentVariableW(L"TALVIREN_WORKERS", nullptr);
    return started;
  }
  void TearDown() override {
    if (process_.hProcess != nullptr) {
      TerminateProcess(process_.hProcess, 1);
      WaitForSingleObject(process_.hProcess, INFINITE);
      CloseHandle(process_.hProcess);
      CloseHandle(process_.hThread);
    }
    for (HANDLE h : {output_, input_, answers_})
      if (h != nullptr && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    if (madeConsole_) {
      SetConsoleCtrlHandler(keepTest, FALSE);
      FreeConsole();
    }
    TempFolderTest::TearDown();
  }
  std::string out() const { return read(L"out.txt"); }
  std::string readFile(const std::wstring& name) const { return read(name); }
  bool hasFile(const std::wstring& name) const { return exists(name); }
  // Waits until the run shows `count` Processing lines; false when it ended first.
  bool runUntilProcessing(int count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (processed() < count && waitForEnd(0) < 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return waitForEnd(0) < 0;
  }
  // Ctrl-C to every process of the console (this test ignores it).
  bool sendCtrlC() const { return madeConsole_ && GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0); }
  int processed() const {
    const std::string text = out();
    int count = 0;
    for (std::size_t at = text.find("Processing"); at != std::string::npos; at = text.find("Processing", at + 1))
      ++count;
    return count;
  }
  // The exit code, or -1 when the program did not end within the time.
  int waitForEnd(DWORD milliseconds) {
    if (WaitForSingleObject(process_.hProcess, milliseconds) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    return static_cast<int>(code);
  }

  std::string dosDir_;
  PROCESS_INFORMATION process_{};
  HANDLE output_ = nullptr;
  HANDLE input_ = nullptr;
  HANDLE answers_ = nullptr;    // the test's end of the input pipe
  bool answersPending_ = false;  // standard input a pipe without answers, not NUL
  bool madeConsole_ = false;
};

class StoppedRunWorkersTest : public StoppedRunTest, public testing::WithParamInterface<const char*> {};

constexpr int kDrawings = 120;

std::wstring drawingStem(int i) { return exe::wideOf("D" + std::to_string(1000 + i)); }

// Drawings of about 60 KB each, many more than the run gets through before it
// is stopped; their original bytes.
std::vector<std::string> makeDrawings(const std::string& dosDir, const StoppedRunTest& test) {
  std::vector<std::string> originals;
  for (int i = 0; i < kDrawings; ++i) {
    const std::string name = "\\D" + std::to_string(1000 + i) + ".DWG";
    if (!generated::make(dosDir + name, 4, 60'000, static_cast<uint64_t>(i) + 1)) return {};
  }
  for (int i = 0; i < kDrawings; ++i) originals.push_back(test.readFile(drawingStem(i) + L".DWG"));
  return originals;
}

// Every drawing is its original, or its new copy with the original as its
// backup. Where `leftovers` are allowed (a run ended at once) a new copy may be
// left, and a drawing may hold its original beside a backup name already made
// for it. The count of drawings rewritten.
int checkWhole(const StoppedRunTest& test, const std::vector<std::string>& originals, bool leftovers) {
  int rewritten = 0;
  for (int i = 0; i < kDrawings; ++i) {
    SCOPED_TRACE(i);
    const std::wstring stem = drawingStem(i);
    if (!leftovers) {
      EXPECT_FALSE(test.hasFile(stem + L".$$$"));
    }
    const std::string now = test.readFile(stem + L".DWG");
    const std::string& original = originals[static_cast<std::size_t>(i)];
    if (test.hasFile(stem + L".BK1")) {
      EXPECT_EQ(test.readFile(stem + L".BK1"), original);
      if (now != original)
        ++rewritten;
      else  // a run ended at once between the backup's name and the replacement
        EXPECT_TRUE(leftovers) << "a backup of a drawing that was not replaced";
    } else {
      EXPECT_EQ(now, original);
    }
  }
  return rewritten;
}

// Ctrl-C, which the workers get as well (they share the console): no copy is
// left over, and the summary names the drawings rewritten and those not processed.
TEST_P(StoppedRunWorkersTest, CtrlCStopsTheRunInOrder) {
  const std::vector<std::string> originals = makeDrawings(dosDir_, *this);
  ASSERT_EQ(originals.size(), static_cast<std::size_t>(kDrawings));
  ASSERT_TRUE(start({"*.DWG", "/X"}, GetParam()));
  ASSERT_TRUE(runUntilProcessing(4)) << "the run ended before it could be stopped:\n" << out();
  if (!sendCtrlC()) GTEST_SKIP() << "no console could be made to send Ctrl-C through (error " << GetLastError() << ")";
  const int status = waitForEnd(60'000);
  const std::string text = out();
  ASSERT_EQ(status, 128 + SIGINT) << text;
  EXPECT_NE(text.find("Run stopped by Ctrl-C: "), std::string::npos) << text;
  EXPECT_NE(text.find(" were not processed."), std::string::npos) << text;
  const int rewritten = checkWhole(*this, originals, false);
  EXPECT_LT(rewritten, kDrawings);
  EXPECT_NE(text.find(std::to_string(rewritten) + " of " + std::to_string(kDrawings) + " drawings rewritten"),
            std::string::npos)
      << text;
}

// A second Ctrl-C ends the program at once: every drawing is still whole.
TEST_F(StoppedRunTest, SecondCtrlCEndsAtOnceAndLosesNoDrawing) {
  const std::vector<std::string> originals = makeDrawings(dosDir_, *this);
  ASSERT_EQ(originals.size(), static_cast<std::size_t>(kDrawings));
  ASSERT_TRUE(start({"*.DWG", "/X"}, "1"));
  ASSERT_TRUE(runUntilProcessing(4)) << "the run ended before it could be stopped:\n" << out();
  if (!sendCtrlC()) GTEST_SKIP() << "no console could be made to send Ctrl-C through (error " << GetLastError() << ")";
  ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
  EXPECT_EQ(waitForEnd(60'000), 128 + SIGINT) << out();
  checkWhole(*this, originals, true);
}

// Ctrl-C while the run waits for an answer: the wait is woken, the drawing in
// hand is abandoned with its copy, and the run ends with 130.
TEST_F(StoppedRunTest, CtrlCWakesTheWaitForAnAnswer) {
  ASSERT_TRUE(generated::make(dosDir_ + "\\PLAN.DWG", 4, 0, 1));
  const std::string original = readFile(L"PLAN.DWG");
  answersPending_ = true;
  ASSERT_TRUE(start({"PLAN.DWG", "/I"}, "1"));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (out().find("Processing") == std::string::npos && waitForEnd(0) < 0 &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // at its first question
  ASSERT_LT(waitForEnd(0), 0) << "the run did not wait for an answer:\n" << out();
  if (!sendCtrlC()) GTEST_SKIP() << "no console could be made to send Ctrl-C through (error " << GetLastError() << ")";
  const int status = waitForEnd(30'000);
  const std::string text = out();
  ASSERT_EQ(status, 128 + SIGINT) << text;
  EXPECT_NE(text.find("left unchanged: the run was stopped by Ctrl-C."), std::string::npos) << text;
  EXPECT_EQ(readFile(L"PLAN.DWG"), original);
  EXPECT_FALSE(hasFile(L"PLAN.$$$"));
  EXPECT_FALSE(hasFile(L"PLAN.BK1"));
}

INSTANTIATE_TEST_SUITE_P(Runs, StoppedRunWorkersTest, testing::Values("1", "2"));

}  // namespace
