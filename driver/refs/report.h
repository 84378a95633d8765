// The references report of a set of drawings: each stored name with where it is
// on this host. The drawings are read on worker processes, one per processor
// (TALVIREN_WORKERS sets another number, as for talviren), and the reports come
// back in the order of the set.
#pragma once

#include <string>
#include <vector>

#include "driver/refs/drawing_refs.h"
#include "driver/refs/drawing_set.h"

namespace refs {

enum class Status { none, found, missing };  // none: the menu, which is not looked up

struct NameRow {
  StoredName name;
  Status status = Status::none;
  std::string where;  // host path when found
  std::string newValue;  // a plan's new value (stored bytes), "" for no change
  std::string note;
};

struct DrawingReport {
  DrawingItem item;
  bool readable = false;
  std::string error;
  std::string version;
  std::vector<NameRow> rows;
};

// The library must be started. `workers`: at most this many worker processes
// (1: every drawing in this process).
std::vector<DrawingReport> gatherReports(const std::vector<DrawingItem>& drawings, int workers);

const char* statusWord(Status status);

}  // namespace refs
