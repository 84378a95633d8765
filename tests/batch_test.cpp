// The drawing batch with a stand-in copy step: the list from a wildcard or a
// list file, the names handed to the copy step, the replacement with backups and
// file dates, the host spelling of the files made, totals and exit statuses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "batch_fixture.h"

using Files = std::set<std::string>;
using Names = std::vector<std::string>;

// The copy step gets upper-case DOS names with a drive, while the files on disk keep the lower
// case of the original. The exact directory listing also shows that no temporary file remains.
TEST_F(BatchTest, PlanGetsItsNewDrawingAndBackupSpelledLikeTheOriginal) {
  write("plan.dwg", "old");
  EXPECT_EQ(run({"plan"}), driver::kExitDone);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].drawingPath, "C:PLAN.DWG");
  EXPECT_EQ(calls[0].tempPath, "C:PLAN.$$$");
  EXPECT_EQ(entries(), (Files{"plan.bk1", "plan.dwg"}));
  EXPECT_EQ(read("plan.dwg"), "NEW old");
  EXPECT_EQ(read("plan.bk1"), "old");
  EXPECT_EQ(output, processingLine("C:PLAN.DWG") + "\nTotal number of drawings processed: 1\n");
}

TEST_F(BatchTest, BackupSettings) {
  // The backup extension may come with or without its dot and in either case. The backup follows
  // the spelling of the drawing: ".OLD" gives plan.old beside plan.dwg, and "bak" gives PLAN.BAK
  // beside PLAN.DWG.
  struct Row {
    bool createBackup;
    const char* backupExtension;
    Files before;
    const char* drawing;  // host name of the drawing afterwards
    const char* backup;   // host name of the backup afterwards, or nullptr
  };
  const Row rows[] = {
      {true, ".bk1", {"plan.dwg", "plan.bk1"}, "plan.dwg", "plan.bk1"},
      {true, ".OLD", {"plan.dwg"}, "plan.dwg", "plan.old"},
      {true, "bak", {"PLAN.DWG"}, "PLAN.DWG", "PLAN.BAK"},
      {false, ".bk1", {"plan.dwg"}, "plan.dwg", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.backupExtension + std::string(row.createBackup ? " backup" : " no backup"));
    // The rows share one temporary directory, so it is emptied first; otherwise a backup from the
    // previous row would appear in the listing.
    for (const auto& name : entries()) std::filesystem::remove(at(name));
    // An existing backup holds "older", so finding "old" in it afterwards proves that it was
    // replaced.
    for (const auto& name : row.before) write(name, name == "plan.bk1" ? "older" : "old");
    context.settings.createBackup = row.createBackup;
    std::strcpy(context.settings.backupExtension, row.backupExtension);
    EXPECT_EQ(run({"plan"}), driver::kExitDone);
    Files expected{row.drawing};
    if (row.backup) expected.insert(row.backup);
    EXPECT_EQ(entries(), expected);
    EXPECT_EQ(read(row.drawing), "NEW old");
    if (row.backup) {
      EXPECT_EQ(read(row.backup), "old");
    }
  }
}

// Wildcards pass over folders and dot files, and "*" alone takes only .dwg files. The copy step
// sees the short alias SITEPL~1.DWG, yet the backup on disk keeps the long host name.
TEST_F(BatchTest, WildcardsListOrdinaryFilesByTheirDosNames) {
  struct Row {
    Files files;
    std::vector<std::string> dirs;
    std::string argument;
    Names copied;
    Files after;  // of the current directory
  };
  const Row rows[] = {
      {{"Plan.DWG", "site.dwg", "notes.txt", ".hidden.dwg"},
       {},
       "*",
       {"C:PLAN.DWG", "C:SITE.DWG"},
       {"Plan.DWG", "Plan.BK1", "site.dwg", "site.bk1", "notes.txt", ".hidden.dwg"}},
      {{"a.dwg", "b.txt"}, {"sub.dwg"}, "*.*", {"C:A.DWG", "C:B.TXT"},
       {"a.dwg", "a.bk1", "b.txt", "b.bk1", "sub.dwg"}},
      {{"site plan 2.dwg"}, {}, "*", {"C:SITEPL~1.DWG"}, {"site plan 2.dwg", "site plan 2.bk1"}},
      {{"Dwgs/a.dwg"}, {}, "dwgs\\*.dwg", {"C:DWGS\\A.DWG"}, {"Dwgs"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.argument);
    // remove_all is needed because some rows make folders, and a plain remove fails on a folder
    // that is not empty.
    for (const auto& name : entries()) std::filesystem::remove_all(at(name));
    for (const auto& name : row.files) write(name);
    for (const auto& dir : row.dirs) makeDir(dir);
    // run() resets the options and names but not the recorded calls, so a test that runs more than
    // once clears them itself.
    calls.clear();
    EXPECT_EQ(run({row.argument}), driver::kExitDone);
    EXPECT_EQ(drawingsCopied(), row.copied);
    EXPECT_EQ(entries(), row.after);
  }
  // The last row leaves its files in place, which allows this look into the subfolder after the
  // loop.
  EXPECT_EQ(entries("Dwgs"), (Files{"a.dwg", "a.bk1"}));
}

// The same file is named once as a DOS path on the command line and once as a host path with
// forward slashes in a list. The second name arrives upper-cased behind "C:" and still finds the
// lower-case file.
TEST_F(BatchTest, AbsoluteNamesOnTheCommandLineAndInAListFile) {
  write("x/b.dwg", "old");
  const std::string dosName = dosRoot() + "\\X\\B.DWG";
  EXPECT_EQ(run({dosRoot() + "\\x\\b.dwg"}), driver::kExitDone);
  EXPECT_EQ(drawingsCopied(), (Names{"C:" + dosName}));
  EXPECT_EQ(entries("x"), (Files{"b.dwg", "b.bk1"}));

  write("l.txt", at("x/b.dwg") + "\n");
  calls.clear();
  EXPECT_EQ(run({"x", "@l.txt"}), driver::kExitDone);
  std::string upper = "C:" + at("x/b.dwg");
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(drawingsCopied(), (Names{upper}));
  // The second run rewrites the result of the first, hence the two prefixes.
  EXPECT_EQ(read("x/b.dwg"), "NEW NEW old");
}

// None of the named drawings exists, so each run ends incomplete. The names can still be checked
// because the fixture records a call before it tries to copy.
TEST_F(BatchTest, ListFileLines) {
  // `listed` differs from the number of copies only when an entry is counted but skipped. An
  // overlong name, for example, has no call and 1 listed.
  struct Row {
    const char* what;
    std::string content;
    Names copied;
    int listed = -1;  // entries of the list, when not one per drawing copied
  };
  // Neither the whole line nor a piece of it names a file: none is copied.
  const std::string longLine = std::string(158, 'A') + std::string(42, 'B');
  // The zero-byte row passes its length, 14, because a plain C string would end at the first zero.
  // "pl\0an" yields PL, and the line that starts with a zero yields no entry at all, unlike a
  // blank line, which yields an empty one.
  const Row rows[] = {
      {"names and duplicates", "plan\nPLAN\nsite\n", {"C:PLAN.DWG", "C:SITE.DWG"}},
      {"no final newline", "plan\nsite", {"C:PLAN.DWG", "C:SITE.DWG"}},
      {"DOS line ends", "plan\r\nsite\r\n", {"C:PLAN.DWG", "C:SITE.DWG"}},
      {"blank line is an empty entry", "plan\n\nsite\n", {"C:PLAN.DWG", "", "C:SITE.DWG"}},
      {"200 characters are one name, too long", longLine + "\n", {}, 1},
      {"a name longer than a DOS name that no file has", "planning-new.dwg\nplan\n",
       {"C:PLAN.DWG"}, 2},
      {"zero byte ends a name, or the line", std::string("pl\0an\n\0x\nsite\n", 14),
       {"C:PL.DWG", "C:SITE.DWG"}},
      {"binary bytes", "\x01\xfe\xff\n", {"C:\x01\xfe\xff.DWG"}},
      {"wildcard in a list is a name", "*\n", {"C:*.DWG"}},
      {"empty file", "", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    calls.clear();
    write("list.txt", row.content);
    int status = run({"ignored", "@list.txt"});
    EXPECT_EQ(drawingsCopied(), row.copied);
    EXPECT_EQ(status, driver::kExitIncomplete);  // no drawing of these exists
    const std::size_t listed = row.listed >= 0 ? static_cast<std::size_t>(row.listed) : row.copied.size();
    // An empty list prints only the no-match message, and that output is compared whole. Otherwise
    // the total counts skipped entries too.
    if (listed == 0) {
      EXPECT_EQ(output, "\nNo matching files found!\n");
    } else {
      EXPECT_NE(output.find("\nTotal number of drawings processed: " + std::to_string(listed) + "\n"),
                std::string::npos);
    }
  }
}

// The blank line and the bare root follow a good drawing, so names left over from plan would show
// up in calls 1 and 2. The backup still holding "old" shows that plan was replaced just once; a
// second replacement would have left "NEW old" there.
TEST_F(BatchTest, EntryWithoutFileNameNeverUsesThePreviousDrawingsNames) {
  write("plan.dwg", "old");
  write("plan.bk1", "older");
  write("list.txt", "plan\n\nc:\\\n");
  EXPECT_EQ(run({"x", "@list.txt"}), driver::kExitIncomplete);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[1].drawingPath, "");
  EXPECT_EQ(calls[1].tempPath, "");
  EXPECT_EQ(calls[2].drawingPath, "C:\\");
  EXPECT_EQ(calls[2].tempPath, "");
  EXPECT_EQ(read("plan.bk1"), "old");
  EXPECT_EQ(read("plan.dwg"), "NEW old");
  EXPECT_NE(output.find("\nTotal number of drawings processed: 3\n"), std::string::npos);
}

TEST_F(BatchTest, ListFileThatCannotBeOpenedStopsTheRun) {
  makeDir("dir.txt");
  // The reasons are the system's error texts. The folder case shows that a list file must be
  // readable as a file, not merely exist.
  const std::pair<const char*, const char*> rows[] = {{"missing.txt", "No such file or directory"},
                                                      {"dir.txt", "Is a directory"}};
  for (const auto& [name, reason] : rows) {
    SCOPED_TRACE(name);
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(run({"x", std::string("@") + name}), driver::kExitError);
    EXPECT_EQ(output, "\nUnable to open input file <" + upper + ">: " + reason + ".\n");
    EXPECT_TRUE(calls.empty());
  }
}

// The directory is empty. A plain name such as "nosuch" is also looked up when it comes from the
// command line, whereas a name in a list file becomes an entry even if no such file exists.
TEST_F(BatchTest, NothingMatching) {
  for (const char* argument : {"*", "/X", "nosuch"}) {
    SCOPED_TRACE(argument);
    EXPECT_EQ(run({argument, "*.DWG"}), driver::kExitIncomplete);
    EXPECT_EQ(output, "\nNo matching files found!\n");
  }
}

// One failed copy makes the whole run incomplete but does not stop it: site is still rewritten,
// and the total counts both. The listing shows no backup or temporary file for plan.
TEST_F(BatchTest, DrawingNotCopiedStaysAsItWas) {
  write("plan.dwg", "old");
  write("site.dwg", "old");
  copyStep = [](const char* drawingPath, const char* tempPath) -> int16_t {
    return std::strcmp(drawingPath, "C:PLAN.DWG") == 0 ? 0 : copyThroughLayer(drawingPath, tempPath);
  };
  EXPECT_EQ(run({"*"}), driver::kExitIncomplete);
  EXPECT_EQ(read("plan.dwg"), "old");
  EXPECT_EQ(read("site.dwg"), "NEW old");
  EXPECT_EQ(entries(), (Files{"plan.dwg", "site.dwg", "site.bk1"}));
  EXPECT_EQ(output, processingLine("C:PLAN.DWG") + processingLine("C:SITE.DWG") +
                        "\nTotal number of drawings processed: 2\n");
}

TEST_F(BatchTest, DrawingWhoseSideNameIsItsOwnNameIsSkipped) {
  struct Row {
    const char* file;
    const char* backupExtension;
    bool createBackup;
    bool processed;
  };
  // The temporary name ends in .$$$, so a drawing with that extension is skipped even without
  // backups. A clash with the backup extension counts only when backups are made, and ignores case
  // and a missing dot. With ".$$$" as backup extension for plan.dwg, the backup and temporary
  // names coincide, which is refused with the same message.
  const Row rows[] = {
      {"plan.$$$", ".bk1", true, false},  {"plan.$$$", ".bk1", false, false},
      {"plan.bk1", ".bk1", true, false},  {"plan.bk1", ".BK1", true, false},
      {"plan.bk1", ".bk1", false, true},  {"plan.dwg", ".DWG", true, false},
      {"plan.dwg", "dwg", true, false},   {"plan.dwg", ".$$$", true, false},
      {"plan.dwg", ".$$$", false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.file) + " " + row.backupExtension);
    for (const auto& name : entries()) std::filesystem::remove(at(name));
    write(row.file, "old");
    calls.clear();
    context.settings.createBackup = row.createBackup;
    std::strcpy(context.settings.backupExtension, row.backupExtension);
    EXPECT_EQ(run({row.file}), row.processed ? driver::kExitDone : driver::kExitIncomplete);
    EXPECT_EQ(calls.size(), row.processed ? 1u : 0u);
    EXPECT_EQ(read(row.file), row.processed ? "NEW old" : "old");
    // run() does not reset the totals, so exactly 1 in consecutive skipped rows also requires the
    // batch to start its counts afresh.
    EXPECT_EQ(context.totals.skipped, row.processed ? 0 : 1);
    if (!row.processed) {
      // A skipped drawing leaves no side files behind; the directory holds nothing but the
      // original.
      EXPECT_EQ(entries(), Files{row.file});
      EXPECT_NE(output.find("its backup or temporary name is the drawing's own name"),
                std::string::npos);
    }
  }
}

// A copy step that reports success is not enough: the temporary file must exist before the old
// drawing is touched. Otherwise the original would be moved away with nothing to take its place.
TEST_F(BatchTest, NewDrawingThatIsNotOnTheDiskReplacesNothing) {
  write("plan.dwg", "old");
  copyStep = [](const char*, const char*) -> int16_t { return 1; };  // claims success, writes nothing
  EXPECT_EQ(run({"plan"}), driver::kExitIncomplete);
  EXPECT_EQ(entries(), Files{"plan.dwg"});
  EXPECT_EQ(read("plan.dwg"), "old");
  EXPECT_NE(output.find("\nUnable to write C:PLAN.$$$ to the disk: C:PLAN.DWG left unchanged.\n"),
            std::string::npos);
}

namespace {
time_t modificationTime(const std::string& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_mtime;
}
}  // namespace

TEST_F(BatchTest, RetainOriginalDateRestoresTheDateOfTheOldDrawing) {
  struct tm old {};
  // tm_year counts from 1900 and tm_mon from 0, so 5 is June. An even number of seconds fits the
  // two-second steps of DOS file times, and tm_isdst = -1 lets mktime work out daylight saving.
  old.tm_year = 2001 - 1900;
  old.tm_mon = 5;
  old.tm_mday = 15;
  old.tm_hour = 10;
  old.tm_min = 20;
  old.tm_sec = 30;
  old.tm_isdst = -1;
  const time_t oldTime = mktime(&old);
  for (bool retain : {true, false}) {
    SCOPED_TRACE(retain);
    write("plan.dwg", "old");
    // Clears the backup of the first pass; on that first pass there is none, and remove simply
    // returns false.
    std::filesystem::remove(at("plan.bk1"));
    struct utimbuf times {oldTime, oldTime};
    // The old date is set after the write, since writing stamps the file with the current time.
    utime(at("plan.dwg").c_str(), &times);
    context.settings.retainDate = retain;
    EXPECT_EQ(run({"plan"}), driver::kExitDone);
    EXPECT_EQ(read("plan.dwg"), "NEW old");
    if (retain) {
      EXPECT_EQ(modificationTime(at("plan.dwg")), oldTime);
    } else {
      // Without retainDate the new drawing keeps the time it was written, far later than 2001; the
      // hour is only a margin.
      EXPECT_GT(modificationTime(at("plan.dwg")), oldTime + 3600);
    }
    // The backup is dated like the old drawing whichever way the setting stands.
    EXPECT_EQ(modificationTime(at("plan.bk1")), oldTime);
  }
}

TEST_F(BatchTest, DateThatCannotBeSetIsReportedAndTheRunGoesOn) {
  write("plan.dwg", "old");
  // The stand-in puts a pipe under the temporary name: the new "drawing" takes
  // the drawing's name but is no file that can be opened to set its date.
  copyStep = [this](const char*, const char*) -> int16_t {
    // The name is given in host spelling because mkfifo bypasses the DOS layer, which the batch
    // knows as C:PLAN.$$$.
    return mkfifo(at("plan.$$$").c_str(), 0600) == 0 ? 1 : 0;
  };
  context.settings.retainDate = true;
  // The status is left unchecked here; the test is about the message and about the run reaching
  // its total.
  run({"plan"});
  EXPECT_NE(output.find("Unable to set file date for C:PLAN.DWG: Invalid argument\n"),
            std::string::npos) << output;
  EXPECT_NE(output.find("\nTotal number of drawings processed: 1\n"), std::string::npos);
}

// When the backup cannot be made, the drawing keeps its name and content, and the finished copy
// stays under the temporary name so the work is not lost. The message shows the backup extension
// in the case of the setting, not upper-cased.
TEST_F(BatchTest, DrawingThatCannotTakeItsBackupNameKeepsItsName) {
  write("plan.dwg", "old");
  makeDir("plan.bk1");  // a folder in the way: neither deleted nor replaced
  EXPECT_EQ(run({"plan"}), driver::kExitIncomplete);
  EXPECT_EQ(read("plan.dwg"), "old");
  EXPECT_EQ(read("plan.$$$"), "NEW old");
  EXPECT_NE(output.find("\nUnable to make C:PLAN.bk1 the backup of C:PLAN.DWG: C:PLAN.DWG left "
                        "unchanged, the new drawing stays under C:PLAN.$$$.\n"),
            std::string::npos) << output;
  EXPECT_TRUE(std::filesystem::is_directory(at("plan.bk1")));
}

// An overlong name on the command line stops the run with an error, whereas one in a list file
// only costs its own entry.
TEST_F(BatchTest, OverLongNamesStayInsideTheirFields) {
  write("plan.dwg", "old");
  const std::string longArgument = std::string(500, 'A') + ".DWG";
  EXPECT_EQ(run({longArgument}), driver::kExitError);
  EXPECT_EQ(output, "\nThe name " + longArgument +
                        " is too long (at most 79 characters, 65 of them for the directory).\n");

  // The directory of 67 characters is cut to 65; with a name of 8 the drawing's name
  // reaches 80 characters, one more than its side names can hold.
  const std::string deep = std::string(66, 'd') + "/planplan.dwg";
  // The cut leaves 65 letters and drops the final slash, which is added again: 2 for "C:", 66 for
  // the directory, 8 for the name and 4 for ".DWG" make 80. Placing plan last shows that the run
  // continues past both bad entries.
  write("list.txt", deep + "\n" + std::string(10000, 'x') + "\nplan\n");
  calls.clear();
  EXPECT_EQ(run({"x", "@list.txt"}), driver::kExitIncomplete);
  // The deep name does not fit and is skipped, and so is the line of 10000
  // characters (one name, never a piece of it); plan is rewritten.
  EXPECT_NE(output.find("the name is too long for its backup and temporary names"),
            std::string::npos);
  // Every entry is accounted for: 3 listed are 2 skipped and 1 rewritten.
  EXPECT_EQ(context.totals.listed, 3);
  EXPECT_EQ(context.totals.skipped, 2);
  EXPECT_EQ(context.totals.rewritten, 1);
  EXPECT_EQ(read("plan.dwg"), "NEW old");
}
