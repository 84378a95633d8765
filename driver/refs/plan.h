// A plan of changes read back from its CSV file (driver/refs/report_formats.h):
// the rows whose "new" column is filled, grouped by drawing. A bad row (a broken
// CSV line, an unknown drawing or kind, a record that is no number, a value the
// field cannot hold or too long for it, a second row for one name) is reported
// with its line number and reason, and its drawing is left unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "driver/copy_pass.h"

namespace refs {

struct PlannedChange {
  driver::NameKind kind;
  int32_t record;
  std::string stored;  // bytes, as the plan was made
  std::string wanted;  // bytes
  int line;
  bool met = false;  // the drawing holds this name
};

struct DrawingPlan {
  std::string shown;  // the plan's drawing column
  std::string dos;    // its DOS name as the batch names it (upper case, with extension)
  std::vector<PlannedChange> changes;
  bool refused = false;  // a bad row names it
};

struct Plan {
  std::vector<DrawingPlan> drawings;  // in the order of the plan
  int badRows = 0;
};

// One line per bad row on standard error: "FILE:LINE: reason". False, with
// `error` set, when the file cannot be read or lacks the needed columns.
bool readPlan(const std::string& file, Plan& plan, std::string& error);

// Matching a drawing's names with its plan: the change to make to the name
// (kind, record) now holding `current`, or nullptr. A name that differs from
// the one planned is a stale row, noted in `problems`.
const PlannedChange* plannedChange(DrawingPlan& plan, driver::NameKind kind, int32_t record,
                                   const std::string& current, std::vector<std::string>& problems);
// After every name was seen: a planned name the drawing does not hold.
void unmetChanges(const DrawingPlan& plan, std::vector<std::string>& problems);

// "font 3" / "menu": a name's place, for messages.
std::string placeOf(driver::NameKind kind, int32_t record);

}  // namespace refs
