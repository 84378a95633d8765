// Whole runs of the real program in a folder where others have put entries under
// the names a run writes: a symbolic link planted as the temporary, the backup or
// the drawing's own name is never written through (the file it names keeps its
// bytes); a leftover under the temporary name is removed and made afresh; the
// temporary file of a run still at work, and each drawing of two runs at once on
// one folder, is left to the run that is making it. In one process and on workers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "exe_runner.h"
#include "made_drawing_fixture.h"

namespace {

using Files = std::set<std::string>;

constexpr const char* kNoBackups = "[DWGFiles]\nCreateBackupDWG=False\n";
constexpr const char* kWorkerCounts[] = {"TALVIREN_WORKERS=1", "TALVIREN_WORKERS=4"};

class PlantedNamesTest : public MadeDrawingTest {
 protected:
  // plan.dwg among two more drawings (so a run on workers has a list to share),
  // and a folder "victim" with one file that a planted link may name.
  void layOut(bool backups) {
    clear();
    write("TALVIREN.INI", backups ? "" : kNoBackups);
    for (const char* name : {"a.dwg", "plan.dwg", "z.dwg"}) write(name, original);
    write("victim/target", "victim");
  }
  void link(const std::string& target, const std::string& name) {
    std::filesystem::create_symlink(at(target), at(name));
  }
  void expectVictimUntouched() {
    EXPECT_EQ(read("victim/target"), "victim");
    EXPECT_EQ(entries("victim"), Files{"target"});
  }
  void expectRewritten(const std::string& name) {
    EXPECT_TRUE(isFile(name)) << name << " is a plain file";
    EXPECT_TRUE(read(name) == rewritten) << name << " is rewritten";
  }
};

TEST_F(PlantedNamesTest, LinksAtTheTemporaryAndBackupNamesAreNeverFollowed) {
  const struct {
    const char* what;
    const char* name;    // where the link is planted
    const char* target;  // what it names ("victim/none" does not exist)
    bool backups;
  } rows[] = {
      {"temporary name, to a file", "plan.$$$", "victim/target", true},
      {"temporary name, to nothing", "plan.$$$", "victim/none", true},
      {"temporary name, to a file, no backups", "plan.$$$", "victim/target", false},
      {"backup name, to a file", "plan.bk1", "victim/target", true},
      {"backup name, to nothing", "plan.bk1", "victim/none", true},
  };
  for (const auto& row : rows) {
    for (const char* workers : kWorkerCounts) {
      SCOPED_TRACE(std::string(row.what) + ", " + workers);
      layOut(row.backups);
      link(row.target, row.name);
      const exe::Run r = exe::talviren(root_, {"*", "/X"}, "", workers);
      EXPECT_EQ(r.status, 0) << r.out;
      expectVictimUntouched();
      for (const char* name : {"a.dwg", "plan.dwg", "z.dwg"}) expectRewritten(name);
      EXPECT_FALSE(exists("plan.$$$"));
      if (row.backups) {
        EXPECT_TRUE(isFile("plan.bk1"));
        EXPECT_TRUE(read("plan.bk1") == original);
      } else {
        EXPECT_FALSE(exists("plan.bk1"));
      }
    }
  }
}

TEST_F(PlantedNamesTest, DrawingNameThatIsALinkIsLeftAlone) {
  for (bool backups : {true, false}) {
    for (const char* workers : kWorkerCounts) {
      SCOPED_TRACE(std::string(backups ? "with backups, " : "without backups, ") + workers);
      layOut(backups);
      std::filesystem::remove(at("plan.dwg"));
      write("victim/real.dwg", original);
      link("victim/real.dwg", "plan.dwg");
      expectSaid(exe::talviren(root_, {"*", "/X"}, "", workers), 2,
                 "\nSkipped C:PLAN.DWG: the name is a symbolic link (name the drawing it points "
                 "to instead).\n");
      EXPECT_TRUE(isLink("plan.dwg"));
      EXPECT_EQ(std::filesystem::read_symlink(at("plan.dwg")), at("victim/real.dwg"));
      EXPECT_TRUE(read("victim/real.dwg") == original);
      EXPECT_EQ(entries("victim"), (Files{"real.dwg", "target"}));
      EXPECT_FALSE(exists("plan.$$$"));
      EXPECT_FALSE(exists("plan.bk1"));
      expectRewritten("a.dwg");
      expectRewritten("z.dwg");
    }
  }
}

TEST_F(PlantedNamesTest, LeftoverUnderTheTemporaryNameIsMadeAfresh) {
  const struct {
    const char* what;
    void (*plant)(const std::string& hostPath);
  } rows[] = {
      {"an earlier run's copy",
       [](const std::string& path) {
         std::FILE* f = std::fopen(path.c_str(), "w");
         std::fputs("an earlier run's copy", f);
         std::fclose(f);
       }},
      {"a copy no one may read",
       [](const std::string& path) {
         std::FILE* f = std::fopen(path.c_str(), "w");
         std::fclose(f);
         chmod(path.c_str(), 0);
       }},
      {"a pipe", [](const std::string& path) { mkfifo(path.c_str(), 0600); }},
  };
  for (const auto& row : rows) {
    for (const char* workers : kWorkerCounts) {
      SCOPED_TRACE(std::string(row.what) + ", " + workers);
      layOut(true);
      row.plant(at("plan.$$$"));
      ASSERT_TRUE(exists("plan.$$$"));
      const exe::Run r = exe::talviren(root_, {"*", "/X"}, "", workers);
      EXPECT_EQ(r.status, 0) << r.out;
      for (const char* name : {"a.dwg", "plan.dwg", "z.dwg"}) expectRewritten(name);
      EXPECT_TRUE(read("plan.bk1") == original);
      EXPECT_FALSE(exists("plan.$$$"));
    }
  }
}

// A run marks its temporary file by a lock held while it works; here the test
// holds it, as a run that is still copying would.
TEST_F(PlantedNamesTest, TemporaryFileOfARunAtWorkIsLeftToIt) {
  for (const char* workers : kWorkerCounts) {
    SCOPED_TRACE(workers);
    layOut(true);
    write("plan.$$$", "another run's copy");
    const int held = open(at("plan.$$$").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    expectSaid(exe::talviren(root_, {"*", "/X"}, "", workers), 2,
               "\nC:PLAN.DWG left unchanged: its new copy C:PLAN.$$$ is being made by another "
               "run.\n");
    EXPECT_EQ(read("plan.$$$"), "another run's copy");
    EXPECT_TRUE(read("plan.dwg") == original);
    EXPECT_FALSE(exists("plan.bk1"));
    expectRewritten("a.dwg");
    expectRewritten("z.dwg");
    // Once that run is gone its file is a leftover like any other.
    close(held);
    const exe::Run again = exe::talviren(root_, {"plan", "/X"}, "", workers);
    EXPECT_EQ(again.status, 0) << again.out;
    expectRewritten("plan.dwg");
    EXPECT_FALSE(exists("plan.$$$"));
  }
}

// Two runs started together on the same drawings: each drawing is made by one
// of them at a time, so every drawing and backup ends complete (the original or
// a rewritten drawing), and a run that left a drawing alone (also every drawing
// of a folder the other run holds) says so in its status and its output. A temporary file is left only where a run says that
// the new drawing stays there (a run that comes to a drawing the other has just
// finished may not see the other's new backup yet in a folder that both change
// all the time: its step then fails safely).
TEST_F(PlantedNamesTest, TwoRunsAtOnceNeverShareATemporaryFile) {
  constexpr int kDrawings = 10;
  ASSERT_TRUE(generated::make(at("big.dwg"), 4, 2 << 20));
  const std::string big = read("big.dwg");
  makeDir("once");
  std::filesystem::rename(at("big.dwg"), at("once/big.dwg"));
  ASSERT_EQ(exe::talviren(at("once"), {"big", "/X"}).status, 0);
  const std::string bigOnce = read("once/big.dwg");
  ASSERT_EQ(exe::talviren(at("once"), {"big", "/X"}).status, 0);
  const std::string bigTwice = read("once/big.dwg");
  int leftToTheOther = 0;
  for (const char* workers : kWorkerCounts) {
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(std::string(workers) + ", round " + std::to_string(round));
      clear();
      for (int i = 0; i < kDrawings; ++i) write("d/d" + std::to_string(i) + ".dwg", big);
      makeDir("run0");
      makeDir("run1");
      const std::string drawings = dosRoot() + "\\D\\*";
      exe::Run runs[2];
      std::thread other([&] {
        runs[1] = exe::talviren(at("run1"), {drawings, "/X"}, "", workers);
      });
      runs[0] = exe::talviren(at("run0"), {drawings, "/X"}, "", workers);
      other.join();
      const std::string said = runs[0].out + runs[1].out;
      for (const exe::Run& r : runs) {
        EXPECT_TRUE(r.status == 0 || r.status == 2) << r.out;
        // A drawing left to the other run, alone or with its whole folder.
        const bool saidSo = r.out.find(" left unchanged") != std::string::npos ||
                            r.out.find(": another run is at work on the drawings of its folder") !=
                                std::string::npos;
        EXPECT_EQ(r.status == 2, saidSo) << r.out;
      }
      for (std::size_t pos = 0;
           (pos = said.find("being made by another run", pos)) != std::string::npos; ++pos)
        ++leftToTheOther;
      for (int i = 0; i < kDrawings; ++i) {
        const std::string stem = "d/d" + std::to_string(i);
        const std::string now = read(stem + ".dwg");
        EXPECT_TRUE(now == bigOnce || now == bigTwice) << stem << ".dwg is a complete rewrite";
        const std::string backup = read(stem + ".bk1");
        EXPECT_TRUE(backup == big || backup == bigOnce) << stem << ".bk1 is complete:\n" << said;
        if (exists(stem + ".$$$")) {
          const std::string temp = "C:" + dosRoot() + "\\D\\D" + std::to_string(i) + ".$$$";
          EXPECT_NE(said.find("the new drawing stays under " + temp + ".\n"), std::string::npos)
              << temp << " left without a word:\n"
              << said;
          EXPECT_TRUE(read(stem + ".$$$") == bigOnce || read(stem + ".$$$") == bigTwice);
        }
      }
    }
  }
  std::printf("drawings left by one run to the other: %d\n", leftToTheOther);
}

}  // namespace
