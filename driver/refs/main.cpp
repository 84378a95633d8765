// Entry point of talviren-refs.
#include <cstdio>
#include <string>
#include <vector>

#include "driver/library_start.h"
#include "driver/refs/apply.h"
#include "driver/refs/commands.h"
#include "driver/refs/exit_status.h"
#include "driver/refs/options.h"
#include "driver/refs/undo.h"
#include "platform/dos.h"

// Parses the command line, answers --help and --version at once, and runs the other modes between
// startLibrary and stopLibrary. The mode picks applyPlan, undoChanges or reportOrPlan, and what
// that call returns becomes the exit status. A wrong command line ends with kExitUsage before the
// library is touched.
int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  refs::Options options;
  std::string error;
  if (!refs::parseOptions(arguments, options, error)) {
    std::fprintf(stderr, "talviren-refs: %s\nTry 'talviren-refs --help' for more information.\n", error.c_str());
    return refs::kExitUsage;
  }
  if (options.mode == refs::Mode::help) {
    std::fputs(refs::kUsageText, stdout);
    return refs::kExitOk;
  }
  if (options.mode == refs::Mode::version) {
    std::printf("talviren-refs %s\n", refs::kRefsVersion);
    return refs::kExitOk;
  }
  // stopLibrary is called after a failed start as well.
  if (!driver::startLibrary()) {
    std::fputs("talviren-refs: the drawing library cannot start\n", stderr);
    driver::stopLibrary();
    return refs::kExitSoftware;
  }
  int status = refs::kExitOk;
  // Help and version have returned above, so the default branch gets only report and plan.
  switch (options.mode) {
    case refs::Mode::apply:
      status = refs::applyPlan({options.planFile, options.newLog, options.dryRun,
                                platform::programPath(argc > 0 ? argv[0] : "")});
      break;
    case refs::Mode::undo:
      status = refs::undoChanges({options.logFile, options.run, options.newLog});
      break;
    default:
      status = refs::reportOrPlan(options);
      break;
  }
  std::fflush(stdout);
  driver::stopLibrary();
  return status;
}
