// The menu, font and xref rules: the prompt table by switches, the drive rule, the
// reset modes, answers from standard input, and the font search along ACAD.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>

#include "driver/arguments.h"
#include "driver/font_search.h"
#include "driver/path_rules.h"
#include "platform_fixture.h"

namespace {

namespace fs = std::filesystem;
using driver::BatchOptions;
using driver::RuleOptions;
using driver::Settings;

// Runs rules with standard input taken from `answers` and standard output captured.
class PathRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_folder::make("talviren-rules-");
    ASSERT_FALSE(dir_.empty());
    old_ = fs::current_path();
    fs::current_path(dir_);
    setEnvironment("ACAD", nullptr);
  }
  void TearDown() override {
#ifdef _WIN32
    std::freopen("NUL", "r", stdin);  // Windows removes no file that is open
#endif
    fs::current_path(old_);
    temp_folder::remove(dir_.string());
    setEnvironment("ACAD", nullptr);
  }
  void answers(const std::string& text) {
    std::ofstream(dir_ / "answers.txt") << text;
    ASSERT_NE(std::freopen((dir_ / "answers.txt").string().c_str(), "r", stdin), nullptr);
  }
  static BatchOptions parse(std::string switches) {
    BatchOptions options;
    if (!switches.empty()) driver::parseArgument(switches.data(), options);
    return options;
  }
  template <typename Rule>
  std::string apply(Rule rule, const BatchOptions& options, const char* text, std::size_t room,
                    std::string* shown = nullptr) {
    std::string field(room, '\0');
    field.replace(0, std::strlen(text), text);
    ::testing::internal::CaptureStdout();
    rule(RuleOptions{settings_, options}, field.data());
    std::string out = ::testing::internal::GetCapturedStdout();
    if (shown) *shown = out;
    return field.c_str();
  }
  std::string menu(const BatchOptions& o, const char* m, std::string* shown = nullptr) {
    return apply(driver::rewriteMenuName, o, m, driver::kMenuNameRoom, shown);
  }
  std::string font(const BatchOptions& o, const char* f, std::string* shown = nullptr) {
    return apply(driver::rewriteFontName, o, f, driver::kFontNameRoom, shown);
  }
  std::string xref(const BatchOptions& o, const char* x, std::string* shown = nullptr) {
    return apply(driver::rewriteXrefPath, o, x, driver::kXrefPathRoom, shown);
  }
  void touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
  }

  Settings settings_;
  fs::path dir_, old_;
};

// One row per line of the prompt table (all Examine settings on, no /D), with
// every prompt answered "NEW" and a font that cannot be found.
struct PromptRow {
  const char* switches;
  const char* menu;          // expected menu after the rule
  bool menuAsked;
  const char* pathFont;      // C:\FONTS\ROMANS.SHX afterwards
  bool pathFontAsked;
  const char* bareFont;      // MISSING (no path, not on disk) afterwards
  bool bareFontAsked;
  const char* xref;          // C:\PROJ\BASE.DWG afterwards
  bool xrefAsked;
};

TEST_F(PathRulesTest, PromptTableBySwitches) {
  const PromptRow rows[] = {
      {"", "NEW", true, "NEW", true, "MISSING", false, "NEW", true},
      {"/I", "NEW", true, "NEW", true, "MISSING", false, "NEW", true},
      {"/B", "NEW", true, "NEW", true, "NEW", true, "NEW", true},
      {"/R", "acad", false, "ROMANS.SHX", false, "MISSING", false, "NEW", true},
      {"/B/R", "acad", false, "NEW", true, "NEW", true, "NEW", true},
      {"/A", "acad", false, "ROMANS.SHX", false, "MISSING", false, "BASE", false},
      {"/X", "C:\\ACAD\\SUPPORT\\ACAD", false, "ROMANS.SHX", false, "MISSING", false, "BASE",
       false},
  };
  setEnvironment("ACAD", "\\NOWHERE");
  for (const PromptRow& row : rows) {
    SCOPED_TRACE(row.switches);
    BatchOptions o = parse(row.switches);
    std::string shown;
    answers("NEW\n");
    EXPECT_EQ(menu(o, "C:\\ACAD\\SUPPORT\\ACAD", &shown), row.menu);
    EXPECT_EQ(shown.find("\nOld menu name: C:\\ACAD\\SUPPORT\\ACAD") != std::string::npos,
              row.menuAsked);
    answers("NEW\n");
    EXPECT_EQ(font(o, "C:\\FONTS\\ROMANS.SHX", &shown), row.pathFont);
    EXPECT_EQ(shown.find("\nOld font name: ") != std::string::npos, row.pathFontAsked);
    answers("NEW\n");
    EXPECT_EQ(font(o, "MISSING", &shown), row.bareFont);
    EXPECT_EQ(shown.find("\nOld font name: ") != std::string::npos, row.bareFontAsked);
    answers("NEW\n");
    EXPECT_EQ(xref(o, "C:\\PROJ\\BASE.DWG", &shown), row.xref);
    EXPECT_EQ(shown == "\nOld XREF: C:\\PROJ\\BASE.DWG\nNew XREF (Return for no change): ",
              row.xrefAsked);
  }
}

TEST_F(PathRulesTest, DriveRuleChangesOnlyDrives) {
  BatchOptions o = parse("/DD:");
  settings_.examineMenu = false;  // the drive change applies to the menu all the same
  std::string shown;
  EXPECT_EQ(menu(o, "C:\\ACAD\\SUPPORT\\ACAD", &shown), "D:\\ACAD\\SUPPORT\\ACAD");
  EXPECT_EQ(shown, "");
  EXPECT_EQ(menu(o, "ACAD", &shown), "ACAD");
  EXPECT_EQ(shown, "");
  EXPECT_EQ(xref(o, "C:\\PROJ\\BASE.DWG"), "D:\\PROJ\\BASE.DWG");
  EXPECT_EQ(xref(o, "\\PROJ\\BASE.DWG"), "\\PROJ\\BASE.DWG");
  EXPECT_EQ(font(o, "C:\\FONTS\\ROMANS.SHX"), "D:\\FONTS\\ROMANS.SHX");
  // A font without a drive falls to the mode rules: in the default mode a bare
  // name is left alone, a name with a directory is asked for.
  EXPECT_EQ(font(o, "ROMANS"), "ROMANS");
  answers("\n");
  EXPECT_EQ(font(o, "\\FONTS\\ROMANS", &shown), "\\FONTS\\ROMANS");
  EXPECT_NE(shown.find("\nOld font name: \\FONTS\\ROMANS"), std::string::npos);
  // The split keeps 8 characters of the file name, so /D shortens a longer one.
  EXPECT_EQ(menu(o, "C:\\MENUS\\LONGMENUNAME"), "D:\\MENUS\\LONGMENU");
}

TEST_F(PathRulesTest, StripWithPrefix) {
  EXPECT_EQ(xref(parse("/X"), "C:\\PROJ\\BASE.DWG"), "BASE");
  EXPECT_EQ(xref(parse("/X/PG:\\XREFS"), "C:\\PROJ\\BASE.DWG"), "G:\\XREFS\\BASE");
  EXPECT_EQ(xref(parse("/A/P.."), "..\\XREF\\GRID.DWG"), "..\\GRID");
  // Under /R the prefix has no effect: every xref is asked for.
  answers("\n");
  std::string shown;
  EXPECT_EQ(xref(parse("/R/PG:\\XREFS"), "C:\\PROJ\\BASE.DWG", &shown), "C:\\PROJ\\BASE.DWG");
  EXPECT_NE(shown.find("Old XREF"), std::string::npos);
}

TEST_F(PathRulesTest, AnswersReplaceWholeOrNotAtAll) {
  BatchOptions o;
  answers("\n");
  EXPECT_EQ(menu(o, "OLDMENU"), "OLDMENU");
  answers("");  // end of input
  EXPECT_EQ(xref(o, "C:\\PROJ\\BASE.DWG"), "C:\\PROJ\\BASE.DWG");
  answers("  \n");
  EXPECT_EQ(xref(o, "C:\\PROJ\\BASE.DWG"), "  ");
}

// Every answer longer than its text can hold (a drawing keeps 59 characters of
// a menu name, a font name has 63, an xref answer is one line of 79) is refused
// with one line that says the limit; the text stays as it was, never cut.
TEST_F(PathRulesTest, AnswersLongerThanTheirFieldAreRefused) {
  using Rule = std::function<std::string(const char*, std::string*)>;
  struct Row {
    const char* what;
    Rule rule;
    const char* current;
    std::size_t most;
  };
  const Row rows[] = {
      {"Menu name", [this](const char* t, std::string* s) { return menu({}, t, s); }, "OLDMENU", 59},
      {"Font name", [this](const char* t, std::string* s) { return font({}, t, s); },
       "C:\\FONTS\\TXT", 63},
      {"XREF", [this](const char* t, std::string* s) { return xref({}, t, s); },
       "C:\\PROJ\\BASE.DWG", 79},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    for (std::size_t length : {row.most, row.most + 1, std::size_t{200}}) {
      SCOPED_TRACE(length);
      const std::string answer(length, 'N');
      answers(answer + "\nNEXT\n");
      std::string shown;
      const std::string result = row.rule(row.current, &shown);
      const std::string refusal = "\n" + std::string(row.what) + " too long (at most " +
                                  std::to_string(row.most) + " characters): " + row.current +
                                  " kept.\n";
      if (length <= row.most) {
        EXPECT_EQ(result, answer);
        EXPECT_EQ(shown.find("too long"), std::string::npos);
      } else {
        EXPECT_EQ(result, row.current);
        EXPECT_NE(shown.find(refusal), std::string::npos) << shown;
      }
      // The rest of a long line never answers the next prompt.
      EXPECT_EQ(row.rule(row.current, nullptr), "NEXT");
    }
  }
}

TEST_F(PathRulesTest, ResetClearsTheWholeField) {
  settings_ = Settings();
  std::snprintf(settings_.defaultMenuName, sizeof settings_.defaultMenuName, "MYMENU");
  std::string field(driver::kMenuNameRoom, 'Z');
  field.back() = '\0';
  driver::rewriteMenuName(RuleOptions{settings_, parse("/R")}, field.data());
  EXPECT_EQ(std::string(field.c_str()), "MYMENU");
  EXPECT_EQ(field.find_first_not_of('\0', 6), std::string::npos);
  settings_.examineMenu = false;
  EXPECT_EQ(menu(parse("/R"), "KEEP"), "KEEP");
}

TEST_F(PathRulesTest, FontSearch) {
  touch(dir_ / "romans.shx");
  touch(dir_ / "fonts" / "gothic.pfb");
  touch(dir_ / "acadfonts" / "italic.shx");
  EXPECT_TRUE(driver::searchFont("ROMANS.SHX"));
  EXPECT_TRUE(driver::searchFont("ROMANS"));           // with .SHX added
  EXPECT_TRUE(driver::searchFont("FONTS\\GOTHIC"));    // with .PFB added
  EXPECT_FALSE(driver::searchFont("FONTS\\ITALIC"));   // a path is not searched along ACAD
  EXPECT_TRUE(driver::searchFont("ITALIC"));           // no ACAD: counts as found
  std::string acad = ";  " + (dir_ / "acadfonts").string() + ";";
  setEnvironment("ACAD", acad.c_str());
  EXPECT_TRUE(driver::searchFont("ITALIC"));
  EXPECT_TRUE(driver::searchFont("ITALIC.SHX"));
  EXPECT_FALSE(driver::searchFont("MISSING"));
  // Under /B a font found along ACAD is not asked for.
  std::string shown;
  EXPECT_EQ(font(parse("/B"), "ITALIC", &shown), "ITALIC");
  EXPECT_EQ(shown, "");
}

}  // namespace
