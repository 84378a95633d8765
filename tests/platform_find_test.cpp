// Directory search of the DOS layer: which host entries are reported, under which
// DOS names, and the DOS wildcard rules. The first four tests are the rows of the
// layer's table of examples (Plan.DWG/site.dwg/notes.txt/.hidden.dwg; site plan 2;
// Dwgs\*.dwg; \tmp\x\b.dwg and /tmp/x/b.dwg); the plan.dwg row is in the files test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform_fixture.h"

namespace {

using Names = std::vector<std::string>;

class FindTest : public TempDirTest {};

TEST_F(FindTest, ReportsOrdinaryFilesByUpperCaseDosName) {
  TALVIREN_POSIX_HOST_ONLY(host_skip::kSymbolicLinks);
  for (const char* name : {"Plan.DWG", "site.dwg", "notes.txt", ".hidden.dwg"}) write(name);
  makeDir("folder.dwg");
  std::filesystem::create_symlink(at("site.dwg"), at("link.dwg"));
  std::filesystem::create_symlink(at("missing.dwg"), at("dangling.dwg"));
  std::filesystem::create_symlink(at("folder.dwg"), at("dirlink.dwg"));
  // In byte order of the host names: "Plan.DWG" sorts before "link.dwg".
  EXPECT_EQ(findAll("C:*.DWG"), (Names{"PLAN.DWG", "LINK.DWG", "SITE.DWG"}));
  std::filesystem::remove(at("link.dwg"));
  EXPECT_EQ(findAll("C:*.DWG"), (Names{"PLAN.DWG", "SITE.DWG"}));
  EXPECT_EQ(findAll("*.TXT"), (Names{"NOTES.TXT"}));
}

TEST_F(FindTest, LongNameAppearsUnderItsAlias) {
  TALVIREN_POSIX_HOST_ONLY(host_skip::kShortNames);
  write("site plan 2.dwg");
  EXPECT_EQ(findAll("C:*.DWG"), (Names{"SITEPL~1.DWG"}));
  EXPECT_EQ(findAll("C:SITEPL~1.DWG"), (Names{"SITEPL~1.DWG"}));
}

TEST_F(FindTest, SearchesDirectoriesMatchedIgnoringCase) {
  write("Dwgs/a.dwg");
  write("Dwgs/b.txt");
  EXPECT_EQ(findAll("dwgs\\*.dwg"), (Names{"A.DWG"}));
  EXPECT_EQ(findAll("C:DWGS\\*.DWG"), (Names{"A.DWG"}));
  EXPECT_EQ(findAll("C:.\\DWGS\\..\\DWGS/*.DWG"), (Names{"A.DWG"}));
}

TEST_F(FindTest, AbsoluteNamesWithEitherSeparatorFromAnyCurrentDirectory) {
  TALVIREN_POSIX_HOST_ONLY(host_skip::kDriveMap);
  write("x/b.dwg");
  makeDir("elsewhere");
  std::filesystem::current_path(at("elsewhere"));
  std::string forward = root_ + "/x/b.dwg";
  std::string upperForward = dosRoot() + "\\X\\B.DWG";
  for (char& c : upperForward) c = c == '\\' ? '/' : c;
  for (const std::string& name : {dosRoot() + "\\x\\b.dwg", "C:" + dosRoot() + "\\X\\B.DWG", forward,
                                  "C:" + upperForward}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(findAll(name), (Names{"B.DWG"}));
    EXPECT_EQ(platform::resolveExisting(name.c_str()), at("x/b.dwg"));
  }
}

TEST_F(FindTest, DosWildcardRules) {
  for (const char* name : {"plan.dwg", "plan", "plan1.dwg", "pl.dwg", "p.dwg", "readme", "site.dw", "a.b"}) {
    write(name);
  }
  const struct {
    const char* pattern;
    Names expected;
  } cases[] = {
      {"*.DWG", {"P.DWG", "PL.DWG", "PLAN.DWG", "PLAN1.DWG"}},
      {"*", {"PLAN", "README"}},
      {"*.*", {"A.B", "P.DWG", "PL.DWG", "PLAN", "PLAN.DWG", "PLAN1.DWG", "README", "SITE.DW"}},
      {"PLAN?.DWG", {"PLAN.DWG", "PLAN1.DWG"}},
      {"P?.DWG", {"P.DWG", "PL.DWG"}},
      {"PL?N.DWG", {"PLAN.DWG"}},
      {"*.DW?", {"P.DWG", "PL.DWG", "PLAN.DWG", "PLAN1.DWG", "SITE.DW"}},
      {"*.D*", {"P.DWG", "PL.DWG", "PLAN.DWG", "PLAN1.DWG", "SITE.DW"}},
      {"PLAN", {"PLAN"}},
      {"PLAN.*", {"PLAN", "PLAN.DWG"}},
      {"P*", {"PLAN"}},
      {"????", {"PLAN"}},
      {"?.?", {"A.B"}},
      {"plan.dwg", {"PLAN.DWG"}},
      {"PLAN*X.DWG", {"PLAN.DWG", "PLAN1.DWG"}},  // the rest after '*' is ignored
      {"NOTHING.*", {}},
      {"C:\\NO_SUCH_DIR_HERE\\*.*", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(findAll(c.pattern), c.expected);
  }
}

TEST_F(FindTest, NamesThatFoldToOneDosNameAreReportedOnce) {
  write("Plan.dwg");
  write("PLAN.DWG");
  EXPECT_EQ(findAll("*.DWG"), (Names{"PLAN.DWG"}));
}

TEST_F(FindTest, SearchIsASnapshotAndCloseIsSafe) {
  write("a.dwg");
  write("b.dwg");
  platform::FindData data;
  ASSERT_TRUE(platform::findFirst("*.DWG", data));
  EXPECT_STREQ(data.name, "A.DWG");
  write("c.dwg");
  ASSERT_TRUE(platform::findNext(data));
  EXPECT_STREQ(data.name, "B.DWG");
  EXPECT_FALSE(platform::findNext(data));
  EXPECT_EQ(data.state, nullptr);
  EXPECT_FALSE(platform::findNext(data));
  ASSERT_TRUE(platform::findFirst("*.DWG", data));
  platform::findClose(data);
  platform::findClose(data);
  EXPECT_FALSE(platform::findNext(data));
  // A new search on the same record, and a record that goes away mid-search, release
  // the earlier one (the sanitizer build's leak check sees it otherwise).
  ASSERT_TRUE(platform::findFirst("*.DWG", data));
  ASSERT_TRUE(platform::findFirst("C.*", data));
  EXPECT_STREQ(data.name, "C.DWG");
  {
    platform::FindData abandoned;
    ASSERT_TRUE(platform::findFirst("*.DWG", abandoned));
  }
}

}  // namespace
