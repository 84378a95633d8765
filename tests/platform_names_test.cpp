// DOS names on the host: drives, case-blind look-up, 8.3 aliases and the spelling
// of names that are created.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform_fixture.h"

namespace {

// DOS name that directory search reports for one host file of the current directory.
std::string dosNameOf(const std::string& hostName) {
  // Works backwards: each listed name is resolved to a host path until one matches. A file the
  // search leaves out, or whose alias leads elsewhere, gives an empty string. The path is built on
  // the process's current directory, so the file must lie directly in it.
  for (const std::string& name : findAll("*.*")) {
    if (platform::resolveExisting(name.c_str()) == std::filesystem::current_path() / hostName) return name;
  }
  return {};
}

using Names = std::vector<std::string>;

class NamesTest : public TempDirTest {};

TEST_F(NamesTest, CurrentDriveIsTheHostRootWithTheProcessDirectory) {
  TALVIREN_POSIX_HOST_ONLY(host_skip::kDriveMap);
  write("plan.dwg");
  EXPECT_EQ(platform::currentDrive(), 'C');
  for (const char* name : {"PLAN", "PLAN.DWG", "C:PLAN.DWG", "c:plan.dwg", "plan.dwg", ".\\PLAN.DWG"}) {
    SCOPED_TRACE(name);
    // "PLAN" must find nothing although plan.dwg exists, because the look-up adds no extension.
    // The std::string makes this a comparison of text, not of pointers.
    const std::string expected = name == std::string("PLAN") ? std::string() : at("plan.dwg");
    EXPECT_EQ(platform::resolveExisting(name), expected);
  }
  EXPECT_EQ(platform::resolveExisting("C:\\"), "/");
  // ".." at the root stays at the root, so both are absorbed and TMP then matches the host's /tmp
  // without regard to case.
  EXPECT_EQ(platform::resolveExisting("\\..\\..\\TMP"), "/tmp");
  // Without a backslash the drive stands for its current directory, not for its root as "C:\" does
  // above.
  EXPECT_EQ(platform::resolveExisting("C:"), root_);
}

TEST_F(NamesTest, ExactSpellingWinsThenFirstInByteOrderIgnoringCase) {
  TALVIREN_POSIX_HOST_ONLY(host_skip::kCase);
  write("Plan.dwg", "1");
  write("plan.DWG", "2");
  write("dwg/a.dwg");
  write("Dwg/b.dwg");
  EXPECT_EQ(platform::resolveExisting("plan.DWG"), at("plan.DWG"));
  // No spelling is exact here, and 'P' (0x50) sorts before 'p' (0x70), so Plan.dwg wins.
  EXPECT_EQ(platform::resolveExisting("PLAN.DWG"), at("Plan.dwg"));
  EXPECT_EQ(platform::resolveExisting("DWG\\A.DWG"), "");  // "Dwg" sorts first and has no a.dwg
  // Each component is matched separately: "dwg" is exact and beats "Dwg", then A.DWG falls back to
  // the match ignoring case.
  EXPECT_EQ(platform::resolveExisting("dwg\\A.DWG"), at("dwg/a.dwg"));
  EXPECT_EQ(platform::resolveExisting("DWG\\B.DWG"), at("Dwg/b.dwg"));
}

TEST_F(NamesTest, DirectoryComponentsMatchDirectoriesOnly) {
  TALVIREN_POSIX_HOST_ONLY(host_skip::kCase);
  write("Dwgs");  // a file that sorts before the folder of the same name
  write("dwgs/a.dwg");
  EXPECT_EQ(platform::resolveExisting("DWGS\\A.DWG"), at("dwgs/a.dwg"));
  EXPECT_EQ(platform::resolveExisting("NOTES.TXT\\A.DWG"), "");
}

TEST_F(NamesTest, WildcardsNameNoFile) {
  write("plan.dwg");
  EXPECT_EQ(platform::resolveExisting("*.DWG"), "");
  EXPECT_EQ(platform::resolveExisting("PLAN.DW?"), "");
  // '*' is an ordinary character in POSIX file names, so creation has to refuse it too or a file
  // literally called "*.DWG" could appear.
  EXPECT_EQ(platform::resolveForCreate("*.DWG"), "");
}

TEST_F(NamesTest, AliasesFollowTheShortNameRules) {
  TALVIREN_POSIX_HOST_ONLY(host_skip::kShortNames);
  // Spaces and extra dots are dropped, '+' and each non-ASCII character become '_', and the
  // extension is cut to three characters. Any such loss forces a number, even when the rest would
  // fit: "a.b.c" shrinks to ABC and still becomes ABC~1. "site plan 2" leaves SITEPLAN2, nine
  // characters, so six are kept before "~1". A stem with nothing left becomes "_", and a change of
  // case alone needs no number.
  const struct {
    const char* host;
    const char* dos;
  } cases[] = {
      {"site plan 2.dwg", "SITEPL~1.DWG"},   {"notes.txt", "NOTES.TXT"},
      {"Long_File_Name.text", "LONG_F~1.TEX"}, {"a.b.c.dwg", "ABC~1.DWG"},
      {"weird+name.dwg", "WEIRD_~1.DWG"},    {"plan.", "PLAN~1"},
      {"readme", "README"},                  {"Mixed.Dwg", "MIXED.DWG"},
      {"ninechars.dwg", "NINECH~1.DWG"},     {"a.dwgx", "A~1.DWG"},
      {"x y.d g", "XY~1.DG"},                {"   .dwg", "_~1.DWG"},
      {"caf\xc3\xa9 plan.dwg", "CAF_PL~1.DWG"}, {"\xe2\x82\xac.dwg", "_~2.DWG"},  // after "   .dwg"
      {"\x80" "bad.dwg", "_BAD~1.DWG"},
  };
  // All files must exist before the first look-up, because numbers depend on the siblings: the
  // euro sign's file gets "_~2" only because "   .dwg" already holds "_~1".
  for (const auto& c : cases) write(c.host);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(dosNameOf(c.host), c.dos);
    EXPECT_EQ(platform::resolveExisting(c.dos), at(c.host));
  }
}

TEST_F(NamesTest, HiddenFilesHaveDosNamesButAreNotListed) {
  TALVIREN_POSIX_HOST_ONLY(host_skip::kShortNames);
  write(".hidden.dwg");
  write(".profile");
  // The leading dot is lost, so HIDDEN needs a number although its six letters would fit.
  EXPECT_EQ(platform::resolveExisting("HIDDEN~1.DWG"), at(".hidden.dwg"));
  EXPECT_EQ(platform::resolveExisting(".HIDDEN.DWG"), at(".hidden.dwg"));
  // A leading dot starts no extension: "profile" is the stem, cut to PROFIL, and the alias has no
  // extension.
  EXPECT_EQ(platform::resolveExisting("PROFIL~1"), at(".profile"));
  EXPECT_EQ(findAll("*.*"), Names{});
  // Even a search for the exact alias lists nothing, while resolveExisting above accepts the same
  // name.
  EXPECT_EQ(findAll("HIDDEN~1.DWG"), Names{});
}

TEST_F(NamesTest, AliasNumbersCountStemsWithTheSameShortPrefixInByteOrder) {
  TALVIREN_POSIX_HOST_ONLY(host_skip::kShortNames);
  // Byte order: "Site plan 4" < "site plan 2" < "site plan 3"; one stem, one number.
  for (const char* name : {"site plan 3.dwg", "site plan 2.dwg", "Site plan 4.dwg", "site plan 2.bk1", "sitepl.dwg"}) {
    write(name);
  }
  write("abc~1.dwg");  // a real 8.3 name takes ABC~1, so a.b.c.dwg becomes ABC~2
  write("a.b.c.dwg");
  EXPECT_EQ(dosNameOf("Site plan 4.dwg"), "SITEPL~1.DWG");
  EXPECT_EQ(dosNameOf("site plan 2.dwg"), "SITEPL~2.DWG");
  // Shares the stem "site plan 2" with the .dwg, hence the same number; files that differ only in
  // extension stay recognisable as a pair.
  EXPECT_EQ(dosNameOf("site plan 2.bk1"), "SITEPL~2.BK1");
  EXPECT_EQ(dosNameOf("site plan 3.dwg"), "SITEPL~3.DWG");
  // Already a valid 8.3 name, so it keeps its own stem and uses up none of the SITEPL numbers.
  EXPECT_EQ(dosNameOf("sitepl.dwg"), "SITEPL.DWG");
  EXPECT_EQ(dosNameOf("abc~1.dwg"), "ABC~1.DWG");
  EXPECT_EQ(dosNameOf("a.b.c.dwg"), "ABC~2.DWG");
}

TEST_F(NamesTest, TwoDigitNumbersShortenThePrefix) {
  TALVIREN_POSIX_HOST_ONLY(host_skip::kShortNames);
  // The zero padding makes byte order agree with numeric order; without it "drawing 10" would sort
  // before "drawing 2" and take number 2.
  for (int i = 1; i <= 10; ++i) write("drawing " + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".dwg");
  EXPECT_EQ(dosNameOf("drawing 09.dwg"), "DRAWIN~9.DWG");
  // The stem stays within eight characters: DRAWIN and "~9" fill it, while "~10" leaves room for
  // only DRAWI.
  EXPECT_EQ(dosNameOf("drawing 10.dwg"), "DRAWI~10.DWG");
}

TEST_F(NamesTest, AliasesStayWhenSiblingsAreCreated) {
  TALVIREN_POSIX_HOST_ONLY(host_skip::kShortNames);
  write("site plan 2.dwg");
  // This search must come before the other files appear, since it is what gives "site plan 2"
  // number 1.
  EXPECT_EQ(findAll("*.DWG"), (Names{"SITEPL~1.DWG"}));
  // The alias stem leads to the existing sibling, so the new file gets the long stem "site plan 2"
  // and not a literal SITEPL~1.
  std::FILE* temp = platform::openStream("C:SITEPL~1.$$$", "w+b");
  ASSERT_NE(temp, nullptr);
  std::fclose(temp);
  EXPECT_TRUE(exists("site plan 2.$$$"));
  write("site plan 1.dwg");  // sorts first, but appeared later: takes the next number
  EXPECT_EQ(dosNameOf("site plan 2.dwg"), "SITEPL~1.DWG");
  EXPECT_EQ(dosNameOf("site plan 2.$$$"), "SITEPL~1.$$$");
  EXPECT_EQ(dosNameOf("site plan 1.dwg"), "SITEPL~2.DWG");
  std::filesystem::remove(at("site plan 2.dwg"));
  write("site plan 2.dwg");  // a stem that comes back keeps its number
  EXPECT_EQ(dosNameOf("site plan 2.dwg"), "SITEPL~1.DWG");
}

TEST_F(NamesTest, NewNamesAreSpelledAfterTheirSiblings) {
  TALVIREN_POSIX_HOST_ONLY(host_skip::kShortNames);
  write("plan.dwg");
  write("Site.DWG");
  write("site plan 2.dwg");
  write("Mixed.Dwg");
  write("keep.$$$");
  makeDir("Sub");
  // The stem takes the spelling of a sibling with the same stem, and the extension follows that
  // sibling's case: SITE.bk1 beside Site.DWG gives Site.BK1. Beside Mixed.Dwg the extension stays
  // as typed, and beside keep.$$$, which has no letters there, it comes out lowercase like the
  // stem. Only the target folder counts: plan.dwg in the parent does not affect SUB\PLAN.DWG.
  const struct {
    const char* dos;
    const char* host;
  } cases[] = {
      {"C:PLAN.$$$", "plan.$$$"},       {"C:PLAN.bk1", "plan.bk1"},   {"PLAN.BK1", "plan.bk1"},
      {"SITE.BK1", "Site.BK1"},         {"SITE.bk1", "Site.BK1"},     {"SITEPL~1.BK1", "site plan 2.bk1"},
      {"SITEPL~1.bk1", "site plan 2.bk1"}, {"MIXED.Bk1", "Mixed.Bk1"}, {"KEEP.DWG", "keep.dwg"},
      {"NEW.DWG", "NEW.DWG"},           {"plan", "plan"},             {"PLAN.DWG", "plan.dwg"},
      {"SUB\\PLAN.DWG", "Sub/PLAN.DWG"}, {"sub\\new.bk1", "Sub/new.bk1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dos);
    EXPECT_EQ(platform::resolveForCreate(c.dos), at(c.host));
  }
  // A missing folder is not made up for, and a name that ends in a directory leaves no file name
  // to create.
  EXPECT_EQ(platform::resolveForCreate("NODIR\\PLAN.DWG"), "");
  EXPECT_EQ(platform::resolveForCreate("C:\\"), "");
  EXPECT_EQ(platform::resolveForCreate("SUB\\.."), "");
}

TEST_F(NamesTest, DriveMapMountsFoldersAndIgnoresMalformedEntries) {
  TALVIREN_POSIX_HOST_ONLY(host_skip::kDriveMap);
  write("cad/Fonts/romans.shx");
  write("proj/a.dwg");
  // The first entry reduces to the cad folder. The others cover a missing '=', a relative path,
  // the reserved C:, a missing letter, an empty entry that draws no warning, a second D that loses
  // to the first, and a lowercase letter that is accepted.
  const std::string map = "D=" + root_ + "//cad/./Fonts/.." + ";x" + root_ + ";F=relative" + root_ + ";C=" + root_ + ";=" + root_ + ";;D=" +
                          at("proj") + ";h=" + at("proj");
  ScopedEnv env("TALVIREN_DRIVES", map.c_str());
  testing::internal::CaptureStderr();
  EXPECT_EQ(platform::resolveExisting("D:\\FONTS\\ROMANS.SHX"), at("cad/Fonts/romans.shx"));
  EXPECT_EQ(platform::resolveExisting("d:fonts\\romans.shx"), at("cad/Fonts/romans.shx"));
  // ".." stops at the root of the mapped drive, so the name cannot climb out of cad into the host
  // folders above it.
  EXPECT_EQ(platform::resolveExisting("D:\\..\\..\\FONTS\\ROMANS.SHX"), at("cad/Fonts/romans.shx"));
  EXPECT_EQ(platform::resolveExisting("H:\\A.DWG"), at("proj/a.dwg"));
  EXPECT_EQ(findAll("H:*.DWG"), (Names{"A.DWG"}));
  // No sibling has the stem NEW, so the typed capitals stay although romans.shx is lowercase.
  EXPECT_EQ(platform::resolveForCreate("D:\\FONTS\\NEW.SHX"), at("cad/Fonts/NEW.SHX"));
  const std::string warnings = testing::internal::GetCapturedStderr();
  // One line for each malformed entry: "x...", "F=relative...", "C=...", "=..." and the second D,
  // however often the map is read.
  EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 5) << warnings;
  for (const std::string& entry : {"x" + root_, "F=relative" + root_, "C=" + root_, "=" + root_, "D=" + at("proj")}) {
    // The quotes matter: without them the entry that starts with '=' would also be found inside
    // the one for C.
    EXPECT_NE(warnings.find("\"" + entry + "\""), std::string::npos) << entry;
  }
  EXPECT_EQ(platform::resolveExisting("F:\\A.DWG"), "");
  EXPECT_EQ(platform::resolveExisting("C:\\A.DWG"), "");  // C: stays the host root
}

TEST_F(NamesTest, UnmappedDriveFindsNothingAndCreatesNothing) {
  TALVIREN_POSIX_HOST_ONLY(host_skip::kDriveMap);
  write("a.dwg");
  ScopedEnv env("TALVIREN_DRIVES", ("D=" + root_).c_str());
  EXPECT_EQ(findAll("E:*.*"), Names{});
  EXPECT_EQ(findAll("E:\\*.*"), Names{});
  EXPECT_EQ(platform::resolveExisting("E:A.DWG"), "");
  EXPECT_EQ(platform::resolveForCreate("E:\\NEW.DWG"), "");
  EXPECT_EQ(platform::openStream("E:\\NEW.DWG", "w+b"), nullptr);
  EXPECT_EQ(platform::openRead("E:A.DWG"), -1);
  EXPECT_NE(platform::renameFile("A.DWG", "E:\\A.DWG"), 0);
  EXPECT_NE(platform::replaceFile("A.DWG", "E:\\A.DWG"), 0);
  // The sources of the failed rename and replace are still there, and no host file with a literal
  // "E:\" name was created.
  EXPECT_EQ(entries(), (std::set<std::string>{"a.dwg"}));
  EXPECT_EQ(findAll("D:*.*"), (Names{"A.DWG"}));
  EXPECT_EQ(platform::resolveExisting("1:A.DWG"), "");
}

}  // namespace

// A name typed by its host spelling stands for the DOS name of the file it names:
// the exact spelling first, so two spellings that differ in case only keep apart.
TEST_F(NamesTest, HostSpellingGivesTheFilesDosName) {
  TALVIREN_POSIX_HOST_ONLY(host_skip::kShortNames);
  for (const char* file : {"planning-old.dwg", "Planning-Old.dwg", "sub/Site Plan.dwg", "plan.dwg"})
    write(file);
  // A directory with a drawing's name, for the row that must give no DOS name.
  makeDir("folder-name.dwg");
  struct Row {
    const char* name;
    const char* dosName;  // "" when it names no regular file
  };
  // Only the last component is translated; drive, folder and separators stay as typed, as in
  // "C:SUB\SITEPL~1.DWG".
  const Row rows[] = {
      {"planning-old.dwg", "PLANNI~2.DWG"},
      {"Planning-Old.dwg", "PLANNI~1.DWG"},
      {"PLANNING-OLD.DWG", "PLANNI~1.DWG"},  // no exact spelling: the first ignoring case
      {"sub/Site Plan.dwg", "sub/SITEPL~1.DWG"},
      {"C:SUB\\site plan.dwg", "C:SUB\\SITEPL~1.DWG"},
      {"plan.dwg", "PLAN.DWG"},
      {"planning-new.dwg", ""},
      {"planning*.dwg", ""},
      {"folder-name.dwg", ""},
      {"nosuchdir/planning-old.dwg", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The layer's own function, which starts from a typed name, unlike the helper above that
    // searches the listing.
    const std::string dos = platform::dosNameOf(row.name);
    EXPECT_EQ(dos, row.dosName);
    // The DOS name leads back to the file the host spelling named.
    if (!dos.empty()) {
      EXPECT_EQ(platform::resolveExisting(dos.c_str()), platform::resolveExisting(row.name));
    }
  }
  // Compared with a fixed path, because the round trip in the loop only shows that both look-ups
  // agree.
  EXPECT_EQ(platform::resolveExisting("PLANNI~2.DWG"), at("planning-old.dwg"));
}
