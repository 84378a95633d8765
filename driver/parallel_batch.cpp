// The batch on worker processes: the worker's side (copy one drawing and put it
// in place) and this process's side (hand out the entries, keep their order).
#include "driver/parallel_batch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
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
// A worker is handed the drawings of a request together (a chunk of consecutive
// entries of the list) and puts them in place as one group: their syncs run side
// by side and, with backups, their folder is synced once for them all, where
// one request per drawing makes each worker wait for one sync after another.
// The worker groups its own drawings (rather than this process putting in place
// what the workers copied) because everything a drawing's replacement needs
// stays in the process that copied it: the rows of the change log waiting for it,
// its messages in the order they were written, and the file it made as its own.
// Each group costs its worker a sync of the file system and, with backups, one of
// its folder, which take about as long on a busy disk whether the group holds a
// few drawings or many: so a chunk is large, and shrinks only near the end of the
// list, where it holds at most an even share of the entries left when it begins
// (so that every worker has work to the last, and a short list is spread over
// them all). The first chunk of each worker holds at most kFirstChunkDrawings, so
// that the first messages come soon and a stop soon after the start still finds
// entries not yet handed out.
constexpr std::size_t kChunkDrawings = 64;
constexpr std::size_t kFirstChunkDrawings = 16;
// Entries in hand (handed out or done but not yet shown) per worker: a long
// drawing at the front holds back the messages, not the other workers. A quarter
// of a chunk beyond the one each worker holds keeps them all busy; more only
// costs this process memory (a few hundred bytes per entry).
constexpr std::size_t kInHandPerWorker = kChunkDrawings + kChunkDrawings / 4;

// A drawing for a worker; a request is one or more of them, and an empty request
// ends the run. `fresh`: a drawing handled before in this run shares one of its
// names, so the names another worker created or removed must be seen: the worker
// reads its folders again.
struct Request {
  DrawingNames names;
  bool named;
  bool fresh;
};
// What became of one drawing of a request, followed in the answer by the
// `outputSize` bytes of its messages.
struct Reply {
  int32_t rewritten;   // drawings put in place (0 or 1)
  int32_t backupKept;  // 1: the drawing's backup name now holds its original
  int32_t stopped;     // 1: the run stops with `status`
  int32_t status;
  int32_t stopSignal;  // the stop signal the worker has seen, 0 when none
  int32_t outputWhole;
  uint32_t outputSize;
};
// The answer to the empty request: drawings whose folder could not be synced.
struct EndReply {
  int32_t unsynced;
};

template <typename T>
std::string bytesOf(const T& value) {
  static_assert(std::is_trivially_copyable_v<T>);
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}
template <typename T>
bool fromBytes(const std::string& bytes, T& value, std::size_t at = 0) {
  static_assert(std::is_trivially_copyable_v<T>);
  if (bytes.size() < at || bytes.size() - at < sizeof value) return false;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return true;
}

// One drawing's part of an answer.
struct Served {
  Reply reply{};
  std::string output;
};

// In a worker: copies the drawings of a request one after the other, each one
// joining the queue (whose group the end of the request closes), or at the end
// of the run syncs the folders it changed. The messages of each drawing are
// taken from the output apart, those of its copy and those of its replacement.
class WorkerSide {
 public:
  explicit WorkerSide(BatchContext& context)
      : context_(context), queue_(context, done_, kChunkDrawings) {
    queue_.onSettled([this](const ReplacementQueue::Settled& settled) {
      Served& drawing = served_.at(joined_.front());
      joined_.pop_front();
      takeOutput(drawing);
      drawing.reply.rewritten = settled.rewritten ? 1 : 0;
      drawing.reply.backupKept = settled.backupKept ? 1 : 0;
    });
  }

  std::string serve(const std::string& request) {
    if (request.empty()) return endRun();
    served_.clear();
    joined_.clear();
    const std::size_t count = request.size() / sizeof(Request);
    if (count == 0) return {};
    int32_t stopped = 0, status = 0;
    try {
      for (std::size_t i = 0; i < count; ++i) {
        Request drawing{};
        fromBytes(request, drawing, i * sizeof(Request));
        served_.emplace_back();
        served_.back().reply.outputWhole = 1;
        copyOne(drawing, i);
      }
    } catch (const ProgramExit& stop) {
      stopped = 1;
      status = stop.status;
      takeOutput(served_.back());
    }
    // The copies complete so far are put in place also when the run stops.
    queue_.finishAll();
    std::string answer;
    for (Served& drawing : served_) {
      drawing.reply.stopSignal = platform::stopSignal();
      drawing.reply.outputSize = static_cast<uint32_t>(drawing.output.size());
    }
    served_.back().reply.stopped = stopped;
    served_.back().reply.status = status;
    for (const Served& drawing : served_) answer += bytesOf(drawing.reply) + drawing.output;
    return answer;
  }

 private:
  void copyOne(const Request& drawing, std::size_t index) {
    if (drawing.fresh) platform::forgetListings();
    context_.names = drawing.names;
    DrawingNames& names = context_.names;
    const bool haveStamp = takeFileStamp(names.drawingPath, names.fileStamp);
    platform::FileVersion copied;
    const bool made = copyEntry(context_, copied) == 1 && drawing.named;
    // The copy's messages are this drawing's; the queue may now put a full group
    // in place, whose messages are each of its drawings' own.
    takeOutput(served_.at(index));
    if (!made) return;
    joined_.push_back(index);
    queue_.add(names, haveStamp, copied);
  }

  void takeOutput(Served& drawing) {
    platform::WorkerOutput output = platform::takeWorkerOutput();
    drawing.output += output.text;
    if (!output.whole) drawing.reply.outputWhole = 0;
  }

  std::string endRun() {
    const BatchTotals before = context_.totals;
    EndReply reply{};
    try {
      queue_.finishRun();
    } catch (const ProgramExit&) {
    }
    reply.unsynced = context_.totals.unsynced - before.unsynced;
    return bytesOf(reply);
  }

  BatchContext& context_;
  RunNames done_;
  ReplacementQueue queue_;
  std::vector<Served> served_;     // the drawings of the request in hand
  std::deque<std::size_t> joined_;  // those in the queue, oldest first
};

// This process's side: the entries in hand, in list order. Entries to be handed
// out gather in a chunk, which goes to the next idle worker once it is full, and
// before an entry that must wait for those in hand, or is shown at once.
class Dispatcher {
 public:
  Dispatcher(BatchContext& context, platform::WorkerProcesses& workers)
      : context_(context),
        workers_(workers),
        serving_(static_cast<std::size_t>(workers.count())),
        placed_(static_cast<std::size_t>(workers.count())) {
    for (int w = workers.count() - 1; w >= 0; --w) idle_.push_back(w);
  }

  // A stop signal (to this process, or to a worker alone) takes no further entry:
  // the entries in hand are finished or abandoned by their workers and shown.
  void run(const support::NameList& list) {
    for (int16_t i = 0; i < list.count() && !stopped() && !signalled(); ++i)
      take(list.get(i), static_cast<std::size_t>(list.count() - i));
    sendChunk();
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
    bool unserved = false;  // its worker stopped the run before it: never shown
    bool lost = false;      // its worker ended without an answer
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
  bool ending() const { return stopped() || signalled() != 0; }

  // `left`: the entries of the list not taken yet, this one included.
  void take(const char* text, std::size_t left) {
    Entry entry;
    entry.named = nameEntry(context_, text);
    entry.names = context_.names;
    entry.identified = platform::fileIdentity(entry.names.drawingPath, entry.identity);
    const bool meets = meetsOneInHand(entry);
    if (meets) {
      sendChunk();
      drain();
    }
    if (ending()) return;
    const bool fresh = seenBefore(entry.names) || meets;
    context_.names = entry.names;
    entry.skip = entrySkip(context_, entry.named, done_);
    if (entry.skip != EntrySkip::none) {
      // Shown in its place: after the entries of the chunk, which go first.
      sendChunk();
      if (ending()) return;
      entry.done = true;
      pushInHand(entry);
      showDone();
      return;
    }
    const std::size_t most = kInHandPerWorker * static_cast<std::size_t>(workers_.count());
    while (inHand_.size() >= most && !ending()) {
      if (!chunk_.empty())
        sendChunk();
      else if (!collect())
        stop(kExitError);  // no worker left to answer
    }
    if (ending()) return;
    pushInHand(entry);
    if (chunk_.empty()) chunkTarget_ = chunkSize(left);
    chunk_.push_back(&inHand_.back());
    chunkRequest_ += bytesOf(Request{entry.names, entry.named, fresh});
    if (chunk_.size() >= chunkTarget_) sendChunk();
  }

  std::size_t chunkSize(std::size_t left) const {
    const std::size_t share = left / static_cast<std::size_t>(workers_.count());
    const bool first = chunksSent_ < static_cast<std::size_t>(workers_.count());
    return std::clamp<std::size_t>(share, 1, first ? kFirstChunkDrawings : kChunkDrawings);
  }

  // The chunk goes to the next idle worker; when the run ends first, its entries
  // are not taken after all (they are the last ones in hand).
  void sendChunk() {
    if (chunk_.empty()) return;
    while (idle_.empty() && !ending())
      if (!collect()) stop(kExitError);
    if (ending()) {
      for (std::size_t n = 0; n < chunk_.size(); ++n) {
        noteInHand(inHand_.back(), -1);
        inHand_.pop_back();
      }
    } else {
      const int worker = idle_.back();
      idle_.pop_back();
      serving_[static_cast<std::size_t>(worker)] = chunk_;
      workers_.send(worker, chunkRequest_);
      ++chunksSent_;
    }
    chunk_.clear();
    chunkRequest_.clear();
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

  // True when the entry shares a name (namesMeet) or its file with one in hand.
  bool meetsOneInHand(const Entry& entry) const {
    for (const char* name : namesUsed(entry.names, context_.settings.createBackup))
      if (name[0] != '\0' && namesInHand_.count(upperCase(name)) > 0) return true;
    return entry.identified && filesInHand_.count(fileKey(entry.identity)) > 0;
  }

  static std::string upperCase(const char* name) {
    std::string key = name;
    support::upperCaseInPlace(key.data());
    return key;
  }
  static std::pair<uint64_t, uint64_t> fileKey(const platform::FileIdentity& identity) {
    return {identity.device, identity.inode};
  }

  void pushInHand(const Entry& entry) {
    inHand_.push_back(entry);
    noteInHand(entry, 1);
  }

  // Counts the names and the file of an entry taken in hand (+1) or let go (-1).
  void noteInHand(const Entry& entry, int change) {
    const auto count = [change](auto& counts, const auto& key) {
      if ((counts[key] += change) <= 0) counts.erase(key);
    };
    for (const char* name : namesUsed(entry.names, context_.settings.createBackup))
      if (name[0] != '\0') count(namesInHand_, upperCase(name));
    if (entry.identified) count(filesInHand_, fileKey(entry.identity));
  }

  // Waits for one worker's answer; false when no worker is serving.
  bool collect() {
    if (serving() == 0) return false;
    platform::WorkerProcesses::Answer answer = workers_.next();
    std::vector<Entry*> entries;
    entries.swap(serving_.at(static_cast<std::size_t>(answer.worker)));
    if (answer.answered && readAnswer(answer, entries)) {
      idle_.push_back(answer.worker);
    } else {
      for (Entry* entry : entries) {
        entry->lost = true;
        entry->lostStatus = answer.answered ? kExitError : answer.status;
        entry->channelFailed = answer.channelFailed;
      }
    }
    for (Entry* entry : entries) {
      entry->worker = answer.worker;
      entry->done = true;
    }
    showDone();
    return true;
  }

  // Each entry's part of an answer; the answer's own output (written after the
  // last part) goes with the last entry served. False when the answer is
  // damaged or serves no entry.
  bool readAnswer(platform::WorkerProcesses::Answer& answer, const std::vector<Entry*>& entries) {
    std::size_t at = 0, served = 0;
    for (Entry* entry : entries) {
      Reply reply{};
      if (!fromBytes(answer.data, reply, at)) break;
      at += sizeof reply;
      if (answer.data.size() - at < reply.outputSize) return false;
      entry->reply = reply;
      entry->output = answer.data.substr(at, reply.outputSize);
      entry->outputWhole = reply.outputWhole != 0;
      at += reply.outputSize;
      ++served;
    }
    // Only a worker that stopped the run leaves entries of its request unserved.
    if (served == 0 || at != answer.data.size() ||
        (served < entries.size() && entries[served - 1]->reply.stopped == 0))
      return false;
    entries[served - 1]->output += answer.output;
    if (!answer.outputWhole) entries[served - 1]->outputWhole = false;
    for (std::size_t e = served; e < entries.size(); ++e) entries[e]->unserved = true;
    return true;
  }

  int serving() const {
    int n = 0;
    for (const std::vector<Entry*>& e : serving_) n += !e.empty();
    return n;
  }

  // Every entry in hand done and shown (the chunk sent first).
  void drain() {
    while (!inHand_.empty())
      if (!collect()) break;
  }

  void showDone() {
    while (!inHand_.empty() && inHand_.front().done) {
      show(inHand_.front());
      noteInHand(inHand_.front(), -1);
      inHand_.pop_front();
    }
  }

  void show(const Entry& entry) {
    if (entry.unserved) return;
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
      EndReply reply{};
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
  // The names (upper case) and files of the entries in hand, each with the number
  // of entries that have it.
  std::unordered_map<std::string, int> namesInHand_;
  std::map<std::pair<uint64_t, uint64_t>, int> filesInHand_;
  std::vector<Entry*> chunk_;  // entries in hand not yet handed out
  std::string chunkRequest_;   // ... and their request
  std::size_t chunkTarget_ = 1;  // the size of the chunk, chosen at its first entry
  std::size_t chunksSent_ = 0;
  std::vector<std::vector<Entry*>> serving_;  // by worker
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
