// Entry point of TALVIREN.
#include "driver/program.h"
#include "platform/stop_signals.h"

int main(int argc, char** argv) {
  // Stop signals are caught before any step of the run.
  platform::catchStopSignals();
  return driver::runProgram(argc, argv, driver::libraryProgramSteps());
}
