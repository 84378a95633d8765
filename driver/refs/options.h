// The command line of talviren-refs: GNU-style long options (--name VALUE or
// --name=VALUE), -r, -h and -V, "--" before PATHs that begin with "-".
#pragma once

#include <string>
#include <vector>

#include "driver/refs/report_formats.h"

namespace refs {

enum class Mode { report, plan, apply, undo, help, version };

struct Options {
  Mode mode = Mode::report;
  Format format = Format::text;
  bool recursive = false;
  bool missingOnly = false;
  bool dryRun = false;
  std::string planFile;  // --plan or --apply
  std::string logFile;   // --undo's LOG
  std::string newLog;    // --log
  std::string run;       // --run
  std::vector<std::string> searchFolders;
  std::vector<std::string> paths;
};

// False, with `error` set, for a command line that is wrong.
bool parseOptions(const std::vector<std::string>& arguments, Options& options, std::string& error);

// The manual page printed by --help.
extern const char* const kUsageText;
constexpr const char* kRefsVersion = "1.0";

}  // namespace refs
