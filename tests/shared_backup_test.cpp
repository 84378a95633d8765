// Whole runs of the real program on drawings that share a backup name (plan.dwg
// and plan.old both back up to plan.bk1): the first one's backup is never
// deleted by the second, which is skipped with one line, and the exit status
// says so. In one process and on workers, whichever of the two comes first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exe_runner.h"
#include "made_drawing_fixture.h"

namespace {

using SharedBackupTest = MadeDrawingTest;

TEST_F(SharedBackupTest, ABackupMadeByTheRunIsNeverReplacedInIt) {
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    const char* first;   // host name of the drawing that is rewritten
    const char* second;  // and of the one skipped
    const char* secondDos;
  } rows[] = {
      {"every file", {"*.*", "/X"}, "plan.dwg", "plan.old", "C:PLAN.OLD"},
      {"a list, plan.old first", {"x", "@list.txt", "/X"}, "plan.old", "plan.dwg", "C:PLAN.DWG"},
  };
  for (const auto& row : rows) {
    for (const char* workers : {"TALVIREN_WORKERS=1", "TALVIREN_WORKERS=4"}) {
      SCOPED_TRACE(std::string(row.what) + ", " + workers);
      clear();
      write("a.dwg", original);
      write("z.dwg", original);
      // The second drawing's bytes differ from the first's, so the backup shows whose it is.
      write(row.first, original);
      write(row.second, rewritten);
      if (row.arguments[0] == "x")
        write("list.txt", std::string("a.dwg\n") + row.first + "\n" + row.second + "\nz.dwg\n");
      const exe::Run r = exe::talviren(root_, row.arguments, "", workers);
      EXPECT_EQ(r.status, 2) << r.out;
      const std::string line = std::string("\nSkipped ") + row.secondDos +
                               ": its backup name C:PLAN.bk1 holds the backup of a drawing "
                               "rewritten earlier in this run.\n";
      const std::size_t at = r.out.find(line);
      EXPECT_NE(at, std::string::npos) << r.out;
      EXPECT_EQ(r.out.find(line, at + 1), std::string::npos) << "one line:\n" << r.out;
      EXPECT_TRUE(read(row.first) == rewritten);
      EXPECT_TRUE(read("plan.bk1") == original) << "the first drawing's original is kept";
      EXPECT_TRUE(read(row.second) == rewritten) << "the second drawing is as it was";
      EXPECT_FALSE(exists("plan.$$$"));
      for (const char* other : {"a", "z"}) {
        EXPECT_TRUE(read(std::string(other) + ".dwg") == rewritten) << other;
        EXPECT_TRUE(read(std::string(other) + ".bk1") == original) << other;
      }
    }
  }
}

}  // namespace
