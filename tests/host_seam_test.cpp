// The DOS layer reaches the system only through its host: a run of the program on
// a counting host (worker processes included) makes every kind of call a run
// needs through it, and gives the same drawings as the program on the real host.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "exe_runner.h"
#include "generated_drawing.h"
#include "platform_fixture.h"

namespace {

std::map<std::string, uint64_t> readReport(const std::string& path) {
  std::map<std::string, uint64_t> counts;
  std::ifstream in(path);
  std::string name;
  std::string value;
  while (in >> name >> value) {
    if (name == "injected") {
      in >> value;  // the call's name
      continue;
    }
    counts[name] = std::stoull(value);
  }
  return counts;
}

class HostSeamTest : public TempDirTest {
 protected:
  // A folder of one drawing of each version.
  void makeFolder(const std::string& name) {
    makeDir(name);
    for (int16_t v = 0; v < 5; ++v)
      ASSERT_TRUE(generated::make(at(name + "/d" + std::to_string(v) + ".dwg"), v, 0, 7 + v));
  }
};

TEST_F(HostSeamTest, EveryServiceOfARunGoesThroughTheHost) {
  const std::string report = at("report.txt");
  for (const char* workers : {"1", "3"}) {
    SCOPED_TRACE(std::string("workers ") + workers);
    std::filesystem::remove_all(at("hosted"));
    std::filesystem::remove_all(at("real"));
    makeFolder("hosted");
    std::filesystem::copy(at("hosted"), at("real"));
    const exe::Run hosted =
        exe::run(TALVIREN_HOSTED_EXE, at("hosted"), {"*", "/X"}, "",
                 std::string("TALVIREN_WORKERS=") + workers + " TALVIREN_TEST_REPORT=" + report);
    const exe::Run real =
        exe::talviren(at("real"), {"*", "/X"}, "", std::string("TALVIREN_WORKERS=") + workers);
    EXPECT_EQ(hosted.status, 0) << hosted.out;
    EXPECT_EQ(hosted.out, real.out);
    for (int v = 0; v < 5; ++v) {
      const std::string d = "/d" + std::to_string(v);
      EXPECT_EQ(read("hosted" + d + ".dwg"), read("real" + d + ".dwg"));
      EXPECT_EQ(read("hosted" + d + ".bk1"), read("real" + d + ".bk1"));
    }
    std::map<std::string, uint64_t> counts = readReport(report);
    // Backups are second names; each new copy replaces its drawing in one rename.
    EXPECT_EQ(counts["link"], 5u);
    EXPECT_EQ(counts["rename"], 5u);
    for (const char* call : {"open", "close", "readAt", "writeAt", "sync", "infoOf", "infoAt",
                             "listFolder", "currentFolder", "makeStream"})
      EXPECT_GT(counts[call], 0u) << call;
    const bool onWorkers = std::string(workers) != "1";
    EXPECT_EQ(counts["startWorker"], onWorkers ? 3u : 0u);
    EXPECT_EQ(counts["captureStandardOutput"], onWorkers ? 3u : 0u);
    EXPECT_EQ(counts["send"] > 0, onWorkers);
    EXPECT_EQ(counts["receive"] > 0, onWorkers);
    EXPECT_EQ(counts["waitForWorker"], onWorkers ? 3u : 0u);
  }
}

TEST_F(HostSeamTest, FileDatesGoThroughTheHost) {
  makeFolder("dated");
  write("dated/TALVIREN.INI", "[DWGFiles]\nRetainOriginalDate=True\n");
  const std::string report = at("report.txt");
  const exe::Run run = exe::run(TALVIREN_HOSTED_EXE, at("dated"), {"*", "/X"}, "",
                                "TALVIREN_WORKERS=1 TALVIREN_TEST_REPORT=" + report);
  EXPECT_EQ(run.status, 0) << run.out;
  std::map<std::string, uint64_t> counts = readReport(report);
  EXPECT_EQ(counts["setModified"], 5u);
  EXPECT_EQ(counts["fromLocalTime"], 5u);
  EXPECT_GE(counts["localTime"], 5u);
}

}  // namespace
