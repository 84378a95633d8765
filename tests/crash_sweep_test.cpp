// A power cut at every point of a run: the program on the recording host
// (tests/hosts/recording_host.h) writes the operation log of a run of a batch of
// a drawing of each version, under /X, /A and /D, with backups on and off, with
// old backups in the way, and on a host that refuses second names (hard links).
// From the log and the folder before the run, every state that a power cut after
// any operation could leave is built under the strict and the ordered model
// (tests/hosts/crash_model.h) and checked: every drawing's name is there and holds
// its original or its complete rewritten copy; a rewritten drawing's backup is
// the original; a backup present is complete. A share of the states is then put
// in a folder, and a later run on it must end with 0, leave every drawing
// rewritten (once or twice), its backup right, and nothing temporary.
// The drawings of a run are put in place in groups (one sync of the file system
// for the group, or, where it cannot be synced whole, their syncs side by side;
// with backups one folder sync for the group's backup names): the batch of five
// is one group in one process, and a batch of twenty-four on two worker processes
// makes several groups in each of them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "hosts/crash_model.h"
#include "hosts/hosted_run.h"
#include "sweep_fixture.h"

namespace {

namespace fs = std::filesystem;

using sweep::backupOf;
using sweep::drawingOf;
using sweep::kDrawings;
using sweep::kOldBackup;
// The batch on worker processes: enough drawings that each worker is handed
// several at once, and puts them in place as one group.
constexpr int kGroupedDrawings = sweep::kMostDrawings;
// Later runs per configuration, spread over its distinct states (each takes a
// run of the program; the sanitizer builds' program is many times slower).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::size_t kLaterRuns = 6;
#else
constexpr std::size_t kLaterRuns = 100;
#endif
constexpr int kParallel = 6;

struct Config {
  const char* name;
  std::vector<std::string> arguments;
  bool backups;
  bool oldBackups;
  bool noLinks;
  int drawings = kDrawings;
  const char* workers = "1";  // TALVIREN_WORKERS of the recorded run
  bool syncApart = false;     // each new copy synced alone, not by one sync of the file system
};

std::vector<Config> configs() {
  std::vector<Config> all;
  for (const auto& [name, arguments] : sweep::switches())
    for (int backups = 0; backups < 3; ++backups)
      all.push_back(Config{name, arguments, backups > 0, backups == 2, false});
  for (bool old : {false, true}) all.push_back(Config{"X", {"*", "/X"}, true, old, true});
  for (bool backups : {false, true})
    all.push_back(Config{"X", {"*", "/X"}, backups, false, false, kGroupedDrawings, "2"});
  // Where the file system cannot be synced whole, each new copy is synced alone.
  for (bool backups : {false, true}) {
    all.push_back(Config{"X", {"*", "/X"}, backups, false, false, kDrawings, "1", true});
    all.push_back(Config{"X", {"*", "/X"}, backups, false, false, kGroupedDrawings, "2", true});
  }
  return all;
}

std::string describe(const Config& c) {
  return std::string("/") + c.name + (c.backups ? " backups" : " no backups") +
         (c.oldBackups ? " old backups in the way" : "") + (c.noLinks ? " no second names" : "") +
         " " + std::to_string(c.drawings) + " drawings on " + c.workers + " worker(s)" +
         (c.syncApart ? ", each synced alone" : "");
}

std::string settingsOf(const Config& c) { return sweep::settingsOf(c.name, c.backups); }

std::size_t hashOf(const crash::State& state) {
  std::size_t h = 0;
  for (const auto& [name, bytes] : state) {
    h = h * 1000003u ^ std::hash<std::string>()(name);
    h = h * 1000003u ^ std::hash<std::string_view>()(bytes);
  }
  return h;
}

class CrashSweepTest : public sweep::SweepTest {
 protected:
  std::map<std::string, std::string> initialFiles(const Config& c) const {
    return SweepTest::initialFiles(c.name, c.backups, c.oldBackups, c.drawings);
  }

  hosted::Plan planOf(const std::string& dir, const Config& c) const {
    hosted::Plan p{at(dir), c.arguments, {{"TALVIREN_WORKERS", "1"}}};
    if (c.noLinks) p.environment.push_back({"TALVIREN_TEST_NO_LINK", "1"});
    if (c.syncApart) p.environment.push_back({"TALVIREN_TEST_SYNC_APART", "1"});
    return p;
  }

  // The operation log of one run of the configuration on the recording host.
  std::vector<crash::Op> recordRun(const Config& c) {
    fill("rec", initialFiles(c));
    hosted::Plan p = planOf("rec", c);
    p.environment[0].second = c.workers;
    p.environment.push_back({"TALVIREN_TEST_LOG", at("rec.log")});
    const std::vector<hosted::Result> r = hosted::runAll(TALVIREN_HOSTED_EXE, {p}, 1);
    EXPECT_EQ(r[0].status, 0) << r[0].out;
    std::vector<crash::Op> ops;
    EXPECT_TRUE(crash::readLog(at("rec.log"), ops));
    fs::remove(at("rec.log"));
    return ops;
  }

  // What is wrong with a state ("" when nothing).
  std::string checkState(const Config& c, const crash::State& s) const {
    std::string wrong;
    for (int i = 0; i < c.drawings; ++i) {
      const std::size_t k = static_cast<std::size_t>(i);
      auto d = s.find(drawingOf(i));
      auto b = s.find(backupOf(i));
      const bool old = c.oldBackups && b != s.end() && b->second == kOldBackup;
      if (d == s.end()) {
        wrong += drawingOf(i) + " is missing; ";
      } else if (d->second == rewritten_[k]) {
        if (c.backups && (b == s.end() || b->second != original_[k]))
          wrong += drawingOf(i) + " is rewritten but its backup is not the original; ";
      } else if (d->second != original_[k]) {
        wrong += drawingOf(i) + " is neither original nor rewritten (" +
                 std::to_string(d->second.size()) + " bytes); ";
      }
      if (b != s.end() && !old && (!c.backups || b->second != original_[k]))
        wrong += backupOf(i) + " is not a complete backup (" + std::to_string(b->second.size()) +
                 " bytes); ";
    }
    auto ini = s.find("TALVIREN.INI");
    if (ini == s.end() || ini->second != settingsOf(c)) wrong += "the settings changed; ";
    return wrong;
  }

  // A later run on a crash state finishes the work and cleans up.
  void checkLaterRun(const std::string& dir, const Config& c,
                     const std::map<std::string, std::string>& state, const hosted::Result& r) {
    std::vector<bool> rewrittenBefore;
    for (int i = 0; i < c.drawings; ++i) {
      auto d = state.find(drawingOf(i));
      rewrittenBefore.push_back(d != state.end() &&
                                d->second == rewritten_[static_cast<std::size_t>(i)]);
    }
    expectDoneByLaterRun(dir, c.backups, rewrittenBefore, r);
  }
};

TEST_F(CrashSweepTest, NoPowerCutLosesADrawing) {
  const auto started = std::chrono::steady_clock::now();
  uint64_t states = 0, distinct = 0, later = 0;
  for (const Config& c : configs()) {
    SCOPED_TRACE(describe(c));
    expectations(c.arguments, initialFiles(c), c.drawings);
    if (HasFatalFailure()) return;
    const std::vector<crash::Op> ops = recordRun(c);
    if (ops.empty()) continue;
    // The drawings went in place in groups: with backups made as second names,
    // fewer folder syncs than drawings (one before each group's replacements and
    // one at the end, per process).
    if (c.backups && !c.noLinks) {
      int folderOpens = 0;
      for (const crash::Op& op : ops)
        folderOpens += op.kind == "open" && (op.how & crash::kOpenDirectory) != 0;
      EXPECT_LT(folderOpens, c.drawings) << "folder syncs";
    }

    std::set<std::size_t> seen;
    std::vector<std::map<std::string, std::string>> kept;  // distinct states, for later runs
    std::vector<std::string> failures;
    crash::Replay replay(at("rec"), initialFiles(c));
    uint64_t point = 0;
    replay.run(ops, [&](crash::Model model, const crash::State& s) {
      ++states;
      ++point;
      if (!seen.insert(hashOf(s)).second) return;
      ++distinct;
      const std::string wrong = checkState(c, s);
      if (!wrong.empty() && failures.size() < 5)
        failures.push_back(std::string(model == crash::Model::strict ? "strict" : "ordered") +
                           " state " + std::to_string(point) + ": " + wrong);
      if (wrong.empty()) kept.emplace_back(s.begin(), s.end());
    });
    for (const std::string& f : failures) ADD_FAILURE() << f;
    if (!failures.empty()) continue;

    std::vector<hosted::Plan> plans;
    std::vector<std::size_t> chosen;
    const std::size_t step = std::max<std::size_t>(1, kept.size() / kLaterRuns);
    for (std::size_t s = 0; s < kept.size() && chosen.size() < kLaterRuns; s += step) {
      const std::string dir = "later" + std::to_string(chosen.size());
      fill(dir, kept[s]);
      chosen.push_back(s);
      plans.push_back(planOf(dir, c));
    }
    // Without second names the later run is made on a host that refuses them too.
    const std::vector<hosted::Result> results =
        hosted::runAll(c.noLinks ? TALVIREN_HOSTED_EXE : TALVIREN_EXE, plans, kParallel);
    for (std::size_t r = 0; r < plans.size(); ++r) {
      SCOPED_TRACE("later run on distinct state " + std::to_string(chosen[r]));
      checkLaterRun("later" + std::to_string(r), c, kept[chosen[r]], results[r]);
      ++later;
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("Crash sweep: %llu crash states checked (%llu distinct), %llu later runs, %.1f s\n",
              static_cast<unsigned long long>(states), static_cast<unsigned long long>(distinct),
              static_cast<unsigned long long>(later), seconds);
  RecordProperty("crash_states", static_cast<int>(states));
}

}  // namespace
