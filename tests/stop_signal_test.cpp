// Runs of the real executable stopped by a signal, as a user stops them: Ctrl-C at
// the terminal (the whole process group gets SIGINT), SIGTERM or SIGHUP to the
// program alone. The run must take no further drawing, remove the partial copy of
// the drawing in hand, put every complete copy in place, say what was and was not
// done, and end with 128 + the signal. Every drawing then holds its original or
// its complete rewritten bytes (with the original as its backup), and no
// temporary file is left. An interactive run puts each answered drawing in place
// before the next question is asked. Each test waits for a state of the run (a
// prompt, a temporary file of some size), never for a fixed time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "drawing_content.h"
#include "exe_runner.h"
#include "generated_drawing.h"
#include "host_situations.h"
#include "platform_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

// The large drawings must still be copying when the signal comes: the signal is
// sent once their copy has 2 MiB, so most of the copy is still ahead. Smaller in
// the sanitizer builds, whose program is many times slower.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int64_t kLargeSize = 8 << 20;
constexpr int kSmallBefore = 12, kSmallAfter = 36;
#else
constexpr int64_t kLargeSize = 32 << 20;
constexpr int kSmallBefore = 30, kSmallAfter = 80;
#endif
constexpr int64_t kInFlight = 2 << 20;
constexpr auto kPatience = std::chrono::seconds(60);

// The stop signals at their defaults and unblocked, whatever the test runner set.
void defaultStopSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) {
    signal(s, SIG_DFL);
    sigaddset(&set, s);
  }
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

[[noreturn]] void execProgram(const std::string& dir, const std::vector<std::string>& arguments) {
  defaultStopSignals();
  if (chdir(dir.c_str()) != 0) _exit(127);
  std::vector<char*> argv{const_cast<char*>(TALVIREN_EXE)};
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(TALVIREN_EXE, argv.data());
  _exit(127);
}

// The program in `dir` in a process group of its own (with its workers), input
// from /dev/null, output into the file `out`.
pid_t startInGroup(const std::string& dir, const std::vector<std::string>& arguments,
                   const std::string& out) {
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    const int in = open("/dev/null", O_RDONLY);
    const int to = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || to < 0) _exit(127);
    dup2(in, 0);
    dup2(to, 1);
    dup2(to, 2);
    execProgram(dir, arguments);
  }
  if (pid > 0) setpgid(pid, pid);
  return pid;
}

// How the program ended: its exit status, or 128 + the signal that ended it (as a
// shell shows it) with `bySignal` set.
struct End {
  int status = -1;
  bool bySignal = false;
};

End waitEnd(pid_t pid) {
  int raw = 0;
  waitpid(pid, &raw, 0);
  if (WIFSIGNALED(raw)) return {128 + WTERMSIG(raw), true};
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, false};
}

// Waits until no process of the group is left (workers end when the program does).
void waitGroupGone(pid_t group) {
  const auto deadline = Clock::now() + kPatience;
  while (kill(-group, 0) == 0 && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

int64_t sizeOf(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

// True once the file has `bytes`; false when the program ended first.
bool waitForSize(pid_t pid, const std::string& path, int64_t bytes) {
  const auto deadline = Clock::now() + kPatience;
  while (sizeOf(path) < bytes) {
    int raw = 0;
    if (waitpid(pid, &raw, WNOHANG) != 0 || Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

std::string hostName(const std::string& dosName) {  // "C:A00.DWG" -> "a00.dwg"
  std::string name = dosName.substr(dosName.find(':') + 1);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

// What the output of a stopped run says.
struct StopReport {
  std::vector<std::string> processed;  // host names with a "Processing" line, in order
  std::set<std::string> leftUnchanged;
  std::string signalName;
  int rewritten = -1, listed = -1, total = -1;
  std::string firstNotProcessed;  // host name, "" when every drawing was reached
  int moreNotProcessed = 0;
};

StopReport parse(const std::string& out) {
  StopReport r;
  std::set<std::string> seen;
  const std::regex processing(R"(Processing (C:[^ \r\n]+))");
  for (std::sregex_iterator i(out.begin(), out.end(), processing), end; i != end; ++i)
    if (seen.insert(hostName((*i)[1])).second) r.processed.push_back(hostName((*i)[1]));
  const std::regex unchanged(R"((C:[^ \r\n]+) left unchanged: the run was stopped by SIG)");
  for (std::sregex_iterator i(out.begin(), out.end(), unchanged), end; i != end; ++i)
    r.leftUnchanged.insert(hostName((*i)[1]));
  std::smatch m;
  const std::regex summary(
      R"(Run stopped by (SIG[A-Z]+): (\d+) of (\d+) drawings rewritten(; (\S+) and the (\d+) after it were not processed|; (\S+) was not processed)?\.)");
  if (std::regex_search(out, m, summary)) {
    r.signalName = m[1];
    r.rewritten = std::stoi(m[2]);
    r.listed = std::stoi(m[3]);
    if (m[5].matched) {
      r.firstNotProcessed = hostName(m[5]);
      r.moreNotProcessed = std::stoi(m[6]);
    } else if (m[7].matched) {
      r.firstNotProcessed = hostName(m[7]);
    }
  }
  if (std::regex_search(out, m, std::regex(R"(Total number of drawings processed: (\d+))")))
    r.total = std::stoi(m[1]);
  return r;
}

const char* nameOf(int signal) {
  return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "SIGHUP";
}

class StopSignalTest : public TempDirTest {
 protected:
  // Every drawing holds its original or its rewritten bytes; one that is rewritten
  // has its original as backup, one that is not has no backup; no temporary file
  // is left. The number of rewritten drawings.
  int expectWhole(const std::string& dir, const std::map<std::string, std::string>& original,
                  const std::map<std::string, std::string>& rewritten) {
    int count = 0;
    for (const auto& [name, bytes] : original) {
      SCOPED_TRACE(name);
      const std::string now = read(dir + name);
      const bool isRewritten = now == rewritten.at(name);
      EXPECT_TRUE(isRewritten || now == bytes) << "neither original nor rewritten";
      const std::string backup = dir + name.substr(0, name.size() - 3) + "bk1";
      if (isRewritten) {
        ++count;
        EXPECT_TRUE(read(backup) == bytes) << "the backup is not the original";
      } else {
        EXPECT_FALSE(exists(backup));
      }
    }
    for (const std::string& entry : entries(dir.empty() ? "" : dir.substr(0, dir.size() - 1)))
      EXPECT_EQ(entry.find(".$$$"), std::string::npos) << entry << " is left";
    return count;
  }

  std::map<std::string, std::string> readAll(const std::string& dir,
                                             const std::map<std::string, std::string>& names) {
    std::map<std::string, std::string> bytes;
    for (const auto& [name, ignored] : names) bytes[name] = read(dir + name);
    return bytes;
  }

  void copyFolder(const std::string& from, const std::string& to) {
    std::filesystem::remove_all(at(to));
    std::filesystem::copy(at(from), at(to));
  }
};

// A folder of small drawings with two large ones in the middle of the list: the
// signal comes while the first large one is being copied.
struct BatchCase {
  const char* workers;  // TALVIREN_WORKERS; "" for one worker per processor
  int signal;
  bool toGroup;  // to the whole process group, as Ctrl-C at a terminal
};

class StopSignalBatchTest : public StopSignalTest,
                            public ::testing::WithParamInterface<BatchCase> {};

TEST_P(StopSignalBatchTest, StopsAndSaysWhatWasDone) {
  const BatchCase c = GetParam();
  ScopedEnv workers("TALVIREN_WORKERS", c.workers[0] ? c.workers : nullptr);
  situation::TmpfsFolder ram(at("ram"), 512l << 20);
  const std::string dir = ram.mounted() ? "ram/" : "";
  makeDir(dir + "orig");
  std::map<std::string, std::string> original;
  std::vector<std::string> names;
  for (int i = 0; i < kSmallBefore + kSmallAfter; ++i) {
    const char group = i < kSmallBefore ? 'a' : 'c';
    names.push_back(std::string(1, group) + std::to_string(100 + i) + ".dwg");
  }
  names.insert(names.begin() + kSmallBefore, {"b1.dwg", "b2.dwg"});
  for (std::size_t i = 0; i < names.size(); ++i) {
    const bool large = names[i][0] == 'b';
    ASSERT_TRUE(generated::make(at(dir + "orig/" + names[i]), static_cast<int16_t>(i % 5),
                                large ? kLargeSize : 0, i + 1));
    original[names[i]] = read(dir + "orig/" + names[i]);
  }
  copyFolder(dir + "orig", dir + "ref");
  ASSERT_EQ(exe::talviren(at(dir + "ref"), {"*", "/X"}).status, 0);
  const std::map<std::string, std::string> rewritten = readAll(dir + "ref/", original);
  std::filesystem::remove_all(at(dir + "ref"));

  copyFolder(dir + "orig", dir + "run");
  const pid_t pid = startInGroup(at(dir + "run"), {"*", "/X"}, at("out.txt"));
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(waitForSize(pid, at(dir + "run/b1.$$$"), kInFlight)) << read("out.txt");
  kill(c.toGroup ? -pid : pid, c.signal);
  const End end = waitEnd(pid);
  waitGroupGone(pid);
  const std::string out = read("out.txt");
  SCOPED_TRACE(out);
  EXPECT_FALSE(end.bySignal);
  EXPECT_EQ(end.status, 128 + c.signal);

  const int done = expectWhole(dir + "run/", original, rewritten);
  const StopReport report = parse(out);
  EXPECT_EQ(report.signalName, nameOf(c.signal));
  EXPECT_EQ(report.rewritten, done);
  EXPECT_EQ(report.listed, static_cast<int>(names.size()));
  EXPECT_EQ(report.total, static_cast<int>(report.processed.size()));
  EXPECT_TRUE(report.leftUnchanged.count("b1.dwg")) << "the drawing in hand was not abandoned";
  // The drawings reached are shown in list order; each is rewritten unless it is
  // said to be left unchanged; the drawings after them are not touched and the
  // summary names the first of them.
  ASSERT_LE(report.processed.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    const bool reached = i < report.processed.size();
    const bool isRewritten = read(dir + "run/" + names[i]) == rewritten.at(names[i]);
    if (reached) {
      EXPECT_EQ(report.processed[i], names[i]);
    }
    EXPECT_EQ(isRewritten, reached && !report.leftUnchanged.count(names[i]));
  }
  if (report.processed.size() < names.size()) {
    EXPECT_EQ(report.firstNotProcessed, names[report.processed.size()]);
    EXPECT_EQ(report.moreNotProcessed, static_cast<int>(names.size() - report.processed.size()) - 1);
  } else {
    EXPECT_EQ(report.firstNotProcessed, "");
  }
  // One drawing after the other, every copy before the one in hand was finished
  // and put in place, and nothing after it was started.
  if (std::string(c.workers) == "1") {
    EXPECT_EQ(report.processed.size(), kSmallBefore + 1u);
    EXPECT_EQ(done, kSmallBefore);
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, StopSignalBatchTest,
                         ::testing::Values(BatchCase{"", SIGINT, true}, BatchCase{"", SIGTERM, false},
                                           BatchCase{"1", SIGINT, true},
                                           BatchCase{"1", SIGHUP, false}),
                         [](const auto& info) {
                           return std::string(info.param.workers[0] ? "OneProcess" : "EveryCore") +
                                  nameOf(info.param.signal) +
                                  (info.param.toGroup ? "ToTheGroup" : "ToTheProgram");
                         });

// A second signal ends the run at once; the drawings are still whole, and the next
// run finds its way through whatever temporary files are left.
TEST_F(StopSignalTest, SecondSignalEndsAtOnceAndLosesNoDrawing) {
  situation::TmpfsFolder ram(at("ram"), 512l << 20);
  const std::string dir = ram.mounted() ? "ram/" : "";
  makeDir(dir + "run");
  std::map<std::string, std::string> original;
  for (int i = 0; i < kSmallBefore + 10; ++i) {
    const std::string name = "d" + std::to_string(100 + i) + ".dwg";
    ASSERT_TRUE(generated::make(at(dir + "run/" + name), static_cast<int16_t>(i % 5),
                                i % 10 == 3 ? kLargeSize : 0, i + 1));
    original[name] = read(dir + "run/" + name);
  }
  copyFolder(dir + "run", dir + "ref");
  ASSERT_EQ(exe::talviren(at(dir + "ref"), {"*", "/X"}).status, 0);
  const std::map<std::string, std::string> rewritten = readAll(dir + "ref/", original);
  std::filesystem::remove_all(at(dir + "ref"));

  const pid_t pid = startInGroup(at(dir + "run"), {"*", "/X"}, at("out.txt"));
  ASSERT_TRUE(waitForSize(pid, at(dir + "run/d103.$$$"), kInFlight)) << read("out.txt");
  // Two different signals, so that the system cannot merge them into one.
  kill(pid, SIGINT);
  kill(pid, SIGTERM);
  const End end = waitEnd(pid);
  waitGroupGone(pid);
  // Ended by the second signal, or by the first when the run was over before the
  // second arrived.
  EXPECT_TRUE(end.status == 128 + SIGTERM || end.status == 128 + SIGINT) << end.status;
  for (const auto& [name, bytes] : original) {
    SCOPED_TRACE(name);
    const std::string now = read(dir + "run/" + name);
    EXPECT_TRUE(now == bytes || now == rewritten.at(name)) << "incomplete: " << now.size();
  }
  const exe::Run next = exe::talviren(at(dir + "run"), {"*", "/X"});
  EXPECT_EQ(next.status, 0) << next.out;
  for (const std::string& entry : entries(dir + "run"))
    EXPECT_EQ(entry.find(".$$$"), std::string::npos) << entry << " is left";
}

// The program's side of an interactive run, under a terminal or through pipes.
class Dialogue {
 public:
  Dialogue(int fromProgram, int toProgram, pid_t pid)
      : from_(fromProgram), to_(toProgram), pid_(pid) {}
  ~Dialogue() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(from_);
    if (to_ != from_) close(to_);
  }
  Dialogue(const Dialogue&) = delete;
  Dialogue& operator=(const Dialogue&) = delete;

  // Reads until one of the texts appears after what earlier waits consumed; its
  // index, or -1 when the output ended or time ran out.
  int waitForAny(const std::vector<std::string>& texts) {
    const auto deadline = Clock::now() + kPatience;
    for (;;) {
      std::size_t best = std::string::npos;
      int which = -1;
      for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::size_t at = seen_.find(texts[i], consumed_);
        if (at < best) best = at, which = static_cast<int>(i);
      }
      if (which >= 0) {
        consumed_ = best + texts[static_cast<std::size_t>(which)].size();
        return which;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      pollfd p{from_, POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return -1;
      char buffer[4096];
      const ssize_t n = read(from_, buffer, sizeof buffer);
      if (n <= 0) return -1;
      seen_.append(buffer, static_cast<std::size_t>(n));
    }
  }
  bool waitFor(const std::string& text) { return waitForAny({text}) == 0; }
  void send(const std::string& text) {
    ASSERT_EQ(write(to_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  End finish() {
    waitFor("\x01never\x01");  // drains the output until the program closes it
    const End end = waitEnd(pid_);
    pid_ = -1;
    return end;
  }
  pid_t pid() const { return pid_; }
  const std::string& seen() const { return seen_; }

 private:
  int from_, to_;
  pid_t pid_;
  std::string seen_;
  std::size_t consumed_ = 0;
};

struct DialogueCase {
  bool terminal;  // under a terminal, stopped by typing Ctrl-C; else pipes and kill
  int signal;
};

class StopSignalDialogueTest : public StopSignalTest,
                               public ::testing::WithParamInterface<DialogueCase> {
 protected:
  std::unique_ptr<Dialogue> start(bool terminal) {
    const std::vector<std::string> arguments{"*"};
    if (terminal) {
      int master = -1;
      const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
      if (pid == 0) execProgram(root_, arguments);
      return pid > 0 ? std::make_unique<Dialogue>(master, master, pid) : nullptr;
    }
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) return nullptr;
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(toChild[0], 0);
      dup2(fromChild[1], 1);
      close(toChild[1]);
      close(fromChild[0]);
      execProgram(root_, arguments);
    }
    close(toChild[0]);
    close(fromChild[1]);
    return std::make_unique<Dialogue>(fromChild[0], toChild[1], pid);
  }
};

constexpr const char* kQuestion = "(Return for no change): ";

TEST_P(StopSignalDialogueTest, AnsweredDrawingIsInPlaceBeforeTheNextQuestion) {
  const DialogueCase c = GetParam();
  std::map<std::string, std::string> original;
  for (const char* name : {"a.dwg", "b.dwg", "c.dwg"}) {
    ASSERT_TRUE(generated::make(at(name), 4, 0, static_cast<uint64_t>(name[0])));
    original[name] = read(name);
  }
  const std::string lineEnd = c.terminal ? "\r" : "\n";
  std::unique_ptr<Dialogue> d = start(c.terminal);
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->waitFor("Processing C:A.DWG"));
  ASSERT_TRUE(d->waitFor("New menu name " + std::string(kQuestion))) << d->seen();
  d->send("MENUA" + lineEnd);
  // Return to every other question of A, until B's first question.
  for (int asked = 0;; ++asked) {
    ASSERT_LT(asked, 50) << d->seen();
    const int which = d->waitForAny({kQuestion, "Processing C:B.DWG"});
    ASSERT_GE(which, 0) << d->seen();
    if (which == 1) break;
    d->send(lineEnd);
  }
  ASSERT_TRUE(d->waitFor("New menu name " + std::string(kQuestion))) << d->seen();
  // B asks: A, answered, is already in its place with its backup.
  EXPECT_FALSE(exists("a.$$$"));
  EXPECT_EQ(content::read(at("a.dwg")).menu, "MENUA");
  EXPECT_TRUE(read("a.bk1") == original["a.dwg"]);

  // Stopped while B waits for its second answer: B's answers so far are dropped
  // with its partial copy, C is not started.
  d->send("MENUB" + lineEnd);
  ASSERT_TRUE(d->waitFor(kQuestion)) << d->seen();
  if (c.terminal)
    d->send("\x03");
  else
    kill(d->pid(), c.signal);
  const End end = d->finish();
  const std::string out = d->seen();
  SCOPED_TRACE(out);
  EXPECT_FALSE(end.bySignal);
  EXPECT_EQ(end.status, 128 + c.signal);
  const std::string signalName = nameOf(c.signal);
  EXPECT_NE(out.find("C:B.DWG left unchanged: the run was stopped by " + signalName + "."),
            std::string::npos);
  EXPECT_NE(out.find("Run stopped by " + signalName +
                     ": 1 of 3 drawings rewritten; C:C.DWG was not processed."),
            std::string::npos);
  EXPECT_NE(out.find("Total number of drawings processed: 2"), std::string::npos);
  EXPECT_TRUE(read("b.dwg") == original["b.dwg"]);
  EXPECT_TRUE(read("c.dwg") == original["c.dwg"]);
  EXPECT_EQ(content::read(at("a.dwg")).menu, "MENUA");
  EXPECT_EQ(entries(), (std::set<std::string>{"a.bk1", "a.dwg", "b.dwg", "c.dwg"}));
}

INSTANTIATE_TEST_SUITE_P(Runs, StopSignalDialogueTest,
                         ::testing::Values(DialogueCase{true, SIGINT}, DialogueCase{false, SIGTERM},
                                           DialogueCase{false, SIGHUP}),
                         [](const auto& info) {
                           return std::string(info.param.terminal ? "CtrlCAtATerminal" : "Pipes") +
                                  nameOf(info.param.signal);
                         });

}  // namespace
