// A failed call at every point of a run: the program on the failing host
// (tests/hosts/) fails the Nth call of the run (worker processes included) with
// EIO, ENOSPC, EDQUOT, EROFS or EINTR, or lets a write take only part of its
// bytes, for every N up to the number of calls a run makes. The batch holds a
// drawing of each version; the runs are made under /X, /A and /D, with backups on
// and off, with old backups in the way, in one process and on four worker
// processes (the calls of the workers interleave, so there a share of the points
// is checked, each at a call of another kind from run to run).
// After each run, and after a clean second run: each drawing is its original or
// its rewritten copy, whose backup is the original; a drawing not rewritten is
// named in a message and the exit status is not 0; after the second run nothing
// temporary is left and every drawing is done.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "exe_runner.h"
#include "hosts/failing_host.h"
#include "hosts/hosted_run.h"
#include "sweep_fixture.h"

namespace {

namespace fs = std::filesystem;

using sweep::kDrawings;
using sweep::kOldBackup;

// Every Nth injection point of each configuration is checked (every one takes
// about 150 s; the fault kind turns with N, so each kind meets every kind of
// call): every second in the normal build, a share in the sanitizer builds,
// whose program is many times slower.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr uint64_t kStride = 17;
constexpr uint64_t kWorkerStride = 61;
#else
constexpr uint64_t kStride = 2;
constexpr uint64_t kWorkerStride = 13;
#endif
constexpr int kParallel = 6;

struct Config {
  const char* name;
  std::vector<std::string> arguments;
  bool backups;
  bool oldBackups;
  const char* workers;
  uint64_t stride;
};

// The configurations of runs in one process, or on four worker processes.
std::vector<Config> configs(bool onWorkers) {
  std::vector<Config> all;
  const char* workers = onWorkers ? "4" : "1";
  for (const auto& [name, arguments] : sweep::switches())
    for (int backups = 0; backups < 3; ++backups)
      all.push_back(Config{name, arguments, backups > 0, backups == 2, workers,
                           onWorkers ? kWorkerStride : kStride});
  return all;
}

std::string describe(const Config& c) {
  return std::string("/") + c.name + (c.backups ? " backups" : " no backups") +
         (c.oldBackups ? " old backups in the way" : "") + " workers " + c.workers;
}

std::string drawingName(int i) { return "d" + std::to_string(i); }

// The output without the "Processing <name>" texts, which name every drawing.
std::string messagesOf(std::string out) {
  for (std::size_t at = out.find("Processing "); at != std::string::npos;
       at = out.find("Processing ")) {
    std::size_t end = out.find_first_of(" \r\n", at + 11);
    out.erase(at, (end == std::string::npos ? out.size() : end) - at);
  }
  return out;
}

class FaultSweepTest : public sweep::SweepTest {
 protected:
  // A fresh folder for a run of the configuration.
  void prepare(const std::string& dir, const Config& c) {
    fill(dir, initialFiles(c.name, c.backups, c.oldBackups));
  }

  hosted::Plan planOf(const std::string& dir, const Config& c, const std::string& fault) {
    hosted::Plan p{at(dir), c.arguments, {{"TALVIREN_WORKERS", c.workers}}};
    if (!fault.empty()) p.environment.push_back({"TALVIREN_TEST_FAULT", fault});
    return p;
  }

  // The calls of a run without a fault.
  uint64_t callsOfRun(const Config& c) {
    prepare("count", c);
    hosted::Plan p = planOf("count", c, "");
    const std::string report = at("count.report");
    p.environment.push_back({"TALVIREN_TEST_REPORT", report});
    const std::vector<hosted::Result> r = hosted::runAll(TALVIREN_HOSTED_EXE, {p}, 1);
    EXPECT_EQ(r[0].status, 0) << r[0].out;
    std::ifstream in(report);
    std::string word;
    uint64_t calls = 0;
    in >> word >> calls;
    return calls;
  }

  // Checks one folder after a run on the failing host; which drawings it rewrote.
  std::vector<bool> checkAfterFault(const std::string& dir, const Config& c,
                                    const hosted::Result& r) {
    std::vector<bool> done(kDrawings, false);
    EXPECT_FALSE(r.timedOut);
    const std::string messages = messagesOf(r.out);
    // A stop of the run names no drawing: the one in hand and those after it
    // stay as they were, as the README says.
    const bool noneChanged =
        messages.find("no drawing was changed") != std::string::npos ||
        messages.find("Write error detected -- device full?") != std::string::npos ||
        messages.find("ended abnormally") != std::string::npos ||
        messages.find("The channel to the worker process of") != std::string::npos ||
        messages.find("could not capture its output") != std::string::npos;
    for (int i = 0; i < kDrawings; ++i) {
      const std::size_t k = static_cast<std::size_t>(i);
      const std::string name = drawingName(i);
      SCOPED_TRACE(name);
      const std::string drawing = read(dir + "/" + name + ".dwg");
      const bool hasBackup = exists(dir + "/" + name + ".bk1");
      const std::string backup = hasBackup ? read(dir + "/" + name + ".bk1") : "";
      if (drawing == rewritten_[k]) {
        done[k] = true;
        if (c.backups) {
          EXPECT_TRUE(hasBackup && backup == original_[k]) << "the backup is not the original";
        }
      } else {
        EXPECT_TRUE(drawing == original_[k])
            << "the drawing is neither its original nor its copy (" << drawing.size() << " bytes)";
        EXPECT_NE(r.status, 0) << "a drawing left as it was, and the run ended with 0";
        std::string upperName = name;
        for (char& ch : upperName) ch = static_cast<char>(std::toupper(ch));
        EXPECT_TRUE(noneChanged || messages.find(upperName + ".") != std::string::npos)
            << "a drawing left as it was is named in no message";
        if (hasBackup) {
          EXPECT_TRUE(backup == original_[k] || (c.oldBackups && backup == kOldBackup));
        }
      }
      if (!c.backups && hasBackup) {
        EXPECT_TRUE(c.oldBackups && backup == kOldBackup);
      }
    }
    return done;
  }

  // Sweeps every configuration; the number of injection points checked.
  uint64_t sweep(const std::vector<Config>& all) {
    uint64_t checked = 0;
    int configIndex = 0;
    for (const Config& c : all) {
      SCOPED_TRACE(describe(c));
      expectations(c.arguments, initialFiles(c.name, c.backups, c.oldBackups));
      if (HasFatalFailure()) return checked;
      const uint64_t calls = callsOfRun(c);
      EXPECT_GT(calls, 0u);
      if (calls == 0) return checked;
      // The calls of runs on workers vary a little; a point past the end fails nothing.
      const uint64_t last = calls + calls / 20;
      for (uint64_t first = 1; first <= last; first += c.stride * kParallel) {
        std::vector<hosted::Plan> plans;
        std::vector<std::string> faults;
        for (uint64_t n = first; n <= last && plans.size() < kParallel; n += c.stride) {
          const int kind = 1 + static_cast<int>((n + static_cast<uint64_t>(configIndex)) %
                                                test_host::kSweptFaults);
          const std::string dir = "run" + std::to_string(plans.size());
          prepare(dir, c);
          faults.push_back(std::to_string(n) + ":" + test_host::kFaultNames[kind]);
          plans.push_back(planOf(dir, c, faults.back()));
        }
        const std::vector<hosted::Result> results =
            hosted::runAll(TALVIREN_HOSTED_EXE, plans, kParallel);
        std::vector<std::vector<bool>> done;
        std::vector<hosted::Plan> again;
        for (std::size_t p = 0; p < plans.size(); ++p) {
          SCOPED_TRACE("fault " + faults[p] + "\n" + results[p].out);
          done.push_back(checkAfterFault("run" + std::to_string(p), c, results[p]));
          again.push_back(planOf("run" + std::to_string(p), c, ""));
        }
        if (HasFailure()) return checked;
        const std::vector<hosted::Result> clean = hosted::runAll(TALVIREN_EXE, again, kParallel);
        for (std::size_t p = 0; p < plans.size(); ++p) {
          SCOPED_TRACE("fault " + faults[p] + "\n" + results[p].out);
          expectDoneByLaterRun("run" + std::to_string(p), c.backups, done[p], clean[p]);
          ++checked;
        }
        if (HasFailure()) return checked;
      }
      ++configIndex;
    }
    return checked;
  }
};

TEST_F(FaultSweepTest, NoFailedCallInOneProcessLosesOrMisreportsADrawing) {
  const uint64_t checked = sweep(configs(false));
  std::printf("Fault sweep in one process: %llu injection points checked\n",
              static_cast<unsigned long long>(checked));
  RecordProperty("injection_points", static_cast<int>(checked));
}

TEST_F(FaultSweepTest, NoFailedCallOnWorkerProcessesLosesOrMisreportsADrawing) {
  const uint64_t checked = sweep(configs(true));
  std::printf("Fault sweep on four worker processes: %llu injection points checked\n",
              static_cast<unsigned long long>(checked));
  RecordProperty("injection_points", static_cast<int>(checked));
}

}  // namespace
