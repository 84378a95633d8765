// nameDrawing: the completed drawing name and its backup and temporary names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "driver/drawing_names.h"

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
      {"verylongname.dwgx", ".bk1", "C:VERYLONG.DWG", "C:VERYLONG.bk1", "C:VERYLONG.$$$"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    char name[driver::kDrawingPathRoom];
    std::strcpy(name, row.name);
    DrawingNames names;
    EXPECT_EQ(driver::nameDrawing(name, sizeof name, names, row.backupExtension), 0);
    EXPECT_STREQ(name, row.drawingPath);
    EXPECT_STREQ(names.backupPath, row.backupPath);
    EXPECT_STREQ(names.tempPath, row.tempPath);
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

TEST(NameDrawingTest, LongNamesStayInsideTheirFields) {
  std::string entry = "\\" + std::string(70, 'd') + "\\" + std::string(80, 'n') + ".dwg";
  char name[driver::kDrawingPathRoom];
  std::strcpy(name, entry.c_str());
  DrawingNames names;
  EXPECT_EQ(driver::nameDrawing(name, sizeof name, names, ".bk1"), 0);
  // Directory cut to 65 characters, a backslash added, name cut to 8: 80 in all.
  EXPECT_EQ(std::strlen(name), 80u);
  EXPECT_EQ(std::strlen(names.backupPath), 79u);
  EXPECT_EQ(std::strlen(names.tempPath), 79u);
  EXPECT_FALSE(names.namesWhole);
  std::string fitting = "\\" + std::string(62, 'd') + "\\plan.dwg";
  std::strcpy(name, fitting.c_str());
  EXPECT_EQ(driver::nameDrawing(name, sizeof name, names, ".bk1"), 0);
  EXPECT_EQ(std::strlen(names.tempPath), 74u);
  EXPECT_TRUE(names.namesWhole);
}
