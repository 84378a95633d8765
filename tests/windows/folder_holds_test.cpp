// The hold of a folder on Windows (platform/win32/folder_holds.h): one identity
// for every spelling of a folder, the table of holds that exclude each other,
// a hold that a process passes on to the processes it starts (as a run's
// workers keep its holds), and holds that a killed holder leaves free: its hold
// goes with its handles, and a holder killed in the folder's gate leaves the
// gate to the next comer (an abandoned mutex).
#include "platform/win32/folder_holds.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "platform/win32/files.h"
#include "temp_folder.h"
#include "windows/probe_process.h"

namespace {

namespace win32 = platform::win32;
using Clock = std::chrono::steady_clock;

class FolderHoldsTest : public windows_test::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    ASSERT_TRUE(CreateDirectoryW(at(L"Plans").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(at(L"Other").c_str(), nullptr));
    identity_ = identityOf(at(L"Plans"));
    ASSERT_FALSE(identity_.empty());
  }
  static std::wstring identityOf(const std::wstring& path) {
    HANDLE folder = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) return {};
    std::wstring identity = win32::folderIdentity(folder);
    CloseHandle(folder);
    return identity;
  }
  // The folder as the probe is given it: a host path in the DOS code page.
  std::string probePath(const std::wstring& name) const {
    std::string path;
    EXPECT_TRUE(win32::dosFromWide(at(name), path));
    return path;
  }

  std::wstring identity_;
};

// Case, a detour through its parent, a slash at the end and its short name all
// name the one folder; another folder has another identity.
TEST_F(FolderHoldsTest, EverySpellingOfAFolderHasItsIdentity) {
  for (const std::wstring& spelling : {at(L"PLANS"), at(L"plans\\"), at(L"Other\\..\\Plans")})
    EXPECT_EQ(identityOf(spelling), identity_) << std::string(spelling.begin(), spelling.end());
  wchar_t shortPath[MAX_PATH];
  const DWORD length = GetShortPathNameW(at(L"Plans").c_str(), shortPath, MAX_PATH);
  if (length > 0 && length < MAX_PATH) {
    EXPECT_EQ(identityOf(shortPath), identity_);
  }
  EXPECT_NE(identityOf(at(L"Other")), identity_);
}

// Where the file system gives no file ID (0), the folder's full path tells
// folders apart; an ID, where there is one, is the identity whatever the path.
TEST(FolderIdentityText, FullPathWhereTheFileSystemGivesNoId) {
  const std::wstring plans = L"\\\\?\\UNC\\server\\cad\\Plans";
  const std::wstring other = L"\\\\?\\UNC\\server\\cad\\Other";
  EXPECT_EQ(win32::identityText(7, 0, 0, plans), win32::identityText(7, 0, 0, plans));
  EXPECT_NE(win32::identityText(7, 0, 0, plans), win32::identityText(7, 0, 0, other));
  EXPECT_NE(win32::identityText(7, 0, 0, plans), win32::identityText(8, 0, 0, plans));
  EXPECT_EQ(win32::identityText(7, 0, 42, plans), win32::identityText(7, 0, 42, other));
  EXPECT_NE(win32::identityText(7, 0, 42, plans), win32::identityText(7, 1, 42, plans));
}

// Alone excludes every other hold; shared ones go together; a hold given up
// (its handle closed) excludes nothing, and holds of other folders never meet.
TEST_F(FolderHoldsTest, HoldsAloneExcludeEveryOtherSharedOnesGoTogether) {
  const std::wstring other = identityOf(at(L"Other"));
  const struct {
    bool firstShared, secondShared, secondTaken;
  } rows[] = {
      {false, false, false}, {false, true, false}, {true, false, false}, {true, true, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.firstShared ? "shared" : "alone") + " then " +
                 (row.secondShared ? "shared" : "alone"));
    HANDLE first = win32::takeFolderHold(identity_, row.firstShared);
    ASSERT_NE(first, nullptr);
    errno = 0;
    HANDLE second = win32::takeFolderHold(identity_, row.secondShared);
    EXPECT_EQ(second != nullptr, row.secondTaken);
    if (second == nullptr) {
      EXPECT_EQ(errno, EWOULDBLOCK);
    }
    HANDLE elsewhere = win32::takeFolderHold(other, row.secondShared);
    EXPECT_NE(elsewhere, nullptr) << "the hold of another folder";
    for (HANDLE hold : {second, elsewhere})
      if (hold != nullptr) CloseHandle(hold);
    CloseHandle(first);
    HANDLE after = win32::takeFolderHold(identity_, row.secondShared);
    EXPECT_NE(after, nullptr) << "the hold once the first is given up";
    if (after != nullptr) CloseHandle(after);
  }
}

// A process started while this one holds the folder keeps the hold (its handle
// is inherited, as a run's workers inherit the run's), after this one has given
// up its own, until it ends.
TEST_F(FolderHoldsTest, AStartedProcessKeepsTheHoldUntilItEnds) {
  HANDLE hold = win32::takeFolderHold(identity_, false);
  ASSERT_NE(hold, nullptr);
  windows_test::ProbeProcess started(TALVIREN_FOLDER_PROBE_EXE,
                                     {"hold", probePath(L"Other"), "alone", "60000"});
  ASSERT_EQ(started.firstLine(), "held");
  CloseHandle(hold);
  EXPECT_EQ(win32::takeFolderHold(identity_, true), nullptr) << "the started process holds it";
  started.kill();
  HANDLE after = win32::takeFolderHold(identity_, true);
  EXPECT_NE(after, nullptr);
  if (after != nullptr) CloseHandle(after);
}

// A holder killed while it holds the folder, of either kind, or while it is in
// the folder's gate, leaves it free at once: nothing waits for a dead process.
TEST_F(FolderHoldsTest, AKilledHolderLeavesTheFolderFree) {
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    const char* ready;
  } rows[] = {
      {"holding it alone", {"hold", probePath(L"Plans"), "alone", "60000"}, "held"},
      {"holding it shared", {"hold", probePath(L"Plans"), "shared", "60000"}, "held"},
      {"in its gate", {"gate", probePath(L"Plans"), "60000"}, "in the gate"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    windows_test::ProbeProcess holder(TALVIREN_FOLDER_PROBE_EXE, row.arguments);
    ASSERT_EQ(holder.firstLine(), row.ready);
    EXPECT_EQ(win32::takeFolderHold(identity_, false), nullptr) << "held while the holder lives";
    holder.kill();
    const auto began = Clock::now();
    HANDLE hold = win32::takeFolderHold(identity_, false);
    EXPECT_NE(hold, nullptr) << "free once the holder was killed";
    EXPECT_LT(Clock::now() - began, std::chrono::milliseconds(500));
    if (hold != nullptr) CloseHandle(hold);
  }
}

}  // namespace
