// The process side of the DOS layer: console input, program path, environment.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform_fixture.h"

namespace {

// Puts a file with the given text on standard input for the life of the object.
// Tests read standard input to its end, so nothing stays in the stream's buffer.
class FakeStdin {
 public:
  // Works on descriptor 0 and not on the stdin object, so the code under test reads its usual
  // stream. The old descriptor has to be duplicated before dup2 replaces it.
  FakeStdin(const std::string& dir, const std::string& text) {
    const std::string path = dir + "/stdin.txt";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    saved_ = dup(0);
    std::FILE* input = std::fopen(path.c_str(), "rb");
    dup2(fileno(input), 0);
    // Descriptor 0 is now a duplicate of its own, so closing this stream leaves the input open.
    std::fclose(input);
    // The end-of-file flag of an earlier case would otherwise stick to stdin and could end the
    // next read at once.
    std::clearerr(stdin);
  }
  ~FakeStdin() {
    dup2(saved_, 0);
    close(saved_);
    std::clearerr(stdin);
  }
  // A copy would restore and close the same saved descriptor a second time.
  FakeStdin(const FakeStdin&) = delete;
  FakeStdin& operator=(const FakeStdin&) = delete;

 private:
  int saved_ = -1;
};

struct Answer {
  bool got;
  std::string text;
  bool operator==(const Answer&) const = default;
};
// Lets a failed comparison print the answers in readable form.
std::ostream& operator<<(std::ostream& out, const Answer& a) { return out << a.got << " \"" << a.text << "\""; }

class ConsoleTest : public TempDirTest {
 protected:
  // Reads until the first false and records that one too, so every expected list ends with {false,
  // ""}.
  std::vector<Answer> answers(const std::string& input, std::size_t size) {
    FakeStdin fake(root_, input);
    std::vector<Answer> result;
    // The extra '#' lies just past the size passed on and shows any write beyond it.
    std::vector<char> buffer(size + 1, '#');
    for (;;) {
      const bool got = platform::readConsoleLine(buffer.data(), size);
      EXPECT_EQ(buffer[size], '#') << "wrote past the buffer";
      // With size 0 nothing may be written, not even a terminator, so the buffer cannot be read as
      // a string.
      result.push_back({got, size == 0 ? std::string() : std::string(buffer.data())});
      if (!got) return result;
    }
  }
};

TEST_F(ConsoleTest, LinesEndOfInputAndLongLines) {
  // The size includes the terminator: with 5, "ABCDEFGHIJKL" gives "ABCD", the rest of the line is
  // discarded and the next answer is "XY". A last line without a newline still counts.
  const struct {
    const char* input;
    std::size_t size;
    std::vector<Answer> expected;
  } cases[] = {
      {"", 8, {{false, ""}}},
      {"ROMANS\n", 8, {{true, "ROMANS"}, {false, ""}}},
      {"ROMANS\r\nTXT", 8, {{true, "ROMANS"}, {true, "TXT"}, {false, ""}}},
      {"\n\n", 8, {{true, ""}, {true, ""}, {false, ""}}},
      {"ABCDEFGHIJKL\nXY\n", 5, {{true, "ABCD"}, {true, "XY"}, {false, ""}}},
      {"ABCD\r\n", 5, {{true, "ABCD"}, {false, ""}}},
      {"ABC\r\n", 4, {{true, "ABC"}, {false, ""}}},  // the '\r' did not fit and is dropped anyway
      {"AB\n", 1, {{true, ""}, {false, ""}}},
      {"AB\n", 0, {{true, ""}, {false, ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.input << "\" size " << c.size);
    EXPECT_EQ(answers(c.input, c.size), c.expected);
  }
}

TEST_F(ConsoleTest, PromptIsFlushedBeforeReading) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  // Empties the buffer first, so that earlier test output does not end up in the pipe.
  std::fflush(stdout);
  const int savedOut = dup(1);
  dup2(pipeEnds[1], 1);
  // No newline and no flush here: the text is meant to reach the pipe through readConsoleLine
  // alone.
  std::printf("Enter new font name: ");
  bool got = true;
  {
    FakeStdin fake(root_, "");
    char buffer[8];
    got = platform::readConsoleLine(buffer, sizeof buffer);
  }
  dup2(savedOut, 1);
  close(savedOut);
  // The last write end must be closed before the read, or a missing prompt would block the test
  // instead of giving end of file.
  close(pipeEnds[1]);
  char shown[64] = {};
  const ssize_t length = ::read(pipeEnds[0], shown, sizeof shown - 1);
  close(pipeEnds[0]);
  EXPECT_FALSE(got);
  EXPECT_EQ(std::string(shown, length > 0 ? static_cast<std::size_t>(length) : 0), "Enter new font name: ");
}

TEST(ProcessTest, ProgramPathIsTheDosNameOfTheRunningExecutable) {
  const std::string path = platform::programPath("talviren_tests");
  EXPECT_EQ(path.rfind("C:\\", 0), 0u) << path;
  EXPECT_EQ(path.find('/'), std::string::npos) << path;
  // The path may contain short aliases, so it is resolved back to the host before comparing.
  EXPECT_EQ(platform::resolveExisting(path.c_str()), std::filesystem::canonical("/proc/self/exe").string());
}

TEST(ProcessTest, EnvironmentIsTheHostEnvironment) {
  {
    ScopedEnv env("ACAD", "C:\\ACAD;D:\\FONTS");
    ASSERT_NE(platform::getEnv("ACAD"), nullptr);
    EXPECT_STREQ(platform::getEnv("ACAD"), "C:\\ACAD;D:\\FONTS");
  }
  // A null value stands for an unset variable, which must come back as null and not as an empty
  // string.
  ScopedEnv unset("ACAD", nullptr);
  EXPECT_EQ(platform::getEnv("ACAD"), nullptr);
}

}  // namespace
