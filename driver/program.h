// The run of the program, from the settings file to the shutdown of the library.
#pragma once

#include <cstdint>
#include <functional>

#include "driver/copy_step.h"

namespace driver {

// The steps a run takes from outside the batch; tests replace them to run the
// whole program in-process without the drawing library.
struct ProgramSteps {
  std::function<int16_t()> startLibrary;
  std::function<void()> stopLibrary;
  std::function<CopyStep(const Settings&, const BatchOptions&)> makeCopyStep;
  // Worker processes of the batch (see BatchContext::workers).
  int workers = 1;
};
// The steps of the real program: the drawing library and its copy pass, on
// workerCount() worker processes.
ProgramSteps libraryProgramSteps();

// How many worker processes a run that asks nothing may use: the value of
// TALVIREN_WORKERS when it is a whole number from 1 to kMostWorkersAsked (1: one
// drawing after the other in the program itself), else one per processor; a
// value that is set but no such number (digits only) gets one warning line on
// standard error.
constexpr const char* kWorkersVariable = "TALVIREN_WORKERS";
constexpr long kMostWorkersAsked = 64;
int workerCount();

constexpr const char* kProgramName = "TALVIREN";
constexpr const char* kProgramVersion = "1.71";
constexpr const char* kSettingsFileName = "TALVIREN.INI";

// Runs the program on its argument vector and returns the exit status.
int runProgram(int argc, char** argv, const ProgramSteps& steps);

}  // namespace driver
