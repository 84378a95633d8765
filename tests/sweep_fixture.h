// What the fault sweep and the crash sweep share: a batch of a drawing of each
// version, the folder a run of a configuration starts from, the bytes of a clean
// run and of a clean run on its result, and the check after a later clean run
// (every drawing done, its backup right, nothing temporary left).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "exe_runner.h"
#include "generated_drawing.h"
#include "hosts/hosted_run.h"
#include "platform_fixture.h"

namespace sweep {

// The batch of a configuration: a drawing of each version; on worker processes
// more of them (up to kMostDrawings), the versions in turn.
constexpr int kDrawings = 5;
constexpr int kMostDrawings = 24;
constexpr const char* kOldBackup = "an old backup";

inline std::string drawingOf(int i) { return "d" + std::to_string(i) + ".dwg"; }
inline std::string backupOf(int i) { return "d" + std::to_string(i) + ".bk1"; }

// The switches a sweep runs under, each with the arguments of its run.
inline std::vector<std::pair<const char*, std::vector<std::string>>> switches() {
  return {{"X", {"*", "/X"}}, {"A", {"*", "/A", "/PG:\\XREFS"}}, {"D", {"*", "/DG:"}}};
}

// The settings of a run under a switch ("X", "A", "D"), with backups or without.
inline std::string settingsOf(const std::string& switchName, bool backups) {
  // /D asks about fonts without a drive unless ExamineFonts is off; the others ask nothing.
  return std::string("[DWGFiles]\nCreateBackupDWG=") + (backups ? "True" : "False") + "\n" +
         (switchName == "D" ? "[Fonts]\nExamineFonts=False\n" : "");
}

class SweepTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    makeDir("base");
    for (int i = 0; i < kMostDrawings; ++i) {
      ASSERT_TRUE(
          generated::make(at("base/" + drawingOf(i)), static_cast<int16_t>(i % 5), 0, 11 + i));
      original_.push_back(read("base/" + drawingOf(i)));
    }
    std::filesystem::remove_all(at("base"));
  }

  // The files of the folder before a run of `drawings` drawings, by host name.
  std::map<std::string, std::string> initialFiles(const std::string& switchName, bool backups,
                                                  bool oldBackups,
                                                  int drawings = kDrawings) const {
    std::map<std::string, std::string> files{{"TALVIREN.INI", settingsOf(switchName, backups)}};
    for (int i = 0; i < drawings; ++i) {
      files[drawingOf(i)] = original_[static_cast<std::size_t>(i)];
      if (oldBackups) files[backupOf(i)] = kOldBackup;
    }
    return files;
  }

  template <typename Files>
  void fill(const std::string& dir, const Files& files) {
    std::filesystem::remove_all(at(dir));
    makeDir(dir);
    for (const auto& [name, bytes] : files) write(dir + "/" + name, std::string(bytes));
  }

  // The rewritten copies of a clean run from those files (of `drawings`
  // drawings), and those of a clean run on them.
  void expectations(const std::vector<std::string>& arguments,
                    const std::map<std::string, std::string>& files, int drawings = kDrawings) {
    rewritten_.clear();
    twice_.clear();
    fill("clean", files);
    ASSERT_EQ(exe::talviren(at("clean"), arguments).status, 0);
    for (int i = 0; i < drawings; ++i) {
      rewritten_.push_back(read("clean/" + drawingOf(i)));
      // Else a drawing left alone could not be told from one rewritten.
      ASSERT_NE(rewritten_.back(), original_[static_cast<std::size_t>(i)]) << drawingOf(i);
    }
    ASSERT_EQ(exe::talviren(at("clean"), arguments).status, 0);
    for (int i = 0; i < drawings; ++i) twice_.push_back(read("clean/" + drawingOf(i)));
  }

  // After a later clean run on a folder: it ended with 0, every drawing (one for
  // each entry of `rewrittenBefore`) is rewritten (twice where it was rewritten
  // before it) with its backup right, and nothing temporary is left.
  void expectDoneByLaterRun(const std::string& dir, bool backups,
                            const std::vector<bool>& rewrittenBefore, const hosted::Result& r) {
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 0) << r.out;
    for (std::size_t k = 0; k < rewrittenBefore.size(); ++k) {
      const int i = static_cast<int>(k);
      SCOPED_TRACE(drawingOf(i) + " after a later run");
      const bool twice = rewrittenBefore[k];
      EXPECT_TRUE(read(dir + "/" + drawingOf(i)) == (twice ? twice_[k] : rewritten_[k]));
      if (backups) {
        EXPECT_TRUE(read(dir + "/" + backupOf(i)) == (twice ? rewritten_[k] : original_[k]));
      }
    }
    for (const auto& entry : std::filesystem::directory_iterator(at(dir))) {
      const std::string file = entry.path().filename().string();
      const std::string ext = entry.path().extension().string();
      EXPECT_TRUE(ext == ".dwg" || ext == ".bk1" || file == "TALVIREN.INI" || file == ".out")
          << "left behind: " << file;
    }
  }

  std::vector<std::string> original_, rewritten_, twice_;
};

}  // namespace sweep
