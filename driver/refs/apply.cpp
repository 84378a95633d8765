// Applying a plan: a rule set that changes exactly the planned names, handed to
// the batch as its copy step.
#include "driver/refs/apply.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "driver/batch.h"
#include "driver/change_log.h"
#include "driver/copy_pass.h"
#include "driver/program.h"
#include "driver/program_exit.h"
#include "driver/refs/drawing_refs.h"
#include "driver/refs/exit_status.h"
#include "driver/refs/plan.h"
#include "platform/dos.h"
#include "support/code_page.h"
#include "support/ini_file.h"
#include "support/text_compare.h"

namespace refs {
namespace {

using driver::NameKind;

// The names a plan changes in one drawing, and nothing else.
class PlanRules final : public driver::NameRules {
 public:
  explicit PlanRules(DrawingPlan& plan) : plan_(plan) {}
  void menu(char* menuName) override { apply(NameKind::menu, 0, menuName); }
  void font(int32_t style, char* fontName) override { apply(NameKind::font, style, fontName); }
  void bigFont(int32_t style, char* bigFontName) override { apply(NameKind::bigFont, style, bigFontName); }
  void xref(int32_t block, char* xrefPath) override { apply(NameKind::xref, block, xrefPath); }
  std::vector<std::string>& problems() { return problems_; }

 private:
  void apply(NameKind kind, int32_t record, char* name) {
    const PlannedChange* change = plannedChange(plan_, kind, record, name, problems_);
    if (!change) return;
    const std::size_t room = driver::nameField(kind).room;
    std::memset(name, 0, room);
    std::memcpy(name, change->wanted.data(), change->wanted.size());
  }
  DrawingPlan& plan_;
  std::vector<std::string> problems_;
};

void reportProblems(const DrawingPlan& plan, const std::vector<std::string>& problems) {
  for (const std::string& p : problems) std::fprintf(stderr, "%s: %s\n", plan.shown.c_str(), p.c_str());
  std::fprintf(stderr, "%s: left unchanged\n", plan.shown.c_str());
}

std::string upper(const char* text) {
  std::string key = text;
  support::upperCaseInPlace(key.data());
  return key;
}

class PlanRun {
 public:
  explicit PlanRun(Plan& plan) : plan_(plan) {
    for (DrawingPlan& d : plan_.drawings) byName_.emplace(upper(d.dos.c_str()), &d);
  }

  // The copy step: the drawing copied with its planned names, or left alone.
  int16_t copy(const char* drawingPath, const char* tempPath, driver::ChangeLog& log,
               const driver::DrawingNames& names) {
    DrawingPlan* plan = planOf(drawingPath);
    if (!plan || plan->refused) return 0;
    for (PlannedChange& c : plan->changes) c.met = false;
    PlanRules rules(*plan);
    if (driver::copyDrawing(rules, drawingPath, tempPath) != 1) return 0;
    unmetChanges(*plan, rules.problems());
    if (!rules.problems().empty()) {
      platform::deleteFile(tempPath);
      reportProblems(*plan, rules.problems());
      return 0;
    }
    log.noteCopy(names, driver::namesChangedByLastCopy());
    return 1;
  }

  // Reads each planned drawing and matches its names with the plan: a drawing
  // with a stale or unknown row is refused (said on standard error), one that
  // cannot be read is counted. With `show`, each change is shown.
  void check(bool show) {
    for (DrawingPlan& plan : plan_.drawings) {
      if (plan.refused || plan.changes.empty()) continue;
      const DrawingRefs refs = readDrawingRefs(plan.dos.c_str());
      if (!refs.readable) {
        std::fprintf(stderr, "%s: cannot be read: %s\n", plan.shown.c_str(), refs.error.c_str());
        plan.refused = true;
        ++unreadable_;
        continue;
      }
      std::vector<std::string> problems, lines;
      for (PlannedChange& c : plan.changes) c.met = false;
      for (const StoredName& name : refs.names)
        if (const PlannedChange* c = plannedChange(plan, name.kind, name.record, name.value, problems))
          lines.push_back(plan.shown + ": " + placeOf(name.kind, name.record) + ": " +
                          support::codePageToUtf8(name.value) + " -> " + support::codePageToUtf8(c->wanted));
      unmetChanges(plan, problems);
      if (!problems.empty()) {
        reportProblems(plan, problems);
        plan.refused = true;
        ++stale_;
        continue;
      }
      if (show)
        for (const std::string& line : lines) std::printf("would change %s\n", line.c_str());
    }
  }
  int unreadable() const { return unreadable_; }
  int stale() const { return stale_; }

  std::vector<std::string> drawingNames() const {
    std::vector<std::string> names;
    for (const DrawingPlan& d : plan_.drawings)
      if (!d.refused && !d.changes.empty()) names.push_back(d.dos);
    return names;
  }

 private:
  DrawingPlan* planOf(const char* drawingPath) {
    const auto found = byName_.find(upper(drawingPath));
    return found == byName_.end() ? nullptr : found->second;
  }
  Plan& plan_;
  std::map<std::string, DrawingPlan*> byName_;
  int unreadable_ = 0;
  int stale_ = 0;
};

}  // namespace

std::string logBesidePlan(const std::string& planFile) {
  const std::size_t slash = planFile.rfind('/');
  const std::size_t dot = planFile.rfind('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  return (hasExtension ? planFile.substr(0, dot) : planFile) + ".log";
}

int applyPlan(const ApplyRequest& request) {
  Plan plan;
  std::string error;
  if (!readPlan(request.planFile, plan, error)) {
    std::fprintf(stderr, "talviren-refs: %s\n", error.c_str());
    return error.rfind("cannot read", 0) == 0 ? kExitNoInput : kExitDataError;
  }
  PlanRun run(plan);
  run.check(request.dryRun);
  const bool rowsBad = plan.badRows > 0 || run.stale() > 0;
  if (request.dryRun) return run.unreadable() > 0 ? kExitUnreadable : rowsBad ? kExitMissing : kExitOk;
  driver::BatchContext context;
  support::IniFile settingsFile(driver::kSettingsFileName, request.programPath.c_str());
  driver::loadSettings(settingsFile, context.settings);
  const std::string logHost = request.logFile.empty() ? logBesidePlan(request.planFile) : request.logFile;
  driver::ChangeLog log(platform::dosNameOfHostPath(logHost), "apply", true);
  context.changeLog = &log;
  context.copyAsksNothing = true;
  context.showProgress = false;
  context.workers = driver::workerCount();
  context.copyDrawing = [&run, &log, &context](const char* drawingPath, const char* tempPath) {
    return run.copy(drawingPath, tempPath, log, context.names);
  };
  support::NameList list;
  for (const std::string& name : run.drawingNames()) list.add(name.c_str());
  context.totals = driver::BatchTotals{list.count(), 0, 0};
  try {
    driver::processDrawingList(context, list);
  } catch (const driver::ProgramExit&) {
    std::fflush(stdout);
    return kExitWriteError;
  }
  std::fflush(stdout);
  if (run.unreadable() > 0 || context.totals.rewritten != list.count()) return kExitUnreadable;
  return rowsBad ? kExitMissing : kExitOk;
}

}  // namespace refs
