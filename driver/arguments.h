// parseArgument: the switches, list-file references and separators of one
// command-line argument.
#pragma once

#include "driver/batch_options.h"

namespace driver {

// Interprets one argument (upper-cased in place) into `options`. Ends the
// program (ProgramExit, status 1) on "?" at its start, an unknown or bare switch,
// /D without a letter, @ without a name, and a list-file name or /P path too long
// for its 80-byte field (refused rather than cut: a cut name would open or write
// some other file).
void parseArgument(char* argument, BatchOptions& options);

// What a run is asked for before any DOS meaning applies: "--help" or
// "--version", spelled so and given as the only argument, ask for the usage text
// or the version line. Anywhere else, or in another spelling, such an argument
// keeps its DOS meaning (a drawing name).
enum class InfoRequest { None, Usage, Version };
InfoRequest infoRequest(int argc, const char* const* argv);

}  // namespace driver
