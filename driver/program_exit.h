// Ending the program from inside the run (a command-line error, a failed write):
// the step throws ProgramExit and the program's entry point shuts the library
// down and returns the status. This keeps every such stop testable in-process.
#pragma once

namespace driver {

struct ProgramExit {
  int status;
};

[[noreturn]] inline void endProgram(int status) { throw ProgramExit{status}; }

// Exit statuses of a run.
constexpr int kExitDone = 0;          // every listed drawing was rewritten (or usage asked for)
constexpr int kExitError = 1;         // stopped on an error (command line, list file, write)
constexpr int kExitIncomplete = 2;    // normal end, but not every drawing was rewritten
// 3 is a failed assertion of the String class (support/string2.h).
// A run stopped by a signal (SIGINT, SIGTERM, SIGHUP) ends with 128 + the signal's
// number, as a shell reports a program that the signal ended: 130 for Ctrl-C.
constexpr int kExitStopSignalBase = 128;

}  // namespace driver
