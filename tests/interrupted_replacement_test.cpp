// Replacements left half done by an earlier run, and backups on a host without
// second names, through the executable: a drawing whose name went missing while
// its new copy and its backup were there is put back and rewritten, with a line
// that says so; a leftover new copy beside its drawing is taken over; where no
// hard link can be made the backup is a complete copy with the drawing's date,
// made before the drawing's name points at the new copy.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "exe_runner.h"
#include "generated_drawing.h"
#include "hosts/hosted_run.h"
#include "platform_fixture.h"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kArguments = {"*", "/X"};
constexpr const char* kSettings = "[DWGFiles]\nCreateBackupDWG=True\n";

class InterruptedReplacementTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    ASSERT_TRUE(generated::make(at("made.dwg"), 2, 0, 7));
    original_ = read("made.dwg");
    fs::remove(at("made.dwg"));
    makeDir("clean");
    write("clean/TALVIREN.INI", kSettings);
    write("clean/d0.dwg", original_);
    ASSERT_EQ(exe::talviren(at("clean"), kArguments).status, 0);
    rewritten_ = read("clean/d0.dwg");
    ASSERT_NE(rewritten_, original_);
  }

  std::vector<std::string> entries(const std::string& dir) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(at(dir))) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string original_, rewritten_;
};

TEST_F(InterruptedReplacementTest, HalfDoneReplacementsAreFinished) {
  struct Case {
    const char* what;
    bool drawing;      // the drawing's name is there (holding the original)
    const char* temp;  // what ".$$$" holds: the new copy, or the start of one
    const char* line;  // a line the run prints ("" none)
  };
  const std::vector<Case> cases = {
      {"the drawing's name missing, a complete new copy", false, "complete",
       "An interrupted replacement left C:D0.DWG without its drawing: its backup C:D0.bk1 is put "
       "back under its name."},
      {"the drawing's name missing, a torn new copy", false, "torn",
       "An interrupted replacement left C:D0.DWG without its drawing: its backup C:D0.bk1 is put "
       "back under its name."},
      {"a leftover new copy beside its drawing", true, "torn", ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = "case" + std::to_string(n++);
    makeDir(dir);
    write(dir + "/TALVIREN.INI", kSettings);
    if (c.drawing) write(dir + "/d0.dwg", original_);
    write(dir + "/d0.bk1", original_);
    write(dir + "/d0.$$$", std::string(c.temp) == "complete" ? rewritten_
                                                              : rewritten_.substr(0, 100));
    const exe::Run r = exe::talviren(at(dir), kArguments);
    EXPECT_EQ(r.status, 0) << r.out;
    if (c.line[0] != '\0') {
      EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
    }
    EXPECT_NE(r.out.find("Total number of drawings processed: 1"), std::string::npos) << r.out;
    EXPECT_EQ(read(dir + "/d0.dwg"), rewritten_);
    EXPECT_EQ(read(dir + "/d0.bk1"), original_);
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"TALVIREN.INI", "d0.bk1", "d0.dwg"}));
  }
}

// A host that refuses every second name, with and without an old backup in the
// way: the backup is a copy of the drawing with its date.
TEST_F(InterruptedReplacementTest, BackupWithoutSecondNamesIsACompleteCopy) {
  for (bool oldBackup : {false, true}) {
    SCOPED_TRACE(oldBackup ? "an old backup in the way" : "no old backup");
    const std::string dir = oldBackup ? "old" : "none";
    makeDir(dir);
    write(dir + "/TALVIREN.INI", kSettings);
    write(dir + "/d0.dwg", original_);
    if (oldBackup) write(dir + "/d0.bk1", "an old backup");
    const fs::file_time_type date = fs::last_write_time(at(dir + "/d0.dwg")) - std::chrono::hours(30);
    fs::last_write_time(at(dir + "/d0.dwg"), date);
    const std::vector<hosted::Result> r = hosted::runAll(
        TALVIREN_HOSTED_EXE,
        {hosted::Plan{at(dir), kArguments, {{"TALVIREN_TEST_NO_LINK", "1"}}}}, 1);
    EXPECT_EQ(r[0].status, 0) << r[0].out;
    EXPECT_EQ(read(dir + "/d0.dwg"), rewritten_);
    EXPECT_EQ(read(dir + "/d0.bk1"), original_);
    // DOS dates hold even seconds.
    const auto apart = fs::last_write_time(at(dir + "/d0.bk1")) - date;
    EXPECT_LT(std::chrono::abs(apart), std::chrono::seconds(2));
    struct stat drawing {}, backup{};
    ASSERT_EQ(stat(at(dir + "/d0.dwg").c_str(), &drawing), 0);
    ASSERT_EQ(stat(at(dir + "/d0.bk1").c_str(), &backup), 0);
    EXPECT_NE(drawing.st_ino, backup.st_ino);
    EXPECT_EQ(backup.st_nlink, 1u);
    EXPECT_EQ(entries(dir), (std::vector<std::string>{".out", "TALVIREN.INI", "d0.bk1", "d0.dwg"}));
  }
}

// Where no second name can be made, the backup's copy is the run's own file: a
// private drawing's backup is as private as the drawing whatever the umask, and a
// link planted under the copy's name is removed, never written through.
TEST_F(InterruptedReplacementTest, BackupCopyKeepsTheDrawingsPermissionsAndNoPlantedLink) {
  for (const mode_t mode : {0600, 0640}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    const std::string dir = "mode" + std::to_string(mode);
    makeDir(dir);
    write(dir + "/TALVIREN.INI", kSettings);
    write(dir + "/d0.dwg", original_);
    ASSERT_EQ(chmod(at(dir + "/d0.dwg").c_str(), mode), 0);
    write(dir + "-victim", "not to be written");
    fs::create_symlink(at(dir + "-victim"), at(dir + "/d0.$B$"));
    const mode_t was = umask(0);  // the widest umask the run could meet
    const std::vector<hosted::Result> r =
        hosted::runAll(TALVIREN_HOSTED_EXE,
                       {hosted::Plan{at(dir), kArguments, {{"TALVIREN_TEST_NO_LINK", "1"}}}}, 1);
    umask(was);
    EXPECT_EQ(r[0].status, 0) << r[0].out;
    EXPECT_EQ(read(dir + "/d0.dwg"), rewritten_);
    EXPECT_EQ(read(dir + "/d0.bk1"), original_);
    struct stat backup {};
    ASSERT_EQ(stat(at(dir + "/d0.bk1").c_str(), &backup), 0);
    EXPECT_EQ(backup.st_mode & 0777, mode);
    EXPECT_EQ(read(dir + "-victim"), "not to be written");
    EXPECT_EQ(entries(dir), (std::vector<std::string>{".out", "TALVIREN.INI", "d0.bk1", "d0.dwg"}));
  }
}

}  // namespace
