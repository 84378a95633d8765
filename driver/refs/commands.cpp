// Running a report or writing a plan.
#include "driver/refs/commands.h"

#include <cstdio>
#include <fstream>

#include "driver/program.h"
#include "driver/refs/exit_status.h"
#include "driver/refs/report.h"
#include "driver/refs/search_index.h"

namespace refs {
namespace {

int statusOf(const std::vector<DrawingReport>& reports) {
  bool missing = false;
  for (const DrawingReport& r : reports) {
    if (!r.readable) return kExitUnreadable;
    for (const NameRow& row : r.rows) missing = missing || row.status == Status::missing;
  }
  return missing ? kExitMissing : kExitOk;
}

int writePlan(const Options& options, std::vector<DrawingReport>& reports, const SearchIndex& index) {
  fillFromSearch(reports, index);
  std::ofstream out(options.planFile, std::ios::binary | std::ios::trunc);
  out << formatReport(reports, Format::csv, false);
  out.close();
  if (!out) {
    std::fprintf(stderr, "talviren-refs: cannot write the plan %s\n", options.planFile.c_str());
    return kExitCannotCreate;
  }
  std::size_t names = 0, missing = 0, filled = 0;
  for (const DrawingReport& r : reports)
    for (const NameRow& row : r.rows) {
      ++names;
      missing += row.status == Status::missing;
      filled += !row.newValue.empty();
    }
  std::printf("Wrote %s: %zu names of %zu drawings, %zu missing, %zu new values from --search.\n",
              options.planFile.c_str(), names, reports.size(), missing, filled);
  return statusOf(reports);
}

}  // namespace

int reportOrPlan(const Options& options) {
  std::vector<DrawingItem> drawings;
  std::string error;
  if (!collectDrawings(options.paths, options.recursive, drawings, error)) {
    std::fprintf(stderr, "talviren-refs: %s\n", error.c_str());
    return kExitNoInput;
  }
  SearchIndex index;
  for (const std::string& folder : options.searchFolders)
    if (!index.addFolder(folder)) {
      std::fprintf(stderr, "talviren-refs: --search %s: no such folder\n", folder.c_str());
      return kExitNoInput;
    }
  std::vector<DrawingReport> reports = gatherReports(drawings, driver::workerCount());
  for (const DrawingReport& r : reports)
    if (!r.readable)
      std::fprintf(stderr, "talviren-refs: %s: cannot be read: %s\n", r.item.shown.c_str(), r.error.c_str());
  if (options.mode == Mode::plan) return writePlan(options, reports, index);
  const std::string text = formatReport(reports, options.format, options.missingOnly);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return statusOf(reports);
}

}  // namespace refs
