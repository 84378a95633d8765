// The DOS split and merge rules and PathParts.
#include <gtest/gtest.h>

#include <string>

#include "support/path_parts.h"

using support::PathParts;
using support::splitPath;

// Checks how a DOS path is split into drive, directory, file name and extension, how parts are
// merged back into a caller's buffer, and how PathParts keeps a path together with its parts.
// Split and merge work on plain character arrays of fixed room. Text that does not fit is
// shortened, and the loss is reported: by the cut mark from a split or a PathParts, by a false
// return from a merge.
TEST(PathSplitTest, SplitsIntoTheFourPartsAndCutsEachToItsRoom) {
  struct Row {
    std::string path;
    const char *drive, *directory, *fileName, *extension;
    bool cut;
  };
  const std::string longDirectory = "\\" + std::string(70, 'D') + "\\";
  // The directory keeps 65 characters: the leading backslash and 64 of the 70 D's, so its closing
  // backslash is lost. With F.DWG the path has 77 characters, so the directory's own room makes
  // the cut, not the limit of 80 characters read. The rows hold pointers into this string, so it
  // must outlive them.
  const std::string cutDirectory = longDirectory.substr(0, 65);
  const Row rows[] = {
      {"C:\\DWG\\PLAN.DWG", "C:", "\\DWG\\", "PLAN", ".DWG", false},
      {"PLAN", "", "", "PLAN", "", false},
      {"C:\\DWG\\VERYLONGNAME.DWGX", "C:", "\\DWG\\", "VERYLONG", ".DWG", true},
      {"  C:PLAN", "C:", "", "PLAN", "", false},
      {"a/b\\c/d.x", "", "a/b\\c/", "d", ".x", false},
      {"C:..", "C:", "..", "", "", false},
      {"\\DWG\\.", "", "\\DWG\\.", "", "", false},
      {"A.B.C", "", "", "A.B", ".C", false},
      {".DWG", "", "", "", ".DWG", false},
      {"X:", "X:", "", "", "", false},
      {"/X", "", "/", "X", "", false},
      {longDirectory + "F.DWG", "", cutDirectory.c_str(), "F", ".DWG", true},
      {std::string(100, 'N'), "", "", "NNNNNNNN", "", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    support::SplitPath parts = splitPath(row.path.c_str());
    EXPECT_STREQ(parts.drive, row.drive);
    EXPECT_STREQ(parts.directory, row.directory);
    EXPECT_STREQ(parts.fileName, row.fileName);
    EXPECT_STREQ(parts.extension, row.extension);
    EXPECT_EQ(parts.cut, row.cut);
  }
}

TEST(PathSplitTest, LooksAtEightyCharactersOnly) {
  // The dot of the extension stands after the 80th character: it is not seen.
  std::string path = "\\" + std::string(60, 'D') + "\\" + std::string(18, 'N') + ".DWG";
  // 1 + 60 + 1 + 18 characters make exactly 80 before the dot. The 62-character directory fits,
  // while the 18 N's are cut to 8.
  support::SplitPath parts = splitPath(path.c_str());
  EXPECT_STREQ(parts.extension, "");
  EXPECT_STREQ(parts.fileName, "NNNNNNNN");
  EXPECT_TRUE(parts.cut);
}

TEST(PathMergeTest, AddsSeparatorsWhereMissing) {
  struct Row {
    const char *drive, *directory, *fileName, *extension, *expected;
  };
  // A missing colon, backslash or dot is added only beside a part that is not empty; a slash
  // already ending the directory counts as its separator.
  const Row rows[] = {
      {"C:", "DWG", "PLAN", "bk1", "C:DWG\\PLAN.bk1"},
      {"C:", "\\DWG\\", "PLAN", ".DWG", "C:\\DWG\\PLAN.DWG"},
      {"", "a/", "PLAN", "", "a/PLAN"},
      {"D", "", "PLAN", ".$$$", "D:PLAN.$$$"},
      {"", "", "", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expected);
    char merged[support::kPathRoom];
    EXPECT_TRUE(support::mergePath(merged, sizeof merged, row.drive, row.directory, row.fileName,
                                   row.extension));
    EXPECT_STREQ(merged, row.expected);
  }
}

TEST(PathMergeTest, CutsAtTheRoomOfTheTarget) {
  std::string directory(65, 'D');
  char merged[support::kPathRoom];
  EXPECT_FALSE(support::mergePath(merged, sizeof merged, "C:", directory.c_str(), "NAME1234",
                                  "EXT4"));
  // 2 + 65 + 1 + 8 + 1 + 2 = 79 characters, which leaves one place for the terminating null.
  EXPECT_EQ(std::string(merged), "C:" + directory + "\\NAME1234." + "EX");
  char tiny[4];
  EXPECT_FALSE(support::mergePath(tiny, sizeof tiny, "C:", "", "PLAN", ""));
  EXPECT_STREQ(tiny, "C:P");
}

TEST(PathPartsTest, KeepsPathAndPartsAndBuildsCombinations) {
  PathParts parts("C:\\DWG\\PLAN.DWG");
  EXPECT_STREQ(parts.path(), "C:\\DWG\\PLAN.DWG");
  EXPECT_STREQ(parts.drive(), "C:");
  char buffer[support::kPathRoom];
  parts.fileNameAndExtension(buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "PLAN.DWG");
  parts.driveAndDirectory(buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "C:\\DWG\\");
  parts.setFileName("SITE");
  parts.setExtension("INI");
  // The full path joins the parts as they are: no dot is added.
  EXPECT_STREQ(parts.fullPath(), "C:\\DWG\\SITEINI");
  EXPECT_FALSE(parts.cut());
  // Setters cut too: 11 characters become 8, and the mark, false until here, turns true.
  parts.setFileName("TOOLONGNAME");
  EXPECT_TRUE(parts.cut());
  EXPECT_STREQ(parts.fileName(), "TOOLONGN");
}

TEST(PathPartsTest, FullPathSharesOneBuffer) {
  PathParts a("A.DWG"), b("B.DWG");
  const char* first = a.fullPath();
  const char* second = b.fullPath();
  // Compares addresses, not text: a result must be copied before fullPath is called again, even on
  // another object.
  EXPECT_EQ(first, second);
  EXPECT_STREQ(first, "B.DWG");
}

TEST(PathPartsTest, LongPathIsKeptCutAndMarked) {
  std::string path = "C:\\" + std::string(90, 'D');
  PathParts parts(path.c_str());
  // Of 93 characters the first 79 are kept.
  EXPECT_EQ(std::string(parts.path()), path.substr(0, 79));
  EXPECT_TRUE(parts.cut());
}
