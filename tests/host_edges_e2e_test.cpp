// The real executable where it meets a Linux user's habits: drawings named by
// host spellings that are no DOS names, names longer than their fields, long
// answers, the "Processing" lines in a log and on a terminal, the host's reason
// for a file that cannot be opened or created, and a wrong TALVIREN_WORKERS.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "drawing_content.h"
#include "exe_runner.h"
#include "generated_drawing.h"
#include "host_situations.h"
#include "platform_fixture.h"

namespace {

class HostEdgesTest : public TempDirTest {
 protected:
  // A valid "AC1009" drawing (fonts with paths, xrefs) at a host name; its bytes.
  std::string drawing(const std::string& name, uint64_t seed = 1) {
    EXPECT_TRUE(generated::make(at(name), 4, 0, seed));
    return read(name);
  }
  exe::Run run(const std::vector<std::string>& args, const std::string& input = "",
               const std::string& prefix = "") {
    return exe::talviren(root_, args, input, prefix);
  }
  // Every host file of the folder with its bytes.
  std::map<std::string, std::string> snapshot() {
    std::map<std::string, std::string> files;
    for (const std::string& name : entries())
      if (std::filesystem::is_regular_file(at(name))) files[name] = read(name);
    return files;
  }
};

// The drawing named is the one rewritten, also when its host name is no DOS name
// and a shorter name that a cut would give exists too.
TEST_F(HostEdgesTest, HostSpellingNamesThatDrawing) {
  struct Row {
    std::vector<std::string> arguments;
    std::string list;  // content of list.txt, when used
    std::string shown;
  };
  const Row rows[] = {
      {{"planning-old.dwg", "/X"}, "", "Processing C:PLANNI~1.DWG\n"},
      {{"planning-old", "/X"}, "", "Processing C:PLANNI~1.DWG\n"},
      {{"PLANNING-OLD.DWG", "/X"}, "", "Processing C:PLANNI~1.DWG\n"},
      {{"x", "@list.txt", "/X"}, "planning-old.dwg\n", "Processing C:PLANNI~1.DWG\n"},
      {{"x", "@list.txt", "/X"}, "./planning-old.dwg\r\n", "Processing C:./PLANNI~1.DWG\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.arguments[0] + " " + row.list);
    for (const std::string& name : entries()) std::filesystem::remove(at(name));
    const std::string named = drawing("planning-old.dwg", 1);
    const std::string other = drawing("planning.dwg", 2);
    if (!row.list.empty()) write("list.txt", row.list);
    exe::Run r = run(row.arguments);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(row.shown), std::string::npos) << r.out;
    EXPECT_TRUE(read("planning.dwg") == other);
    EXPECT_FALSE(exists("planning.bk1"));
    EXPECT_TRUE(read("planning-old.bk1") == named);
    EXPECT_FALSE(read("planning-old.dwg") == named);
  }
}

// A name that would have to be cut to fit and names no file, and a path longer
// than its fields, are refused with one line; no file changes.
TEST_F(HostEdgesTest, NamesThatDoNotFitAreRefused) {
  drawing("planning.dwg");
  const std::string deep = std::string(60, 'd') + "/" + std::string(10, 'e');
  const std::string deepDos = std::string(60, 'd') + "\\" + std::string(10, 'e');
  const std::string cut = std::string(60, 'd') + "/" + std::string(4, 'e');  // 65 characters
  std::filesystem::create_directories(at(deep));
  std::filesystem::create_directories(at(cut));
  std::filesystem::copy_file(at("planning.dwg"), at(deep + "/a.dwg"));
  std::filesystem::copy_file(at("planning.dwg"), at(cut + "/a.dwg"));
  const std::string limit = " (8 characters, a dot and 3 more).\n";
  struct Row {
    std::vector<std::string> arguments;
    std::string list;
    int status;
    std::string line;
  };
  const Row rows[] = {
      {{"planning-new.dwg", "/X"}, "", 1,
       "\nNo file is named planning-new.dwg, and it is longer than a DOS name" + limit},
      {{"planning*", "/X"}, "", 1, "\nThe wildcard planning* is longer than a DOS name" + limit},
      // On the command line a "/" starts a switch: backslashes separate.
      {{deepDos + "\\a.dwg", "/X"}, "", 1,
       "\nThe name " + deepDos + "\\a.dwg is too long (at most 79 characters, 65 of them for the "
       "directory).\n"},
      {{"x", "@list.txt", "/X"}, "planning-new.dwg\n", 2,
       "\nSkipped planning-new.dwg: no file has this name, and it is longer than a DOS name" +
           limit},
      {{"x", "@list.txt", "/X"}, deep + "/a.dwg\n", 2,
       "\nSkipped " + deep + "/a.dwg: the name is too long for its backup and temporary names"},
      {{"x", "@list.txt", "/X"}, std::string(200, 'a') + "planning.dwg\n", 2,
       "the name is too long for its backup and temporary names"},
  };
  const auto before = snapshot();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.arguments[0] + " " + row.list);
    if (!row.list.empty()) write("list.txt", row.list);
    const auto listed = snapshot();
    exe::Run r = run(row.arguments);
    EXPECT_EQ(r.status, row.status) << r.out;
    EXPECT_NE(r.out.find(row.line), std::string::npos) << r.out;
    EXPECT_EQ(snapshot(), listed);
    EXPECT_EQ(entries(deep), (std::set<std::string>{"a.dwg"}));
    EXPECT_EQ(entries(cut), (std::set<std::string>{"a.dwg"}));
    std::filesystem::remove(at("list.txt"));
  }
  EXPECT_EQ(snapshot(), before);
}

// An answer longer than its text holds is refused with the limit, whatever the
// text; the drawing keeps its names and is rewritten.
TEST_F(HostEdgesTest, LongAnswersAreRefusedAlike) {
  drawing("plan.dwg");
  const content::Names before = content::read(at("plan.dwg"));
  ASSERT_TRUE(before.opened);
  std::string answers;
  for (int i = 0; i < 40; ++i) answers += std::string(100, 'N') + "\n";
  exe::Run r = run({"plan"}, answers);
  EXPECT_EQ(r.status, 0) << r.out;
  for (const char* line : {"\nMenu name too long (at most 59 characters): ",
                           "\nFont name too long (at most 63 characters): ",
                           "\nXREF too long (at most 79 characters): "})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
  const content::Names after = content::read(at("plan.dwg"));
  EXPECT_EQ(after.menu, before.menu);
  EXPECT_EQ(after.fonts, before.fonts);
  EXPECT_EQ(after.definitionXrefs, before.definitionXrefs);
  EXPECT_EQ(after.entityXrefs, before.entityXrefs);
}

// A log (standard output a file or pipe) gets one line per drawing, in list
// order, on one core and on several; no carriage return.
TEST_F(HostEdgesTest, ProcessingLinesInALog) {
  for (const char* name : {"a.dwg", "b.dwg", "c.dwg"}) drawing(name);
  for (const char* workers : {"1", "3"}) {
    SCOPED_TRACE(workers);
    exe::Run r = run({"*", "/X"}, "", std::string("TALVIREN_WORKERS=") + workers);
    EXPECT_EQ(r.status, 0) << r.out;
    const std::size_t a = r.out.find("Processing C:A.DWG\n");
    const std::size_t b = r.out.find("Processing C:B.DWG\n");
    const std::size_t c = r.out.find("Processing C:C.DWG\n");
    EXPECT_TRUE(a != std::string::npos && a < b && b < c && c != std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\r'), std::string::npos) << r.out;
    EXPECT_EQ(r.out.back(), '\n');
  }
}

// Output read from a pseudo-terminal until the program ends; its exit status.
int runOnTerminal(const std::string& dir, const std::vector<std::string>& args, std::string& seen) {
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) return -1;
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) _exit(127);
    std::vector<char*> argv{const_cast<char*>(TALVIREN_EXE)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(TALVIREN_EXE, argv.data());
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  char buffer[4096];
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 1000) < 0 || std::chrono::steady_clock::now() > deadline) break;
    if (p.revents == 0) continue;
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // the program has ended (EIO on Linux)
    seen.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(master);
  int raw = 0;
  ::waitpid(pid, &raw, 0);
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// On a terminal each drawing's line returns the cursor and overwrites the last.
TEST_F(HostEdgesTest, ProcessingLinesOnATerminal) {
  for (const char* name : {"a.dwg", "b.dwg"}) drawing(name);
  std::string seen;
  EXPECT_EQ(runOnTerminal(root_, {"*", "/X"}, seen), 0) << seen;
  const std::string padded = std::string("C:A.DWG") + std::string(53, ' ');
  EXPECT_NE(seen.find("\rProcessing " + padded + "\rProcessing C:B.DWG"), std::string::npos)
      << seen;
}

// The host's reason follows the message about a file that cannot be opened or
// created.
TEST_F(HostEdgesTest, FilesThatCannotBeOpenedSayWhy) {
  drawing("plan.dwg");
  makeDir("dir.dwg");
  write("list.txt", "missing.dwg\ndir.dwg\n");
  exe::Run r = run({"x", "@list.txt", "/X"});
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_NE(r.out.find("Error opening input file C:MISSING.DWG: No such file or directory\n"),
            std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Error opening input file C:DIR.DWG: Is a directory\n"), std::string::npos)
      << r.out;

  const std::string prefix = situation::asNobody();
  std::filesystem::permissions(root_, std::filesystem::perms(0755));
  if (!prefix.empty() && run({}, "", prefix).status == 0) {
    // Writable (a drawing nobody may not write is skipped as read-only before it
    // is opened), but not readable to nobody.
    std::filesystem::permissions(at("plan.dwg"), std::filesystem::perms(0202));
    exe::Run denied = run({"plan", "/X"}, "", prefix);
    EXPECT_NE(denied.out.find("Error opening input file C:PLAN.DWG: Permission denied\n"),
              std::string::npos) << denied.out;
  }

  // A folder on a read-only file system: the new drawing cannot be created.
  makeDir("ro");
  if (::mount("tmpfs", at("ro").c_str(), "tmpfs", 0, "size=1m") != 0)
    GTEST_SKIP() << situation::kNoTmpfs;
  std::filesystem::copy_file(at("plan.dwg"), at("ro/plan.dwg"));
  const std::string original = read("ro/plan.dwg");
  const bool readOnly =
      ::mount("tmpfs", at("ro").c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1m") == 0;
  exe::Run ro = run({"ro\\plan", "/X"});
  ::umount2(at("ro").c_str(), MNT_DETACH);
  ASSERT_TRUE(readOnly);
  EXPECT_EQ(ro.status, 2) << ro.out;
  EXPECT_NE(ro.out.find("Error opening output file C:RO\\PLAN.$$$: Read-only file system\n"),
            std::string::npos) << ro.out;
}

// TALVIREN_WORKERS that is no count from 1 to 64 gets one warning line; the run
// goes on with one worker per processor.
TEST_F(HostEdgesTest, WorkersValueThatIsNoCountIsWarnedOnce) {
  for (const char* name : {"a.dwg", "b.dwg"}) drawing(name);
  const std::string warning = "TALVIREN: ignoring TALVIREN_WORKERS=";
  for (const char* value : {"many", "0", "65", "' 4'", "''"}) {
    SCOPED_TRACE(value);
    exe::Run r = run({"*", "/X"}, "", std::string("TALVIREN_WORKERS=") + value);
    EXPECT_EQ(r.status, 0) << r.out;
    const std::size_t at = r.out.find(warning);
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(warning, at + 1), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("not a whole number from 1 to 64; one worker per processor\n"),
              std::string::npos) << r.out;
  }
  exe::Run fine = run({"*", "/X"}, "", "TALVIREN_WORKERS=2");
  EXPECT_EQ(fine.out.find(warning), std::string::npos) << fine.out;
}

}  // namespace
