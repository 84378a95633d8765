// The static talviren.exe on the Windows host (wine in the test command), end to
// end in a temporary folder: drawings made by the project's writer are rewritten
// in place under their long names, named through a drive letter, with
// backslashes, with the program's own wildcards (no shell expands them on
// Windows), by their short names, and with a name the DOS code page cannot spell.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "drawing_content.h"
#include "exe_runner.h"
#include "generated_drawing.h"
#include "platform/win32/files.h"
#include "platform_fixture.h"
#include "temp_folder.h"

namespace {

using platform::win32::dosFromWide;
using platform::win32::wideFromDos;

class WindowsProgramTest : public windows_test::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    ASSERT_TRUE(dosFromWide(dir_, dosDir_)) << "the temporary folder's name is outside the code page";
  }
  // A drawing of "AC1009" (menu, fonts and xrefs with paths) under a wide name.
  void makeDrawing(const std::wstring& name, uint64_t seed = 1) const {
    ASSERT_TRUE(generated::make(dosDir_ + "\\MADE.DWG", 4, 0, seed));
    ASSERT_TRUE(MoveFileW(at(L"MADE.DWG").c_str(), at(name).c_str()));
  }
  // The names the program changes, read back through the DOS layer.
  content::Names names(const std::string& dosName) const { return content::read(dosName); }
  // Menu ACAD, and no font or live xref with a drive or a folder: what /A makes.
  static void expectReset(const content::Names& names) {
    ASSERT_TRUE(names.opened);
    EXPECT_EQ(names.menu == "ACAD" || names.menu == "acad", true) << names.menu;
    for (const std::string& font : names.fonts) EXPECT_EQ(font.find_first_of(":\\"), std::string::npos) << font;
    ASSERT_FALSE(names.definitionXrefs.empty());
    for (std::size_t i = 0; i < names.definitionXrefs.size(); ++i) {
      if (names.definitionXrefErased[i]) continue;
      EXPECT_EQ(names.definitionXrefs[i].find_first_of(":\\"), std::string::npos) << names.definitionXrefs[i];
    }
  }
  // A file of the folder whose name ends in `ending` (a leftover copy: ".$$$").
  bool anyEnding(const std::wstring& ending) const {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(at(L"*" + ending).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return true;
  }
  exe::Run talviren(const std::vector<std::string>& arguments) const {
    return exe::talviren(dosDir_, arguments);
  }

  std::string dosDir_;  // the folder's full name in the DOS code page (C:\...)
};

// One wildcard the program expands itself, over a long name with a space and a
// letter of the code page beyond ASCII: each drawing is rewritten where it is,
// its old content kept as the backup beside it, and no copy is left over.
TEST_F(WindowsProgramTest, WildcardRewritesLongNamedDrawingsInPlace) {
  makeDrawing(L"site plan \u00e9.dwg", 1);
  makeDrawing(L"B.DWG", 2);
  const std::string before = read(L"site plan \u00e9.dwg");
  const exe::Run run = talviren({"*.dwg", "/A"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("Total number of drawings processed: 2"), std::string::npos) << run.out;
  std::string longName;
  ASSERT_TRUE(dosFromWide(L"site plan \u00e9.dwg", longName));
  expectReset(names(dosDir_ + "\\" + longName));
  expectReset(names(dosDir_ + "\\B.DWG"));
  EXPECT_EQ(read(L"site plan \u00e9.bk1"), before);
  EXPECT_TRUE(exists(L"B.BK1"));
  EXPECT_FALSE(anyEnding(L".$$$"));
}

// A list of drawings (lines ending in CR LF, as Windows editors write them):
// full names with the drive and backslashes through a folder's short name, a
// short name the file system keeps, and a name relative to the current folder.
TEST_F(WindowsProgramTest, ListOfDriveLettersShortNamesAndBackslashes) {
  ASSERT_TRUE(CreateDirectoryW(at(L"sub folder").c_str(), nullptr));
  makeDrawing(L"sub folder\\PLAN.DWG", 1);
  makeDrawing(L"another long name.dwg", 2);
  makeDrawing(L"C.DWG", 3);
  std::string shortFile, shortFolder;
  if (!dosFromWide(platform::win32::shortNameOf(at(L"another long name.dwg")), shortFile) ||
      shortFile.empty() || !dosFromWide(platform::win32::shortNameOf(at(L"sub folder")), shortFolder) ||
      shortFolder.empty())
    GTEST_SKIP() << "this file system keeps no short names";
  std::ofstream(at(L"list.txt").c_str(), std::ios::binary)
      << dosDir_ << "\\" << shortFolder << "\\PLAN.DWG\r\n" << shortFile << "\r\nc.dwg\r\n";
  const exe::Run run = talviren({"x", "@list.txt", "/A"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("Processing " + dosDir_.substr(0, 2)), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Total number of drawings processed: 3"), std::string::npos) << run.out;
  expectReset(names(dosDir_ + "\\sub folder\\PLAN.DWG"));
  expectReset(names(dosDir_ + "\\another long name.dwg"));
  expectReset(names(dosDir_ + "\\C.DWG"));
  EXPECT_TRUE(exists(L"another long name.bk1"));
  EXPECT_TRUE(exists(L"sub folder\\PLAN.BK1"));
}

// A drawing whose long name the code page cannot spell is reached by the short
// name the file system keeps for it, and keeps its long name.
TEST_F(WindowsProgramTest, NameOutsideTheCodePageGoesByItsShortName) {
  const std::wstring wide = L"\u6f22\u5b57 plan.dwg";
  std::string spelled;
  if (dosFromWide(wide, spelled)) GTEST_SKIP() << "this code page spells the name";
  makeDrawing(wide, 1);
  if (platform::win32::shortNameOf(at(wide)).empty()) GTEST_SKIP() << "this file system keeps no short names";
  const std::string before = read(wide);
  const exe::Run run = talviren({"*.DWG", "/A"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("Total number of drawings processed: 1"), std::string::npos) << run.out;
  EXPECT_NE(read(wide), before);
  EXPECT_TRUE(exists(wide));
  EXPECT_FALSE(anyEnding(L".$$$"));
}

// A run that asks nothing copies on worker processes (this program started
// again): every drawing is rewritten once, as a run in one process rewrites it,
// and each is shown on a line of its own as the batch on workers shows them.
TEST_F(WindowsProgramTest, WorkerProcessesRewriteEveryDrawingOnce) {
  constexpr int kDrawings = 6;
  ASSERT_TRUE(CreateDirectoryW(at(L"alone").c_str(), nullptr));
  for (int i = 1; i <= kDrawings; ++i) {
    const std::wstring name = L"D" + std::to_wstring(i) + L".DWG";
    makeDrawing(name, static_cast<uint64_t>(i));
    ASSERT_TRUE(CopyFileW(at(name).c_str(), at(L"alone\\" + name).c_str(), TRUE));
  }
  exe::Run workers, alone;
  {
    ScopedEnv three("TALVIREN_WORKERS", "3");
    workers = talviren({"*.DWG", "/A"});
  }
  {
    ScopedEnv one("TALVIREN_WORKERS", "1");
    alone = exe::talviren(dosDir_ + "\\alone", {"*.DWG", "/A"});
  }
  ASSERT_EQ(workers.status, 0) << workers.out;
  ASSERT_EQ(alone.status, 0) << alone.out;
  EXPECT_NE(workers.out.find("Total number of drawings processed: 6"), std::string::npos) << workers.out;
  for (int i = 1; i <= kDrawings; ++i) {
    const std::wstring name = L"D" + std::to_wstring(i) + L".DWG";
    SCOPED_TRACE(i);
    EXPECT_NE(workers.out.find("Processing " + dosDir_.substr(0, 2) + "D" + std::to_string(i) + ".DWG\n"),
              std::string::npos)
        << workers.out;
    EXPECT_EQ(read(name), read(L"alone\\" + name));
    EXPECT_TRUE(exists(L"D" + std::to_wstring(i) + L".BK1"));
  }
  EXPECT_FALSE(anyEnding(L".$$$"));
}

// A drawing that is not there is one clear line and a failing status.
TEST_F(WindowsProgramTest, MissingDrawingFails) {
  const exe::Run run = talviren({"D:\\NO\\SUCH.DWG", "/A"});
  EXPECT_NE(run.status, 0) << run.out;
  EXPECT_FALSE(run.out.empty());
}

}  // namespace
