// The prompts as a user meets them: the program runs under a pseudo-terminal, and
// with standard output and input as pipes; each answer is sent only after its
// prompt has appeared, so a prompt that is not on the screen before the program
// waits makes the test fail (by its time limit) instead of passing by luck.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "drawing_content.h"
#include "platform_fixture.h"
#include "samples.h"

namespace {

constexpr int kPromptTimeoutMs = 5000;

class Conversation {
 public:
  Conversation(int readFd, int writeFd, pid_t pid) : in_(readFd), out_(writeFd), pid_(pid) {}
  ~Conversation() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(in_);
    if (out_ != in_) ::close(out_);
  }
  // Reads until `text` has appeared after what earlier waits consumed.
  bool waitFor(const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPromptTimeoutMs);
    for (;;) {
      std::size_t at = seen_.find(text, consumed_);
      if (at != std::string::npos) {
        consumed_ = at + text.size();
        return true;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{in_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
      char buffer[4096];
      ssize_t n = ::read(in_, buffer, sizeof buffer);
      if (n <= 0) return false;
      seen_.append(buffer, static_cast<std::size_t>(n));
    }
  }
  void send(const std::string& text) { ASSERT_EQ(::write(out_, text.data(), text.size()), static_cast<ssize_t>(text.size())); }
  // Waits for the end of the program (reading its output meanwhile); its exit status.
  int finish() {
    waitFor("\x01never\x01");  // drains the output until the program closes it or time runs out
    int raw = 0;
    ::waitpid(pid_, &raw, 0);
    pid_ = -1;
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  const std::string& seen() const { return seen_; }

 private:
  int in_, out_;
  pid_t pid_;
  std::string seen_;
  std::size_t consumed_ = 0;
};

class PromptConversationTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    if (!samples::available()) GTEST_SKIP() << "sample drawings not found at " << samples::dir();
    std::filesystem::copy_file(samples::path("ac1009-plain.dwg"), at("plan.dwg"));
    std::filesystem::permissions(at("plan.dwg"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
  }
  [[noreturn]] void runProgram() {
    if (::chdir(root_.c_str()) != 0) _exit(127);
    ::execl(TALVIREN_EXE, TALVIREN_EXE, "plan", static_cast<char*>(nullptr));
    _exit(127);
  }
  std::unique_ptr<Conversation> underTerminal() {
    int master = -1;
    pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) runProgram();
    return std::make_unique<Conversation>(master, master, pid);
  }
  std::unique_ptr<Conversation> throughPipes() {
    int toChild[2], fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) return nullptr;
    pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(toChild[0], 0);
      ::dup2(fromChild[1], 1);
      ::close(toChild[1]);
      ::close(fromChild[0]);
      runProgram();
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    return std::make_unique<Conversation>(fromChild[0], toChild[1], pid);
  }

  // The whole dialogue of the sample: the menu, two fonts with a path, one xref.
  void converse(Conversation& c, const char* lineEnd) {
    ASSERT_TRUE(c.waitFor("Old menu name: ACAD")) << c.seen();
    ASSERT_TRUE(c.waitFor("New menu name (Return for no change): ")) << c.seen();
    c.send(std::string("TTYMENU") + lineEnd);
    ASSERT_TRUE(c.waitFor("New font name (Return for no change): ")) << c.seen();
    c.send(lineEnd);
    ASSERT_TRUE(c.waitFor("New font name (Return for no change): ")) << c.seen();
    c.send(std::string("X:\\FONTS\\TXT") + lineEnd);
    ASSERT_TRUE(c.waitFor("Old XREF: C:\\PROJ\\BASE.DWG")) << c.seen();
    ASSERT_TRUE(c.waitFor("New XREF (Return for no change): ")) << c.seen();
    c.send(std::string("X:\\BASE.DWG") + lineEnd);
    EXPECT_EQ(c.finish(), 0) << c.seen();
    content::Names after = content::read(at("plan.dwg"));
    EXPECT_EQ(after.menu, "TTYMENU");
    EXPECT_EQ(after.fonts[1], "C:\\PSFONTS\\TE______.PFB");
    EXPECT_EQ(after.fonts[2], "X:\\FONTS\\TXT");
    EXPECT_EQ(after.definitionXrefs[4], "X:\\BASE.DWG");
  }
};

TEST_F(PromptConversationTest, AnswersTypedAtATerminal) {
  auto c = underTerminal();
  converse(*c, "\r");
}

TEST_F(PromptConversationTest, PromptsReachAPipeBeforeTheProgramWaits) {
  auto c = throughPipes();
  ASSERT_NE(c, nullptr);
  converse(*c, "\n");
}

}  // namespace
