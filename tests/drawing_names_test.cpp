// nameDrawing: the completed drawing name and its backup and temporary names.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "driver/drawing_names.h"
#include "platform/dos.h"

using driver::DrawingNames;

TEST(NameDrawingTest, CompletesTheNameAndDerivesSideNames) {
  struct Row {
    const char* name;
    const char* backupExtension;
    const char* drawingPath;
    const char* backupPath;
    const char* tempPath;
  };
  const Row rows[] = {
      {"plan", ".bk1", "C:PLAN.DWG", "C:PLAN.bk1", "C:PLAN.$$$"},
      {"d:\\dwg\\site.old", ".OLD", "D:\\DWG\\SITE.OLD", "D:\\DWG\\SITE.OLD", "D:\\DWG\\SITE.$$$"},
      {"*", "bak", "C:*.DWG", "C:*.bak", "C:*.$$$"},
      {"*.*", ".bk1", "C:*.*", "C:*.bk1", "C:*.$$$"},
      {"/X", ".bk1", "C:/X.DWG", "C:/X.bk1", "C:/X.$$$"},
      {"1:plan", ".bk1", "C:PLAN.DWG", "C:PLAN.bk1", "C:PLAN.$$$"},
      {"dwgs\\a.dwg", ".bk1", "C:DWGS\\A.DWG", "C:DWGS\\A.bk1", "C:DWGS\\A.$$$"},
      {"/tmp/x/b.dwg", ".bk1", "C:/TMP/X/B.DWG", "C:/TMP/X/B.bk1", "C:/TMP/X/B.$$$"},
      {"a b.dwg", ".bk1", "C:A B.DWG", "C:A B.bk1", "C:A B.$$$"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    char name[driver::kDrawingPathRoom];
    std::strcpy(name, row.name);
    DrawingNames names;
    EXPECT_EQ(driver::nameDrawing(name, sizeof name, names, row.backupExtension), 0);
    // "C:" in the table is the current drive for a name without a drive of its own.
    const bool onCurrentDrive = std::strlen(row.name) < 2 || row.name[1] != ':' ||
                                !std::isalpha(static_cast<unsigned char>(row.name[0]));
    auto expected = [&](const char* path) {
      std::string text = path;
      if (onCurrentDrive && text.rfind("C:", 0) == 0) text[0] = platform::currentDrive();
      return text;
    };
    EXPECT_EQ(name, expected(row.drawingPath));
    EXPECT_EQ(names.backupPath, expected(row.backupPath));
    EXPECT_EQ(names.tempPath, expected(row.tempPath));
    EXPECT_TRUE(names.namesWhole);
  }
}

TEST(NameDrawingTest, NameWithoutFileNamePartKeepsItsFormAndTheSideNames) {
  for (const char* entry : {"", "c:\\dwg\\", "d:", ".dwg", "\\dwg\\.."}) {
    SCOPED_TRACE(entry);
    char name[driver::kDrawingPathRoom];
    std::strcpy(name, entry);
    DrawingNames names;
    std::strcpy(names.backupPath, "C:OLD.bk1");
    std::strcpy(names.tempPath, "C:OLD.$$$");
    EXPECT_EQ(driver::nameDrawing(name, sizeof name, names, ".bk1"), 1);
    std::string upper = entry;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(std::string(name), upper);
    EXPECT_STREQ(names.backupPath, "C:OLD.bk1");
    EXPECT_STREQ(names.tempPath, "C:OLD.$$$");
  }
}

// A name whose parts do not fit a DOS name, and that names no file as it
// stands, is refused and kept as given; it is never cut into another name.
TEST(NameDrawingTest, NamesThatDoNotFitAreRefusedAsGiven) {
  using driver::NameRefusal;
  const std::pair<std::string, NameRefusal> rows[] = {
      {"verylongname.dwgx", NameRefusal::notDosName},
      {"planning-new.dwg", NameRefusal::notDosName},
      {"planning-new", NameRefusal::notDosName},
      {"plan.dwgx", NameRefusal::notDosName},
      {"planning*.dwg", NameRefusal::notDosName},
      {"\\" + std::string(70, 'd') + "\\" + std::string(80, 'n') + ".dwg", NameRefusal::notDosName},
      // The directory holds 65 characters; a longer one would be cut.
      {"\\" + std::string(66, 'd') + "\\plan.dwg", NameRefusal::tooLong},
      {std::string(75, 'd') + "\\" + std::string(10, 'e') + "\\plan.dwg", NameRefusal::tooLong},
  };
  for (const auto& [entry, refusal] : rows) {
    SCOPED_TRACE(entry);
    char name[driver::kDrawingPathRoom];
    std::strcpy(name, entry.c_str());
    DrawingNames names;
    std::strcpy(names.backupPath, "C:OLD.bk1");
    EXPECT_EQ(driver::nameDrawing(name, sizeof name, names, ".bk1"), 0);
    EXPECT_EQ(std::string(name), entry);
    EXPECT_EQ(names.refusal, refusal);
    EXPECT_FALSE(names.namesWhole);
    EXPECT_STREQ(names.backupPath, "");
    EXPECT_STREQ(names.tempPath, "");
  }
}

// The longest name that fits: a directory of 65 characters with its
// backslashes and an 8.3 name make 79 with the drive, as do its side names.
TEST(NameDrawingTest, LongestNameThatFitsIsWhole) {
  char name[driver::kDrawingPathRoom];
  DrawingNames names;
  const std::string longest = "\\" + std::string(63, 'd') + "\\planplan.dwg";
  std::strcpy(name, longest.c_str());
  EXPECT_EQ(driver::nameDrawing(name, sizeof name, names, ".bk1"), 0);
  EXPECT_EQ(names.refusal, driver::NameRefusal::none);
  EXPECT_TRUE(names.namesWhole);
  EXPECT_EQ(std::strlen(name), 79u);
  EXPECT_EQ(std::strlen(names.backupPath), 79u);
  EXPECT_EQ(std::strlen(names.tempPath), 79u);
}
