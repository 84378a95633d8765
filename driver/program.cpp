// The run order: settings, library start, banner, the batch, shutdown.
#include "driver/program.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "driver/arguments.h"
#include "driver/batch.h"
#include "driver/change_log.h"
#include "driver/copy_pass.h"
#include "driver/library_start.h"
#include "driver/program_exit.h"
#include "driver/usage.h"
#include "platform/dos.h"
#include "platform/workers.h"
#include "support/ini_file.h"

namespace driver {
namespace {

constexpr const char* kNotice = "Repairs menu, font and xref names in DWG drawings";

void printVersionLine() {
  std::printf("%s  Version %s   %s\n", kProgramName, kProgramVersion, kNotice);
}

void printBanner() {
  printVersionLine();
  std::fputs("Change default menu, font, & Xref paths in the specified ACAD drawing(s).\n\n",
             stdout);
}

// The copy step that notes each copy's changes in the change log.
CopyStep loggedCopyStep(CopyStep copy, ChangeLog& log, const DrawingNames& names) {
  return [copy = std::move(copy), &log, &names](const char* drawingPath, const char* tempPath) {
    const int16_t made = copy(drawingPath, tempPath);
    if (made == 1) log.noteCopy(names, namesChangedByLastCopy());
    return made;
  };
}

int runStarted(BatchContext& context, int argc, char** argv, const ProgramSteps& steps) {
  printBanner();
  if (argc < 2) {
    printUsage();
    return kExitDone;
  }
  context.copyDrawing = steps.makeCopyStep(context.settings, context.options);
  context.workers = steps.workers;
  std::optional<ChangeLog> changeLog;
  if (context.settings.changeLog[0] != '\0') {
    changeLog.emplace(context.settings.changeLog, "talviren");
    context.changeLog = &*changeLog;
    context.copyDrawing = loggedCopyStep(std::move(context.copyDrawing), *changeLog, context.names);
  }
  return runBatch(context, std::vector<std::string>(argv + 1, argv + argc));
}

// A count written in decimal digits only (no sign, no spaces), from 1 to
// kMostWorkersAsked; 0 for anything else.
long workersAsked(const char* text) {
  long n = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return 0;
    n = n * 10 + (*p - '0');
    if (n > kMostWorkersAsked) return 0;
  }
  return n;
}

}  // namespace

int workerCount() {
  const char* text = platform::getEnv(kWorkersVariable);
  if (text == nullptr) return platform::processorCount();
  if (const long n = workersAsked(text); n >= 1) return static_cast<int>(n);
  std::fprintf(stderr,
               "TALVIREN: ignoring %s=\"%s\": not a whole number from 1 to %ld; one worker per "
               "processor\n",
               kWorkersVariable, text, kMostWorkersAsked);
  return platform::processorCount();
}

ProgramSteps libraryProgramSteps() {
  return {startLibrary, stopLibrary, makeCopyStep, workerCount()};
}

int runProgram(int argc, char** argv, const ProgramSteps& steps) {
  // Answered before the settings file is read and the library starts, so the
  // answer is the same on every machine and says nothing else.
  switch (infoRequest(argc, argv)) {
    case InfoRequest::Usage:
      printUsage();
      return kExitDone;
    case InfoRequest::Version:
      printVersionLine();
      std::fflush(stdout);
      return kExitDone;
    case InfoRequest::None:
      break;
  }
  std::string programPath = platform::programPath(argc > 0 ? argv[0] : "");
  support::IniFile settingsFile(kSettingsFileName, programPath.c_str());
  BatchContext context;
  loadSettings(settingsFile, context.settings);
  int status = kExitIncomplete;
  try {
    // Settings that cannot be read are not the defaults: nothing is done with them.
    if (settingsFile.unreadable()) {
      std::printf("\nUnable to read the settings file %s: no drawing was changed.\n",
                  settingsFile.settingsPath().fullPath());
      status = kExitError;
    } else if (steps.startLibrary())
      status = runStarted(context, argc, argv, steps);
    else
      std::printf("Unable to initialize %s\n", kProgramName);
  } catch (const ProgramExit& stop) {
    status = stop.status;
  }
  std::fflush(stdout);
  steps.stopLibrary();
  return status;
}

}  // namespace driver
