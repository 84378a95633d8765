// The batch on worker processes: the same messages in the same order, the same
// totals and the same files as the batch one drawing after the other; a stop or
// a dying worker ends the run with every drawing complete; and only runs whose
// rules can ask nothing go to workers.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "batch_fixture.h"
#include "driver/arguments.h"
#include "driver/parallel_batch.h"
#include "driver/path_rules.h"

namespace {

using Folder = std::map<std::string, std::string>;  // host name -> content

class ParallelBatchTest : public BatchTest {
 protected:
  // The stand-in copy step of these tests: it notes the process it ran in, takes
  // a few milliseconds for some drawings (so workers finish out of order), says
  // a line, and refuses a drawing that holds "BAD".
  static int16_t noisyCopy(const char* drawingPath, const char* tempPath) {
    const std::string pidFile = "PIDS\\" + std::to_string(getpid());
    std::FILE* note = platform::openStream(pidFile.c_str(), "wb");
    if (note) std::fclose(note);
    const std::size_t length = std::strlen(drawingPath);
    std::this_thread::sleep_for(std::chrono::milliseconds(drawingPath[length - 5] % 4));
    std::FILE* in = platform::openStream(drawingPath, "rb");
    char first[4] = {};
    if (in && std::fread(first, 1, 3, in) == 3 && std::strcmp(first, "BAD") == 0) {
      std::fclose(in);
      std::printf("\nrefused %s\n", drawingPath);
      return 0;
    }
    if (in) std::fclose(in);
    std::printf("\ncopying %s to %s\n", drawingPath, tempPath);
    return copyThroughLayer(drawingPath, tempPath);
  }

  void SetUp() override {
    BatchTest::SetUp();
    copyStep = noisyCopy;
  }

  // The drawings of one run, laid out afresh, and the list that names them.
  void layOut(const std::string& list, int plain = 14) {
    for (const auto& name : entries()) std::filesystem::remove_all(at(name));
    makeDir("pids");
    for (int i = 0; i < plain; ++i) write("d" + std::to_string(10 + i) + ".dwg", "old " + std::to_string(i));
    // The layer kept the folder's listing of the run before; these files are new.
    platform::forgetListings();
    write("plan.dwg", "plan drawing");
    write("plan.old", "older plan");  // shares PLAN.$$$ with plan.dwg
    write("bad.dwg", "BAD drawing");
    write("list.txt", list);
  }

  Folder folder() const {
    Folder files;
    for (const auto& name : entries())
      if (name != "pids") files[name] = read(name);
    return files;
  }

  struct Outcome {
    int status;
    std::string output;
    driver::BatchTotals totals;
    Folder files;
    std::size_t processes;
  };

  Outcome runWith(int workers, const std::vector<std::string>& arguments, const std::string& list,
                  int plain = 14) {
    layOut(list, plain);
    context.workers = workers;
    context.totals = {};
    const int status = run(arguments);
    return Outcome{status, output, context.totals, folder(), entries("pids").size()};
  }
};

TEST_F(ParallelBatchTest, SameMessagesTotalsAndFilesAsOneDrawingAfterTheOther) {
  // Plain drawings, two that share a temporary name, a drawing named again in
  // another spelling, one the copy refuses, a name that does not exist, a blank
  // line and the list's own file. With 60 plain drawings on two workers each
  // worker is handed several drawings at once and puts them in place together.
  struct Layout {
    int plain;
    int workers;
  };
  for (const Layout layout : {Layout{14, 4}, Layout{60, 2}}) {
    std::string list;
    for (int i = 0; i < layout.plain; ++i) list += "d" + std::to_string(10 + i) + ".dwg\n";
    // The long list names some of them in its middle too, among the chunks.
    if (layout.plain > 14) list.insert(list.find('\n', list.size() / 2) + 1, "plan.dwg\nbad.dwg\nD12\n");
    list += "plan.dwg\nplan.old\nbad.dwg\nD12\nnothere.dwg\n\nd13.dwg\nlist.txt\n";
    for (bool backups : {true, false}) {
      SCOPED_TRACE(std::to_string(layout.plain) + (backups ? " with backups" : " without backups"));
      context.settings.createBackup = backups;
      const std::vector<std::string> arguments = {"x", "@list.txt", "/X"};
      const Outcome alone = runWith(1, arguments, list, layout.plain);
      const Outcome side = runWith(layout.workers, arguments, list, layout.plain);
      EXPECT_EQ(alone.processes, 1u);
      // Every worker is idle at the start, so the first chunks (each at most an
      // even share of the entries left) go to each of them in turn.
      EXPECT_EQ(side.processes, static_cast<std::size_t>(layout.workers))
          << "the drawings were copied by every worker";
      EXPECT_EQ(side.status, alone.status);
      EXPECT_EQ(side.output, alone.output);
      EXPECT_EQ(side.totals.listed, alone.totals.listed);
      EXPECT_EQ(side.totals.rewritten, alone.totals.rewritten);
      EXPECT_EQ(side.totals.skipped, alone.totals.skipped);
      EXPECT_EQ(side.files, alone.files);
      // What one drawing after the other gives, in brief.
      EXPECT_EQ(alone.files.at("plan.dwg"), "NEW plan drawing");
      // With backups PLAN.OLD would replace PLAN.BK1, the original of PLAN.DWG.
      EXPECT_EQ(alone.files.at("plan.old"), backups ? "older plan" : "NEW older plan");
      if (backups) {
        EXPECT_EQ(alone.files.at("plan.bk1"), "plan drawing");
      }
      EXPECT_EQ(alone.files.at("bad.dwg"), "BAD drawing");
      EXPECT_NE(alone.output.find("already rewritten in this run"), std::string::npos);
      EXPECT_EQ(alone.status, driver::kExitIncomplete);
      for (int i = 0; i < layout.plain; ++i)
        EXPECT_EQ(alone.files.at("d" + std::to_string(10 + i) + ".dwg"), "NEW old " + std::to_string(i));
    }
  }
}

TEST_F(ParallelBatchTest, AStopEndsTheRunOnceTheDrawingsInHandAreDone) {
  struct Row {
    const char* name;
    bool dies;  // the worker dies instead of stopping the run
    int status;
  };
  const Row rows[] = {{"stop", false, driver::kExitError}, {"die", true, 3}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const bool dies = row.dies;
    copyStep = [dies](const char* drawingPath, const char* tempPath) -> int16_t {
      if (std::strcmp(drawingPath, "C:D14.DWG") != 0) return noisyCopy(drawingPath, tempPath);
      copyThroughLayer(drawingPath, tempPath);
      if (dies) _exit(3);
      std::fputs("Write error detected -- device full?\n", stdout);
      driver::endProgram(driver::kExitError);
    };
    const Outcome side = runWith(3, {"*.dwg", "/X"}, "");
    EXPECT_EQ(side.status, row.status);
    std::size_t at = 0;
    for (const char* drawing : {"C:BAD.DWG", "C:D10.DWG", "C:D11.DWG", "C:D12.DWG", "C:D13.DWG",
                                "C:D14.DWG"}) {
      at = side.output.find(processingLine(drawing), at);
      EXPECT_NE(at, std::string::npos) << drawing << " shown in order";
    }
    const std::string why = dies ? "The work on C:D14.DWG ended abnormally (status 3)"
                                 : "Write error detected -- device full?";
    EXPECT_NE(side.output.find(why, at), std::string::npos) << side.output;
    EXPECT_EQ(side.output.find("Total number"), std::string::npos);
    for (int i = 0; i < 14; ++i) {
      const std::string name = "d" + std::to_string(10 + i) + ".dwg";
      const std::string old = "old " + std::to_string(i);
      const std::string& now = side.files.at(name);
      if (i < 4) {
        EXPECT_EQ(now, "NEW " + old) << name;
      } else if (i == 4) {
        EXPECT_EQ(now, old) << "the drawing that stopped the run is as it was";
      } else {
        EXPECT_TRUE(now == old || now == "NEW " + old) << name;
        // A drawing the workers had in hand and finished is shown.
        if (now != old) {
          EXPECT_NE(side.output.find(processingLine("C:D" + std::to_string(10 + i) + ".DWG")),
                    std::string::npos);
        }
      }
    }
  }
}

// A run goes to workers only when no drawing can make a rule ask: for every mix
// of switches and examine settings, a run counted as asking nothing asks nothing
// for the names most likely to make a rule ask, and a run counted as asking asks
// for one of them.
TEST_F(ParallelBatchTest, OnlyRunsThatCanAskNothingGoToWorkers) {
  const std::vector<std::vector<const char*>> switchSets = {
      {},      {"/I"},  {"/B"},     {"/R"},          {"/A"},          {"/X"},       {"/DC:"},
      {"/X", "/DC:"},   {"/R", "/DC:"}, {"/A", "/DD:"}, {"/B", "/X"},  {"/X", "/B"}, {"/I", "/X"}};
  const int stdinCopy = dup(0);
  const int nothing = open("/dev/null", O_RDONLY);
  ASSERT_GE(nothing, 0);
  dup2(nothing, 0);  // every question is answered by the end of the input
  close(nothing);
  for (const auto& switches : switchSets) {
    for (int examine = 0; examine < 8; ++examine) {
      driver::BatchContext run;
      run.settings.examineMenu = examine & 1;
      run.settings.examineFonts = examine & 2;
      run.settings.examineXrefs = examine & 4;
      std::string shown = "switches";
      for (const char* s : switches) {
        std::string text = s;
        driver::parseArgument(text.data(), run.options);
        shown += std::string(" ") + s;
      }
      SCOPED_TRACE(shown + ", examine " + std::to_string(examine));
      const driver::RuleOptions rules{run.settings, run.options};
      testing::internal::CaptureStdout();
      char menu[driver::kMenuNameRoom] = "C:\\ACAD\\ACAD";
      driver::rewriteMenuName(rules, menu);
      for (const char* font : {"C:\\FONTS\\ROMANS.SHX", "\\FONTS\\ROMANS.SHX", "NOSUCH.SHX"}) {
        char name[driver::kFontNameRoom] = {};
        std::strcpy(name, font);
        if (run.settings.examineFonts) driver::rewriteFontName(rules, name);
      }
      for (const char* xref : {"C:\\PROJ\\BASE", "BASE"}) {
        char path[driver::kXrefPathRoom] = {};
        std::strcpy(path, xref);
        if (run.settings.examineXrefs) driver::rewriteXrefPath(rules, path);
      }
      const bool asked = !testing::internal::GetCapturedStdout().empty();
      EXPECT_EQ(driver::rulesMayAsk(rules), asked);
      support::NameList two;
      two.add("A.DWG");
      two.add("B.DWG");
      run.workers = 4;
      EXPECT_EQ(driver::runsOnWorkers(run, two), !asked);
      run.workers = 1;
      EXPECT_FALSE(driver::runsOnWorkers(run, two));
    }
  }
  dup2(stdinCopy, 0);
  close(stdinCopy);
}

}  // namespace
