// A temporary folder with a valid drawing made by the project's own writer
// ("AC1009"), and the bytes the real program gives for it with /X when nothing
// stands in its way (the rewritten drawing), for the tests of whole runs that
// meet what others left or planted in the folder.
#pragma once

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <string>

#include "exe_runner.h"
#include "generated_drawing.h"
#include "host_situations.h"
#include "platform_fixture.h"

class MadeDrawingTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    ASSERT_TRUE(generated::make(at("made.dwg"), 4));
    original = read("made.dwg");
    makeDir("clean");
    std::filesystem::rename(at("made.dwg"), at("clean/plan.dwg"));
    ASSERT_EQ(exe::talviren(at("clean"), {"plan", "/X"}).status, 0);
    rewritten = read("clean/plan.dwg");
    std::filesystem::remove_all(at("clean"));
    ASSERT_FALSE(rewritten == original);
  }

#ifndef _WIN32
  // The host's view of an entry, a symbolic link not followed.
  struct stat entry(const std::string& name) const {
    struct stat info {};
    if (lstat(at(name).c_str(), &info) != 0) info.st_mode = 0;
    return info;
  }
#endif
  bool isLink(const std::string& name) const {
    std::error_code ec;
    return std::filesystem::is_symlink(std::filesystem::symlink_status(at(name), ec));
  }
  bool isFile(const std::string& name) const {
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::symlink_status(at(name), ec));
  }

  // The run ended with `status` and said `line` (a whole line, with its line ends).
  static void expectSaid(const exe::Run& r, int status, const std::string& line) {
    EXPECT_EQ(r.status, status) << r.out;
    EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
  }

  // Shell text that runs the program as the unprivileged user nobody, or empty
  // with the reason in `why` when that cannot be done here.
  std::string nobody(std::string& why) const {
    const std::string prefix = situation::asNobody();
    why = situation::kNoNobody;
    if (prefix.empty()) return prefix;
    // Without arguments the program only shows its usage text and exits with 0.
    why = "the program cannot be run by the unprivileged user from where it is built";
    return exe::talviren(root_, {}, "", prefix).status == 0 ? prefix : std::string();
  }

  // Empties the folder for the next row of a table.
  void clear() const {
    for (const auto& name : entries()) std::filesystem::remove_all(at(name));
  }

  std::string original, rewritten;
};
