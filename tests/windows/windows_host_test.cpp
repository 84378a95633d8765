// Calls of the Windows host (platform/host/win32.cpp) where Windows differs from
// POSIX and the host makes up for it: an entry found in another case is known by
// the folder's own spelling, and a file marked read-only is deleted as POSIX
// deletes a file without write permission (wine deletes such a file itself; on
// Windows the host takes the mark off first).
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/host/host.h"
#include "platform/win32/files.h"
#include "temp_folder.h"

namespace {

class WindowsHostTest : public windows_test::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    std::string dos;
    ASSERT_TRUE(platform::win32::dosFromWide(dir_, dos));
    for (char& c : dos)
      if (c == '\\') c = '/';
    hostDir_ = dos;
  }
  std::string hostPath(const std::string& name) const { return hostDir_ + "/" + name; }

  std::string hostDir_;
};

TEST_F(WindowsHostTest, EntryFoundInAnotherCaseIsKnownByItsOwnSpelling) {
  write(L"Plan.dwg", "x");
  platform::Host& host = platform::windowsHost();
  EXPECT_EQ(host.storedNameOf(hostPath("PLAN.DWG")), "Plan.dwg");
  EXPECT_EQ(host.storedNameOf(hostPath("plan.dwg")), "Plan.dwg");
  EXPECT_EQ(host.storedNameOf(hostPath("none.dwg")), "");
  EXPECT_EQ(host.storedNameOf(hostPath("*.dwg")), "");  // a wildcard names no one entry
}

TEST_F(WindowsHostTest, ReadOnlyFileIsDeletedAndAFolderIsNot) {
  write(L"old.bk1", "backup");
  ASSERT_TRUE(SetFileAttributesW(at(L"old.bk1").c_str(), FILE_ATTRIBUTE_READONLY));
  platform::Host& host = platform::windowsHost();
  EXPECT_EQ(host.remove(hostPath("old.bk1")), 0);
  EXPECT_FALSE(exists(L"old.bk1"));
  ASSERT_TRUE(CreateDirectoryW(at(L"folder").c_str(), nullptr));
  EXPECT_EQ(host.remove(hostPath("folder")), -1);
  EXPECT_TRUE(exists(L"folder"));
  EXPECT_EQ(host.remove(hostPath("missing")), -1);
  EXPECT_EQ(errno, ENOENT);
}

}  // namespace
