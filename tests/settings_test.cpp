// loadSettings: defaults, which values switch each flag, and values longer than
// their fields.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "driver/settings.h"
#include "platform_fixture.h"

using driver::Settings;

namespace {

// Turns INI text into a Settings object and compares its fields with what that text should give.
// Each test passes its text to load(), which puts it on disk, runs loadSettings over it and
// deletes it again, so the rows of a table share one temporary folder without seeing each other's
// keys.
class SettingsTest : public TempDirTest {
 protected:
  // Null means no INI file at all, which differs from an empty one. The file is written in lower
  // case but opened by an upper-case DOS name.
  Settings load(const std::string* content) {
    if (content) write("talviren.ini", *content);
    support::IniFile file("TALVIREN.INI", (dosRoot() + "\\NOWHERE\\TALVIREN").c_str());
    Settings settings;
    driver::loadSettings(file, settings);
    // Removed only after loadSettings has filled the result; with null content there is nothing to
    // remove, and that is no error.
    std::filesystem::remove(at("talviren.ini"));
    return settings;
  }
};

TEST_F(SettingsTest, NoFileKeepsEveryDefault) {
  Settings s = load(nullptr);
  EXPECT_TRUE(s.createBackup);
  EXPECT_STREQ(s.backupExtension, ".bk1");
  EXPECT_FALSE(s.retainDate);
  EXPECT_TRUE(s.examineMenu);
  EXPECT_STREQ(s.defaultMenuName, "acad");
  EXPECT_TRUE(s.examineFonts);
  EXPECT_TRUE(s.examineXrefs);
}

TEST_F(SettingsTest, FlagsSwitchOnlyOnValuesBeginningWithTheWord) {
  struct Row {
    std::string line;  // under its section
    const char* section;
    // A pointer to member lets one loop check a different flag in each row.
    bool Settings::*flag;
    bool expected;
  };
  // The flags that start true go off only when the value begins with "false" in any case:
  // "Falsely" counts, "No" and "0" do not. A space after the equals sign is part of the value, so
  // " False" leaves the flag on. The last row has a valid key under the wrong section, which is
  // ignored.
  const Row rows[] = {
      {"CreateBackupDWG=false", "[DWGFiles]", &Settings::createBackup, false},
      {"CreateBackupDWG=FALSE", "[DWGFiles]", &Settings::createBackup, false},
      {"CreateBackupDWG=Falsely", "[DWGFiles]", &Settings::createBackup, false},
      {"CreateBackupDWG=No", "[DWGFiles]", &Settings::createBackup, true},
      {"CreateBackupDWG=0", "[DWGFiles]", &Settings::createBackup, true},
      {"CreateBackupDWG= False", "[DWGFiles]", &Settings::createBackup, true},
      {"RetainOriginalDate=TRUE", "[DWGFiles]", &Settings::retainDate, true},
      {"RetainOriginalDate=true ", "[DWGFiles]", &Settings::retainDate, true},
      {"RetainOriginalDate=Yes", "[DWGFiles]", &Settings::retainDate, false},
      {"ExamineMenu=False", "[Menu]", &Settings::examineMenu, false},
      {"ExamineMenu = False", "[Menu]", &Settings::examineMenu, true},
      {"ExamineFonts=false", "[Fonts]", &Settings::examineFonts, false},
      {"ExamineXrefs=FALSE", "[Xrefs]", &Settings::examineXrefs, false},
      {"ExamineXrefs=FALSE", "[Fonts]", &Settings::examineXrefs, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line + " in " + row.section);
    std::string content = std::string(row.section) + "\n" + row.line + "\n";
    Settings s = load(&content);
    EXPECT_EQ(s.*(row.flag), row.expected);
  }
}

TEST_F(SettingsTest, TextValuesAndTheirRoom) {
  struct Row {
    std::string content;
    const char* backupExtension;
    std::string defaultMenuName;
  };
  // An empty extension keeps the default. A trailing space counts towards the length: ".OLD" fits
  // with 4 characters, ".OLD " has 5.
  const Row rows[] = {
      {"[DWGFiles]\nBackupExtension=.OLD\n", ".OLD", "acad"},
      {"[DWGFiles]\nBackupExtension=bak\n", "bak", "acad"},
      {"[DWGFiles]\nBackupExtension=\n", ".bk1", "acad"},
      // Longer than 4 characters: refused, the default stays.
      {"[DWGFiles]\nBackupExtension=.BACK\n", ".bk1", "acad"},
      {"[DWGFiles]\nBackupExtension=.OLD \n", ".bk1", "acad"},
      {"[Menu]\nDefaultMenuName=MYMENU\n", ".bk1", "MYMENU"},
      // Longer than 79 characters: cut to 79.
      {"[Menu]\nDefaultMenuName=" + std::string(200, 'M') + "\n", ".bk1", std::string(79, 'M')},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.content);
    Settings s = load(&row.content);
    EXPECT_STREQ(s.backupExtension, row.backupExtension);
    EXPECT_EQ(std::string(s.defaultMenuName), row.defaultMenuName);
  }
}

TEST_F(SettingsTest, AllKeysOfACommentedFile) {
  // Every value here differs from its default, so a key that was not read would show.
  const std::string content =
      "; settings\n[DWGFiles]\nCreateBackupDWG=False\nBackupExtension=.OLD\n"
      "RetainOriginalDate=True\n\n[Menu]\nExamineMenu=False\nDefaultMenuName=CAD\n"
      "[Fonts]\nExamineFonts=False\n[Xrefs]\nExamineXrefs=False\n";
  Settings s = load(&content);
  EXPECT_FALSE(s.createBackup);
  EXPECT_STREQ(s.backupExtension, ".OLD");
  EXPECT_TRUE(s.retainDate);
  EXPECT_FALSE(s.examineMenu);
  EXPECT_STREQ(s.defaultMenuName, "CAD");
  EXPECT_FALSE(s.examineFonts);
  EXPECT_FALSE(s.examineXrefs);
}

}  // namespace
