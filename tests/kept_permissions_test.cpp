// Whole runs of the real program on drawings with their own permissions: the
// rewritten drawing keeps the original's permission bits (whatever the umask of
// the run), and its owner and group where the user may give them; a drawing the
// user may not write is left alone. Read-only here is what the host shows of
// DOS's read-only attribute: the owner's write bit is clear (which holds for root
// too), or the user has no write permission (tried as the unprivileged nobody).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "exe_runner.h"
#include "made_drawing_fixture.h"

namespace {

constexpr const char* kNoBackups = "[DWGFiles]\nCreateBackupDWG=False\n";

class KeptPermissionsTest : public MadeDrawingTest {
 protected:
  void TearDown() override {
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all);
    MadeDrawingTest::TearDown();
  }
  void drawing(const std::string& name, mode_t mode) {
    write(name, original);
    ASSERT_EQ(chmod(at(name).c_str(), mode), 0);
  }
  mode_t modeOf(const std::string& name) const { return entry(name).st_mode & 07777; }
};

TEST_F(KeptPermissionsTest, NewDrawingKeepsThePermissionBits) {
  for (mode_t mode : {0600, 0640, 0664, 0660, 0604, 0644}) {
    for (const char* umask : {"umask 022;", "umask 077;", "umask 000;"}) {
      for (bool backups : {true, false}) {
        char octal[8];
        std::snprintf(octal, sizeof octal, "%o", mode);
        SCOPED_TRACE(std::string("mode ") + octal + ", " + umask +
                     (backups ? " with backups" : " without backups"));
        clear();
        write("TALVIREN.INI", backups ? "" : kNoBackups);
        drawing("plan.dwg", mode);
        const exe::Run r = exe::talviren(root_, {"plan", "/X"}, "", umask);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(read("plan.dwg") == rewritten);
        EXPECT_EQ(modeOf("plan.dwg"), mode);
        if (backups) {
          EXPECT_EQ(modeOf("plan.bk1"), mode);
        }
      }
    }
  }
}

TEST_F(KeptPermissionsTest, NewDrawingKeepsOwnerAndGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another owner needs root";
  const uid_t owner = 12345;
  const gid_t group = 23456;
  drawing("plan.dwg", 0640);
  ASSERT_EQ(chown(at("plan.dwg").c_str(), owner, group), 0);
  const exe::Run r = exe::talviren(root_, {"plan", "/X"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(read("plan.dwg") == rewritten);
  EXPECT_EQ(entry("plan.dwg").st_uid, owner);
  EXPECT_EQ(entry("plan.dwg").st_gid, group);
  EXPECT_EQ(modeOf("plan.dwg"), 0640u);
}

// A user who may give neither owner nor group (nobody, of no group) keeps the
// new drawing as his own, and his group gets no more than everyone had.
TEST_F(KeptPermissionsTest, UserWhoMayNotGiveOwnerOrGroupGivesHisGroupNoMore) {
  std::string why;
  const std::string asNobody = nobody(why);
  if (asNobody.empty()) GTEST_SKIP() << why;
  std::filesystem::permissions(root_, std::filesystem::perms(0777));
  drawing("plan.dwg", 0676);  // root's; group root may also run it, everyone may write
  const exe::Run r = exe::talviren(root_, {"plan", "/X"}, "", asNobody);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(read("plan.dwg") == rewritten);
  EXPECT_EQ(entry("plan.dwg").st_uid, 65534u);
  EXPECT_EQ(entry("plan.dwg").st_gid, 65534u);
  EXPECT_EQ(modeOf("plan.dwg"), 0666u);
}

TEST_F(KeptPermissionsTest, ReadOnlyDrawingIsLeftAlone) {
  const struct {
    const char* what;
    mode_t mode;
  } rows[] = {{"no write bit", 0444}, {"owner's write bit clear", 0466}};
  for (const auto& row : rows) {
    for (const char* workers : {"TALVIREN_WORKERS=1", "TALVIREN_WORKERS=4"}) {
      SCOPED_TRACE(std::string(row.what) + ", " + workers);
      clear();
      drawing("a.dwg", 0644);
      drawing("plan.dwg", row.mode);
      drawing("z.dwg", 0644);
      expectSaid(exe::talviren(root_, {"*", "/X"}, "", workers), 2,
                 "\nSkipped C:PLAN.DWG: the drawing is read-only.\n");
      EXPECT_TRUE(read("plan.dwg") == original);
      EXPECT_EQ(modeOf("plan.dwg"), row.mode);
      EXPECT_FALSE(exists("plan.bk1"));
      EXPECT_FALSE(exists("plan.$$$"));
      EXPECT_TRUE(read("a.dwg") == rewritten);
      EXPECT_TRUE(read("z.dwg") == rewritten);
    }
  }
}

// Root's drawing of mode 644 in a folder open to all: nobody could replace it
// through the folder, but may not write the drawing itself.
TEST_F(KeptPermissionsTest, DrawingTheUserMayNotWriteIsLeftAlone) {
  std::string why;
  const std::string asNobody = nobody(why);
  if (asNobody.empty()) GTEST_SKIP() << why;
  std::filesystem::permissions(root_, std::filesystem::perms(0777));
  drawing("plan.dwg", 0644);
  expectSaid(exe::talviren(root_, {"plan", "/X"}, "", asNobody), 2,
             "\nSkipped C:PLAN.DWG: the drawing is read-only.\n");
  EXPECT_TRUE(read("plan.dwg") == original);
  EXPECT_EQ(entry("plan.dwg").st_uid, 0u);
  EXPECT_FALSE(exists("plan.bk1"));
  EXPECT_FALSE(exists("plan.$$$"));
}

}  // namespace
