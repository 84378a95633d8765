// The run order in-process with stand-in library steps: settings, library start
// (and the path of a failed start), banner, usage, the batch, the shutdown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch_fixture.h"
#include "driver/program.h"
#include "platform/workers.h"
#include "usage_text.h"

namespace {

// Runs driver::runProgram in-process with steps that touch no real library: start and stop count
// their calls, start returns whatever startResult holds, and the third step keeps the settings it
// was given and hands back copyThroughLayer to do the copying. Each test prepares files or
// startResult, calls runProgram, then checks the status, the captured output and the counters.
class ProgramTest : public BatchTest {
 protected:
  int runProgram(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "talviren");
    std::vector<char*> argv;
    // The pointers lead into the strings of the by-value vector, so the program name must be
    // inserted first: a later insertion could move the strings and leave argv dangling.
    for (auto& a : arguments) argv.push_back(a.data());
    driver::ProgramSteps steps{
        [this] {
          ++starts;
          return startResult;
        },
        [this] { ++stops; },
        [this](const driver::Settings& s, const driver::BatchOptions&) -> driver::CopyStep {
          settingsSeen = s;
          return copyThroughLayer;
        }};
    testing::internal::CaptureStdout();
    int status = driver::runProgram(static_cast<int>(argv.size()), argv.data(), steps);
    output = testing::internal::GetCapturedStdout();
    return status;
  }
  int16_t startResult = 1;
  int starts = 0, stops = 0;
  driver::Settings settingsSeen;
};

TEST_F(ProgramTest, NoArgumentPrintsBannerAndUsageAndEndsWith0) {
  EXPECT_EQ(runProgram({}), 0);
  EXPECT_EQ(output, expectedBanner() + expectedUsage());
  EXPECT_EQ(stops, 1);
}

TEST_F(ProgramTest, FailedStartPrintsItsLineOnlyAndStillShutsDown) {
  startResult = 0;
  write("plan.dwg", "old");
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, std::vector<std::string>{"plan"}}) {
    // The counter lives as long as the fixture, so without this reset the second pass would see 2.
    stops = 0;
    EXPECT_EQ(runProgram(arguments), 2);
    EXPECT_EQ(output, "Unable to initialize TALVIREN\n");
    EXPECT_EQ(stops, 1);
  }
  // The "plan" pass named this drawing, so its old content shows that a failed start ends the run
  // before the batch.
  EXPECT_EQ(read("plan.dwg"), "old");
}

TEST_F(ProgramTest, StopsShutDownTheLibraryAndGiveTheirStatus) {
  makeDir("dir.lst");
  for (const CommandLineStop& row : commandLineStops()) {
    SCOPED_TRACE(row.arguments.back());
    stops = 0;
    EXPECT_EQ(runProgram(row.arguments), 1);
    EXPECT_EQ(output, expectedBanner() + row.afterBanner);
    EXPECT_EQ(stops, 1);
  }
}

TEST_F(ProgramTest, SettingsFromTheCurrentDirectoryReachTheBatch) {
  write("TALVIREN.INI", "[DWGFiles]\nBackupExtension=.OLD\nCreateBackupDWG=True\n");
  write("plan.dwg", "old");
  EXPECT_EQ(runProgram({"plan"}), 0);
  EXPECT_STREQ(settingsSeen.backupExtension, ".OLD");
  EXPECT_EQ(read("plan.old"), "old");
  // The copy step puts "NEW " before the old content, while the backup takes the extension .OLD
  // from the settings file.
  EXPECT_EQ(read("plan.dwg"), "NEW old");
  EXPECT_EQ(output, expectedBanner() + processingLine("C:PLAN.DWG") +
                        "\nTotal number of drawings processed: 1\n");
}

// TALVIREN_WORKERS sets the number of worker processes when it is a whole number
// from 1 to 64; anything else leaves one per processor.
TEST(WorkerCountTest, FromTheEnvironmentOrOnePerProcessor) {
  const int processors = platform::processorCount();
  struct Row {
    const char* value;
    int workers;
  };
  // Leading zeros are accepted ("08" gives 8), but a sign, a space or trailing letters are not,
  // and a number too large for an integer falls back to the processor count.
  const Row rows[] = {{nullptr, processors}, {"1", 1},           {"8", 8},
                      {"64", 64},            {"65", processors}, {"0", processors},
                      {"-2", processors},    {"3x", processors}, {"", processors},
                      {"many", processors}, {" 4", processors}, {"+4", processors},
                      {"08", 8}, {"99999999999999999999", processors}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value ? row.value : "(unset)");
    ScopedEnv env(driver::kWorkersVariable, row.value);
    EXPECT_EQ(driver::workerCount(), row.workers);
    // The steps must be built while env is in scope, since their worker count follows the
    // variable's current value.
    EXPECT_EQ(driver::libraryProgramSteps().workers, row.workers);
  }
}

}  // namespace
