// The batch on worker processes: the worker's side (copy one drawing and put it
// in place) and this process's side (hand out the entries, keep their order).
#include "driver/parallel_batch.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "driver/batch_entry.h"
#include "driver/path_rules.h"
#include "driver/program_exit.h"
#include "driver/replacement_queue.h"
#include "platform/dos.h"
#include "platform/stop_signals.h"
#include "platform/workers.h"
#include "support/text_compare.h"

namespace driver {
namespace {

constexpr int kMostWorkers = 16;
// Entries in hand (handed out or done but not yet shown) per worker: a long
// drawing at the front holds back the messages, not the other workers.
constexpr std::size_t kInHandPerWorker = 4;

// A drawing for a worker; an empty request ends the run. `fresh`: a drawing
// handled before in this run shares one of its names, so the names another worker
// created or removed must be seen: the worker reads its folders again.
struct Request {
  DrawingNames names;
  bool named;
  bool fresh;
};
struct Reply {
  int32_t rewritten;   // drawings put in place (0 or 1)
  int32_t backupKept;  // 1: the drawing's backup name now holds its original
  int32_t unsynced;    // at the end: drawings whose folder could not be synced
  int32_t stopped;     // 1: the run stops with `status`
  int32_t status;
  int32_t stopSignal;  // the stop signal the worker has seen, 0 when none
};

template <typename T>
std::string bytesOf(const T& value) {
  static_assert(std::is_trivially_copyable_v<T>);
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}
template <typename T>
bool fromBytes(const std::string& bytes, T& value) {
  static_assert(std::is_trivially_copyable_v<T>);
  if (bytes.size() != sizeof value) return false;
  std::memcpy(&value, bytes.data(), sizeof value);
  return true;
}

// In a worker: copies a drawing and puts it in place at once (the other workers
// do the overlapping), or at the end of the run syncs the folders it changed.
class WorkerSide {
 public:
  explicit WorkerSide(BatchContext& context) : context_(context), queue_(context, done_, 0) {}

  std::string serve(const std::string& request) {
    Reply reply{};
    const BatchTotals before = context_.totals;
    const int backupsBefore = done_.backups.count();
    Request drawing{};
    try {
      if (fromBytes(request, drawing))
        copyAndReplace(drawing);
      else
        queue_.finishRun();
    } catch (const ProgramExit& stop) {
      reply.stopped = 1;
      reply.status = stop.status;
    }
    reply.rewritten = context_.totals.rewritten - before.rewritten;
    reply.unsynced = context_.totals.unsynced - before.unsynced;
    reply.backupKept = done_.backups.count() - backupsBefore;
    reply.stopSignal = platform::stopSignal();
    return bytesOf(reply);
  }

 private:
  void copyAndReplace(const Request& drawing) {
    if (drawing.fresh) platform::forgetListings();
    context_.names = drawing.names;
    DrawingNames& names = context_.names;
    const bool haveStamp = takeFileStamp(names.drawingPath, names.fileStamp);
    platform::FileVersion copied;
    if (copyEntry(context_, copied) != 1 || !drawing.named) return;
    queue_.add(names, haveStamp, copied);
  }

  BatchContext& context_;
  RunNames done_;
  ReplacementQueue queue_;
};

// This process's side: the entries in hand, in list order.
class Dispatcher {
 public:
  Dispatcher(BatchContext& context, platform::WorkerProcesses& workers)
      : context_(context),
        workers_(workers),
        serving_(workers.count(), nullptr),
        placed_(static_cast<std::size_t>(workers.count())) {
    for (int w = workers.count() - 1; w >= 0; --w) idle_.push_back(w);
  }

  // A stop signal (to this process, or to a worker alone) takes no further entry:
  // the entries in hand are finished or abandoned by their workers and shown.
  void run(const support::NameList& list) {
    for (int16_t i = 0; i < list.count() && !stopped() && !signalled(); ++i) take(list.get(i));
    drain();
    finishWorkers();
    if (stopped()) endProgram(stopStatus_);
    context_.totals.stopSignal = signalled();
  }

 private:
  struct Entry {
    DrawingNames names{};
    bool named = false;
    bool identified = false;
    platform::FileIdentity identity{};
    EntrySkip skip = EntrySkip::none;
    bool done = false;
    bool lost = false;  // its worker ended without an answer
    int lostStatus = 0;
    bool channelFailed = false;  // ... because the channel to it failed
    bool outputWhole = true;
    int worker = -1;
    Reply reply{};
    std::string output;
  };

  bool stopped() const { return stopStatus_ >= 0; }
  int signalled() const {
    return platform::stopSignal() != 0 ? platform::stopSignal() : workerSignal_;
  }
  void stop(int status) {
    if (!stopped()) stopStatus_ = status;
  }

  void take(const char* text) {
    Entry entry;
    entry.named = nameEntry(context_, text);
    entry.names = context_.names;
    entry.identified = platform::fileIdentity(entry.names.drawingPath, entry.identity);
    const bool meets = meetsOneInHand(entry);
    if (meets) drain();
    if (stopped() || signalled()) return;
    const bool fresh = seenBefore(entry.names) || meets;
    context_.names = entry.names;
    entry.skip = entrySkip(context_, entry.named, done_);
    if (entry.skip != EntrySkip::none) {
      entry.done = true;
      inHand_.push_back(entry);
      showDone();
      return;
    }
    const std::size_t most = kInHandPerWorker * static_cast<std::size_t>(workers_.count());
    while ((idle_.empty() || inHand_.size() >= most) && !stopped() && !signalled())
      if (!collect()) stop(kExitError);  // no worker left to answer
    if (stopped() || signalled()) return;
    inHand_.push_back(entry);
    const int worker = idle_.back();
    idle_.pop_back();
    serving_[static_cast<std::size_t>(worker)] = &inHand_.back();
    workers_.send(worker, bytesOf(Request{entry.names, entry.named, fresh}));
  }

  // True when one of the names was a name of an entry taken before; notes them.
  bool seenBefore(const DrawingNames& names) {
    bool seen = false;
    for (const char* name : namesUsed(names, context_.settings.createBackup)) {
      if (name[0] == '\0') continue;
      std::string key = name;
      support::upperCaseInPlace(key.data());
      seen = !namesSeen_.insert(key).second || seen;
    }
    return seen;
  }

  bool meetsOneInHand(const Entry& entry) const {
    for (const Entry& other : inHand_) {
      if (namesMeet(entry.names, other.names, context_.settings.createBackup)) return true;
      if (entry.identified && other.identified && entry.identity == other.identity) return true;
    }
    return false;
  }

  // Waits for one worker's answer; false when no worker is serving.
  bool collect() {
    if (serving() == 0) return false;
    platform::WorkerProcesses::Answer answer = workers_.next();
    Entry* entry = serving_.at(static_cast<std::size_t>(answer.worker));
    serving_[static_cast<std::size_t>(answer.worker)] = nullptr;
    entry->worker = answer.worker;
    if (answer.answered && fromBytes(answer.data, entry->reply)) {
      idle_.push_back(answer.worker);
      entry->output = std::move(answer.output);
      entry->outputWhole = answer.outputWhole;
    } else {
      entry->lost = true;
      entry->lostStatus = answer.answered ? kExitError : answer.status;
      entry->channelFailed = answer.channelFailed;
    }
    entry->done = true;
    showDone();
    return true;
  }

  int serving() const {
    int n = 0;
    for (const Entry* e : serving_) n += e != nullptr;
    return n;
  }

  // Every entry in hand done and shown.
  void drain() {
    while (!inHand_.empty())
      if (!collect()) break;
  }

  void showDone() {
    while (!inHand_.empty() && inHand_.front().done) {
      show(inHand_.front());
      inHand_.pop_front();
    }
  }

  void show(const Entry& entry) {
    showProcessing(context_, entry.names);
    ++context_.totals.reached;
    if (entry.skip != EntrySkip::none) {
      reportSkip(entry.skip, entry.names, context_.totals);
      return;
    }
    if (entry.lost) {
      showLost(entry);
      return;
    }
    if (!entry.outputWhole)
      std::printf("\nSome messages of the work on %s were lost (its worker process could not "
                  "read back its output); they follow as far as they could be read.\n",
                  entry.names.drawingPath);
    std::fwrite(entry.output.data(), 1, entry.output.size(), stdout);
    if (entry.reply.backupKept > 0) done_.backups.add(entry.names.backupPath);
    if (entry.reply.rewritten > 0) {
      done_.rewritten.add(entry.names.drawingPath);
      context_.totals.rewritten += entry.reply.rewritten;
      placed_.at(static_cast<std::size_t>(entry.worker)).push_back(entry.names.drawingPath);
    }
    if (entry.reply.stopped != 0) stop(entry.reply.status);
    if (workerSignal_ == 0) workerSignal_ = entry.reply.stopSignal;
  }

  // A drawing whose worker ended without an answer: how it ended, where the
  // files may be, and the run stops.
  void showLost(const Entry& entry) {
    const char* drawing = entry.names.drawingPath;
    if (entry.channelFailed) {
      std::printf("\nThe channel to the worker process of %s failed: the drawing is either as it "
                  "was or rewritten, and a new copy may remain under %s.\n",
                  drawing, entry.names.tempPath);
      stop(kExitError);
    } else if (entry.lostStatus == platform::WorkerProcesses::kNoCapture) {
      std::printf("\n%s left unchanged: its worker process could not capture its output.\n",
                  drawing);
      stop(kExitError);
    } else {
      std::printf("\nThe work on %s ended abnormally (status %d): the drawing is either as it was "
                  "or rewritten, and a new copy may remain under %s.\n",
                  drawing, entry.lostStatus, entry.names.tempPath);
      stop(entry.lostStatus != 0 ? entry.lostStatus : kExitError);
    }
  }

  // Each worker syncs the folders it changed; their messages follow the entries'.
  // A worker whose last answer does not come may not have synced them: the
  // drawings it put in place count as not done.
  void finishWorkers() {
    int finishing = 0;
    for (int worker : idle_) {
      workers_.send(worker, std::string());
      ++finishing;  // a request not sent is answered as an end of the worker
    }
    for (int n = 0; n < finishing; ++n) {
      platform::WorkerProcesses::Answer answer = workers_.next();
      Reply reply{};
      if (answer.answered && fromBytes(answer.data, reply)) {
        std::fwrite(answer.output.data(), 1, answer.output.size(), stdout);
        context_.totals.unsynced += reply.unsynced;
        continue;
      }
      const std::vector<std::string>& placed = placed_.at(static_cast<std::size_t>(answer.worker));
      if (placed.empty()) continue;
      std::string names;
      for (const std::string& drawing : placed) names += (names.empty() ? "" : ", ") + drawing;
      std::printf("\nThe worker process that put %s in place ended before it synced their "
                  "folders: their new names may not be on the disk yet.\n",
                  names.c_str());
      context_.totals.unsynced += static_cast<int>(placed.size());
    }
    std::fflush(stdout);
    workers_.stop();
  }

  BatchContext& context_;
  platform::WorkerProcesses& workers_;
  RunNames done_;
  std::deque<Entry> inHand_;
  std::set<std::string> namesSeen_;  // upper case
  std::vector<Entry*> serving_;  // by worker
  std::vector<int> idle_;
  std::vector<std::vector<std::string>> placed_;  // by worker: the drawings it put in place
  int stopStatus_ = -1;
  int workerSignal_ = 0;  // a stop signal that reached a worker alone
};

}  // namespace

bool runsOnWorkers(const BatchContext& context, const support::NameList& list) {
  return context.workers > 1 && list.count() > 1 &&
         (context.copyAsksNothing || !rulesMayAsk(RuleOptions{context.settings, context.options}));
}

bool processListOnWorkers(BatchContext& context, const support::NameList& list) {
  int count = context.workers;
  if (count > kMostWorkers) count = kMostWorkers;
  if (count > list.count()) count = list.count();
  WorkerSide side(context);
  // Each worker changes only the names of its own drawings, so a folder the
  // others change need not be read again at every look-up.
  platform::shareFolders();
  platform::WorkerProcesses workers;
  if (!workers.start(count, [&side](const std::string& request) { return side.serve(request); }))
    return false;
  Dispatcher(context, workers).run(list);
  return true;
}

}  // namespace driver
