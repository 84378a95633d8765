// --apply: the changes of a plan made through talviren's batch and copy pass
// (backups and their settings from TALVIREN.INI, file dates, damaged drawings
// refused, the safe replacement, worker processes on every core), every change
// logged; --dry-run shows them and writes nothing.
#pragma once

#include <string>

namespace refs {

struct ApplyRequest {
  std::string planFile;
  std::string logFile;  // host path; "" for the plan's name with .log
  bool dryRun = false;
  std::string programPath;  // DOS name of the program, for the settings file beside it
};

// Exit status: 0 every planned change made, 1 some row was bad or stale (its
// drawing left unchanged), 2 some drawing could not be read or put in place,
// 65/66 for a plan that is none or cannot be read, 74 a failed write.
int applyPlan(const ApplyRequest& request);

// The log beside a plan: its name with the extension .log.
std::string logBesidePlan(const std::string& planFile);

}  // namespace refs
