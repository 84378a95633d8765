// The real executable on the command line, in a temporary directory: banner and
// usage, every command-line stop with its output and status, and the settings
// file beside the program. The checks that need the program past its library
// start are skipped, with the reason, while the library cannot start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "exe_runner.h"
#include "platform_fixture.h"
#include "samples.h"
#include "usage_text.h"

namespace {

using ExeRun = exe::Run;

class CliTest : public TempDirTest {
 protected:
  // In the current directory, standard output only, with no input.
  ExeRun talviren(const std::vector<std::string>& arguments, const std::string& exe = TALVIREN_EXE) {
    return exe::run(exe, std::filesystem::current_path().string(), arguments, "", "", false);
  }
  // The checks past the banner need the drawing library to start.
  void requireLibrary() {
    ExeRun probe = talviren({});
    EXPECT_EQ(probe.out.find("Unable to initialize TALVIREN"), std::string::npos);
  }
};

TEST_F(CliTest, NoArgumentPrintsBannerAndUsage) {
  requireLibrary();
  ExeRun run = talviren({});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, expectedBanner() + expectedUsage());
}

// "--help" and "--version" alone answer with the usage text or the version line
// and status 0, before the settings and the library; with any other argument, or
// spelled otherwise, they are drawing names as on DOS.
TEST_F(CliTest, HelpAndVersionAsTheOnlyArgument) {
  write("talviren.ini", "[Menu]\nDefaultMenuName=X\n");
  const std::string versionLine = expectedBanner().substr(0, expectedBanner().find('\n') + 1);
  ExeRun help = talviren({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, expectedUsage());
  ExeRun version = talviren({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, versionLine);

  requireLibrary();
  const std::vector<std::vector<std::string>> dosMeaning = {
      {"--HELP"}, {"--help", "/X"}, {"x", "--version"}, {"--help", "--help"}};
  for (const auto& arguments : dosMeaning) {
    SCOPED_TRACE(arguments[0] + " " + (arguments.size() > 1 ? arguments[1] : ""));
    ExeRun run = talviren(arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, expectedBanner() + "\nNo matching files found!\n");
  }
  // Longer than a DOS name and no file of that name: refused, never cut.
  ExeRun cut = talviren({"--Version"});
  EXPECT_EQ(cut.status, 1);
  EXPECT_EQ(cut.out, expectedBanner() +
                         "\nNo file is named --Version, and it is longer than a DOS name (8 "
                         "characters, a dot and 3 more).\n");
}

TEST_F(CliTest, CommandLineStops) {
  requireLibrary();
  makeDir("dir.lst");
  // A stop changes nothing, whatever the drawing named would have been.
  write("a.dwg", "not rewritten");
  for (const CommandLineStop& row : commandLineStops()) {
    std::string trace;
    for (const auto& a : row.arguments) trace += "[" + a + "]";
    SCOPED_TRACE(trace);
    ExeRun run = talviren(row.arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, expectedBanner() + row.afterBanner);
    EXPECT_EQ(entries(), (std::set<std::string>{"a.dwg", "dir.lst"}));
    EXPECT_EQ(read("a.dwg"), "not rewritten");
  }
}

TEST_F(CliTest, NothingMatching) {
  requireLibrary();
  write("notes.txt");
  for (const char* argument : {"*", "/X", "nosuch.dwg"}) {
    SCOPED_TRACE(argument);
    ExeRun run = talviren({argument, "*.DWG"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, expectedBanner() + "\nNo matching files found!\n");
  }
}

TEST_F(CliTest, DrawingThatIsNoDrawingIsLeftAsItWas) {
  requireLibrary();
  write("plan.dwg", "not a drawing");
  ExeRun run = talviren({"plan"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(read("plan.dwg"), "not a drawing");
  EXPECT_EQ(entries(), (std::set<std::string>{"plan.dwg"}));
  EXPECT_NE(run.out.find("\nTotal number of drawings processed: 1\n"), std::string::npos);
}

// The settings file beside the program: found in any case spelling, its name
// printed first; one in the current directory wins and prints nothing. This
// line comes before the library starts, so it holds either way.
TEST_F(CliTest, SettingsFileBesideTheProgram) {
  makeDir("bin");
  makeDir("work");
  const std::string exe = at("bin/talviren");
  std::filesystem::copy_file(TALVIREN_EXE, exe);
  std::filesystem::permissions(exe, std::filesystem::perms::owner_all);
  struct Row {
    const char* besideName;
    const char* currentName;
    std::string expectedStart;
  };
  const Row rows[] = {
      {"TALVIREN.INI", nullptr, "  TALVIREN.INI\n"},
      {"talviren.ini", nullptr, "  TALVIREN.INI\n"},
      {"Talviren.Ini", "TalViren.ini", ""},
      {nullptr, nullptr, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.besideName ? row.besideName : "none");
    for (const auto& name : entries("bin"))
      if (name != "talviren") temp_folder::remove(at("bin/" + name));
    for (const auto& name : entries("work")) temp_folder::remove(at("work/" + name));
    if (row.besideName) write(std::string("bin/") + row.besideName, "[Menu]\n");
    if (row.currentName) write(std::string("work/") + row.currentName, "[Menu]\n");
    std::filesystem::current_path(at("work"));
    ExeRun run = talviren({}, exe);
    std::filesystem::current_path(root_);
    EXPECT_EQ(run.out.substr(0, row.expectedStart.size()), row.expectedStart);
    std::string rest = run.out.substr(row.expectedStart.size());
    EXPECT_TRUE(rest.rfind("TALVIREN  Version 1.71", 0) == 0 ||
                rest.rfind("Unable to initialize TALVIREN", 0) == 0)
        << rest;
  }
}

TEST_F(CliTest, SettingsFileIsUsedByTheRun) {
  requireLibrary();
  // With backups on, a drawing with the backup extension is skipped; with
  // CreateBackupDWG=False it goes to the copy pass (which cannot read this one).
  write("plan.bk1", "junk");
  ExeRun withBackups = talviren({"plan.bk1"});
  EXPECT_NE(withBackups.out.find("Skipped C:PLAN.BK1"), std::string::npos);
  write("talviren.ini", "[DWGFiles]\nCreateBackupDWG=False\n");
  ExeRun withoutBackups = talviren({"plan.bk1"});
  EXPECT_EQ(withoutBackups.out.find("Skipped"), std::string::npos);
  EXPECT_NE(withoutBackups.out.find("Error opening input file C:PLAN.BK1"), std::string::npos);
  EXPECT_EQ(withoutBackups.status, 2);
  EXPECT_EQ(read("plan.bk1"), "junk");
}

// Every sample drawing through the whole program: rewritten in place, the
// original kept byte for byte as the backup, spelled like the drawing.
TEST_F(CliTest, SampleDrawingsAreRewrittenWithTheirOriginalsAsBackups) {
  TALVIREN_REQUIRE_SAMPLES();
  requireLibrary();
  for (const auto& version : samples::versions()) {
    SCOPED_TRACE(version);
    for (const auto& name : entries()) temp_folder::remove(at(name));
    const std::string original = samples::path(version + "-plain.dwg");
    std::filesystem::copy_file(original, at("plan.dwg"));
    // The samples are read-only, and a read-only drawing is left alone.
    std::filesystem::permissions(at("plan.dwg"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    ExeRun run = talviren({"plan", "/X"});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(entries(), (std::set<std::string>{"plan.bk1", "plan.dwg"}));
    const std::vector<uint8_t> bytes = samples::bytes(version + "-plain.dwg");
    EXPECT_TRUE(read("plan.bk1") == std::string(bytes.begin(), bytes.end()));
    EXPECT_GT(read("plan.dwg").size(), 0u);
  }
}

}  // namespace
