// Large inputs from the drawing generator (tools/lib): drawings of several MB of
// every version come out at the size asked, the same for the same seed, and are
// copied by the real executable byte for byte when nothing is to change; runs
// side by side in one folder, each on its own list, do not disturb each other.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver/library_start.h"
#include "dwg/tables.h"
#include "exe_runner.h"
#include "generated_drawing.h"
#include "platform_fixture.h"
#include "tools/lib/archive_maker.h"

namespace {

// Menu, fonts and xrefs examined by no rule: a copy then changes nothing.
constexpr const char* kNothingToChange =
    "[Menu]\nExamineMenu=False\n[Fonts]\nExamineFonts=False\n[Xrefs]\nExamineXrefs=False\n";
constexpr int64_t kLarge = 3 << 20;
// The generator stops at the first entity group that reaches the size; no group
// (a polyline with its vertices, an insert with its attributes) is this large.
constexpr int64_t kLargestGroup = 2048;

class LargeDrawingTest : public TempDirTest {};

std::string nameOf(int16_t version) { return "v" + std::to_string(version) + ".dwg"; }

TEST_F(LargeDrawingTest, GeneratedDrawingsHaveTheSizeAskedAndDependOnlyOnTheSeed) {
  for (int16_t v = dwg::AC1002; v <= dwg::AC1009; ++v) {
    for (int64_t size : {int64_t{10} << 10, kLarge}) {
      SCOPED_TRACE("version " + std::to_string(v) + ", " + std::to_string(size) + " bytes");
      ASSERT_TRUE(generated::make(at("a.dwg"), v, size, 42));
      ASSERT_TRUE(generated::make(at("b.dwg"), v, size, 42));
      ASSERT_TRUE(generated::make(at("c.dwg"), v, size, 43));
      const std::string a = read("a.dwg");
      EXPECT_GE(static_cast<int64_t>(a.size()), size);
      EXPECT_LT(static_cast<int64_t>(a.size()), size + kLargestGroup);
      EXPECT_TRUE(a == read("b.dwg"));
      EXPECT_FALSE(a == read("c.dwg"));
    }
  }
}

TEST_F(LargeDrawingTest, CopyWithNothingToChangeIsByteIdentical) {
  std::vector<std::string> originals;
  for (int16_t v = dwg::AC1002; v <= dwg::AC1009; ++v) {
    ASSERT_TRUE(generated::make(at(nameOf(v)), v, kLarge, 7 + static_cast<uint64_t>(v)));
    originals.push_back(read(nameOf(v)));
  }
  write("TALVIREN.INI", kNothingToChange);
  exe::Run run = exe::talviren(root_, {"*"});
  EXPECT_EQ(run.status, 0) << run.out;
  for (int16_t v = dwg::AC1002; v <= dwg::AC1009; ++v) {
    SCOPED_TRACE(nameOf(v));
    // The generator writes no erased BLOCK entry, so no placeholder takes fresh
    // handles and the handle seed stays: the copy is the drawing itself.
    EXPECT_TRUE(read(nameOf(v)) == originals[static_cast<std::size_t>(v)]);
    EXPECT_TRUE(read("v" + std::to_string(v) + ".bk1") == originals[static_cast<std::size_t>(v)]);
  }
  EXPECT_FALSE(exists("v0.$$$"));
}

// Several runs at once in one folder, each on its own @ list: every drawing is
// rewritten once, keeps its own backup, leaves no temporary file, and comes out as
// one run over the whole folder makes it.
TEST_F(LargeDrawingTest, RunsSideBySideInOneFolderDoNotDisturbEachOther) {
  constexpr int kDrawings = 48;
  constexpr int kRuns = 4;
  makeDir("single");
  makeDir("parallel");
  ASSERT_EQ(driver::startLibrary(), 1);
  tools::ArchivePlan plan;
  plan.count = kDrawings;
  plan.minSize = 20 << 10;
  plan.maxSize = 60 << 10;
  plan.seed = 5;
  plan.folder = at("single");
  const bool made = tools::makeArchive(plan);
  driver::stopLibrary();
  ASSERT_TRUE(made);
  std::vector<std::string> originals;
  for (int i = 0; i < kDrawings; ++i) {
    const std::string name = tools::archiveDrawingName(i);
    originals.push_back(read("single/" + name));
    std::filesystem::copy_file(at("single/" + name), at("parallel/" + name));
  }
  for (int r = 0; r < kRuns; ++r) {
    std::ofstream list(at("list" + std::to_string(r) + ".txt"));
    for (int i = r; i < kDrawings; i += kRuns) list << tools::archiveDrawingName(i) << "\n";
  }
  ASSERT_EQ(exe::talviren(at("single"), {"*", "/X"}).status, 0);

  std::string command = "cd " + exe::shellQuoted(at("parallel")) + " && status=0; pids=;";
  for (int r = 0; r < kRuns; ++r) {
    command += " " + exe::shellQuoted(TALVIREN_EXE) + " x '@..\\list" + std::to_string(r) +
               ".txt' /X >/dev/null & pids=\"$pids $!\";";
  }
  command += " for p in $pids; do wait $p || status=1; done; exit $status";
  EXPECT_EQ(std::system(("/bin/bash -c " + exe::shellQuoted(command)).c_str()), 0);

  EXPECT_EQ(entries("parallel").size(), static_cast<std::size_t>(2 * kDrawings));
  for (int i = 0; i < kDrawings; ++i) {
    const std::string name = tools::archiveDrawingName(i);
    SCOPED_TRACE(name);
    const std::string backup = name.substr(0, name.size() - 3) + "bk1";
    EXPECT_TRUE(read("parallel/" + name) == read("single/" + name));
    EXPECT_FALSE(read("parallel/" + name) == originals[static_cast<std::size_t>(i)]);
    EXPECT_TRUE(read("parallel/" + backup) == originals[static_cast<std::size_t>(i)]);
  }
}

}  // namespace
