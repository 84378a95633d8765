// The real executable on real drawings where the folder refuses a step of making
// or placing the new drawing: a folder in the way of the temporary name, a name
// too long for the file system, a read-only folder and a folder whose sticky bit
// protects another user's drawing (these two as the unprivileged user nobody,
// since root passes every permission). Each time the drawing keeps its bytes, its
// old backup is kept, the run ends with status 2, and what was made is said.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "exe_runner.h"
#include "host_situations.h"
#include "made_drawing_fixture.h"

namespace {

constexpr const char* kNoBackups = "[DWGFiles]\nCreateBackupDWG=False\n";

// The made drawing and its rewritten bytes (the new drawing as a run that meets
// no obstacle makes it) come from the fixture.
class ReplacementTest : public MadeDrawingTest {
 protected:
  void TearDown() override {
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all);
    MadeDrawingTest::TearDown();
  }

  // Runs the program as nobody; false (with the reason) when that cannot be done.
  bool runAsNobody(const std::vector<std::string>& arguments, exe::Run& result) {
    const std::string prefix = nobody(skipReason);
    if (prefix.empty()) return false;
    result = exe::talviren(root_, arguments, "", prefix);
    return true;
  }

  std::string skipReason;
};

TEST_F(ReplacementTest, FolderInTheWayOfTheTemporaryName) {
  for (bool backups : {true, false}) {
    SCOPED_TRACE(backups ? "with backups" : "without backups");
    write("TALVIREN.INI", backups ? "" : kNoBackups);
    write("plan.dwg", original);
    write("plan.bk1", "old backup");
    write("plan.$$$/inside", "kept");
    exe::Run r = exe::talviren(root_, {"plan", "/X"});
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("Error opening output file C:PLAN.$$$: Is a directory\n"), std::string::npos) << r.out;
    EXPECT_TRUE(read("plan.dwg") == original);
    EXPECT_EQ(read("plan.bk1"), "old backup");
    EXPECT_EQ(read("plan.$$$/inside"), "kept");
  }
}

// A host name of 255 bytes (the most ext4, tmpfs and most others allow) whose
// stem leaves no room for the extension ".$$$".
TEST_F(ReplacementTest, TemporaryNameTooLongForTheFileSystem) {
  const std::string host = std::string(252, 's') + ".d";
  write(host, original);
  const std::set<std::string> before = entries();
  exe::Run r = exe::talviren(root_, {"*.D", "/X"});
  EXPECT_EQ(r.status, 2) << r.out;
  // SSSSSS~1.D, or the short name the file system keeps for it (Windows).
  const std::string alias = platform::dosNameOf(host.c_str());
  const std::string message = "Error opening output file C:" + alias.substr(0, alias.find('.')) +
                              ".$$$: File name too long\n";
  EXPECT_NE(r.out.find(message), std::string::npos) << r.out;
  EXPECT_TRUE(read(host) == original);
  EXPECT_EQ(entries(), before);
}

TEST_F(ReplacementTest, ReadOnlyFolder) {
  write("plan.dwg", original);
  // Writable to nobody: only the folder refuses.
  std::filesystem::permissions(at("plan.dwg"), std::filesystem::perms(0666));
  write("plan.bk1", "old backup");
  std::filesystem::permissions(root_, std::filesystem::perms(0755));  // root's, not nobody's
  exe::Run r;
  if (!runAsNobody({"plan", "/X"}, r)) GTEST_SKIP() << skipReason;
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_NE(r.out.find("Error opening output file C:PLAN.$$$: Permission denied\n"),
            std::string::npos) << r.out;
  EXPECT_TRUE(read("plan.dwg") == original);
  EXPECT_EQ(read("plan.bk1"), "old backup");
  EXPECT_EQ(entries(), (std::set<std::string>{"plan.dwg", "plan.bk1"}));
}

// In a folder open to all with the sticky bit (like /tmp), nobody may write the
// new drawing but neither replace nor rename root's drawing and backup.
TEST_F(ReplacementTest, StickyFolderKeepsAnotherUsersDrawing) {
  const struct {
    const char* what;
    const char* settings;
    bool oldBackup;
    const char* line;  // the start of the line that says what failed
  } rows[] = {
      {"without backups", kNoBackups, false, "\nUnable to replace C:PLAN.DWG by C:PLAN.$$$: "},
      {"with an old backup", "", true, "\nUnable to make C:PLAN.bk1 the backup of C:PLAN.DWG: "},
      // Linking root's file may be refused (fs.protected_hardlinks) or allowed;
      // either way the drawing keeps its name.
      {"with backups", "", false, "\nUnable to "},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all);
    for (const auto& name : entries()) std::filesystem::remove_all(at(name));
    write("TALVIREN.INI", row.settings);
    write("plan.dwg", original);
    // Writable to nobody: only the sticky bit protects it.
    std::filesystem::permissions(at("plan.dwg"), std::filesystem::perms(0666));
    if (row.oldBackup) write("plan.bk1", "old backup");
    std::filesystem::permissions(root_, std::filesystem::perms(01777));
    exe::Run r;
    if (!runAsNobody({"plan", "/X"}, r)) GTEST_SKIP() << skipReason;
    EXPECT_EQ(r.status, 2) << r.out;
    const std::size_t line = r.out.find(row.line);
    ASSERT_NE(line, std::string::npos) << r.out;
    EXPECT_NE(r.out.find("C:PLAN.DWG left unchanged", line), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("the new drawing stays under C:PLAN.$$$.\n", line), std::string::npos);
    EXPECT_TRUE(read("plan.dwg") == original);
    EXPECT_TRUE(read("plan.$$$") == rewritten);
    if (row.oldBackup) {
      EXPECT_EQ(read("plan.bk1"), "old backup");
    }
  }
}

}  // namespace
