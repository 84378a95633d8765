// Drawings whose new copy is written and closed and now waits to reach the disk
// before it takes the drawing's place. They are put in place in groups: when the
// group is full, the new copies are made durable together (one sync of their
// file system where the host can, else syncs begun as each one joined and run
// side by side, see platform::beginSync) and each one's sync is awaited; with backups
// every drawing of the group gets its backup name and each folder is synced once;
// then each new copy takes its drawing's name, oldest first. A drawing whose names
// meet those of a waiting one (the same drawing in another spelling, or a side
// name of one that is a name of the other) is taken only after every waiting
// drawing is in place, so the outcome is that of one drawing after the other.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "driver/batch.h"
#include "platform/dos.h"

namespace driver {

// The names the replacement of a drawing uses: the drawing, its temporary name
// and, with backups, its backup name ("" for a name it has not).
std::array<const char*, 3> namesUsed(const DrawingNames& names, bool backups);

// True when two drawings share a name: one of the names used by one is one of
// those used by the other, letters compared without case.
bool namesMeet(const DrawingNames& a, const DrawingNames& b, bool backups);

class ReplacementQueue {
 public:
  // A group holds at most this many drawings, and is closed once its drawings
  // hold this many bytes: the files whose data waits for the disk, and the time
  // before the first of them is in place, stay bounded.
  static constexpr std::size_t kGroupDrawings = 32;
  static constexpr int64_t kGroupBytes = 64ll << 20;

  // Each drawing put in place is noted in `done.rewritten`, and its backup (also
  // one left behind by a replacement that failed) in `done.backups`. A group is
  // closed at `groupAtMost` drawings (at least 1).
  ReplacementQueue(BatchContext& context, RunNames& done,
                   std::size_t groupAtMost = kGroupDrawings)
      : context_(context), done_(done), groupAtMost_(groupAtMost > 0 ? groupAtMost : 1) {}
  ReplacementQueue(const ReplacementQueue&) = delete;
  ReplacementQueue& operator=(const ReplacementQueue&) = delete;

  // What became of a drawing of a group, once its messages are written: it was
  // put in place and counted (`rewritten`), its backup name holds its original
  // (`backupKept`).
  struct Settled {
    bool rewritten;
    bool backupKept;
  };
  // Called for each drawing that joined, in the order they joined, once it is
  // settled (put in place or not).
  void onSettled(std::function<void(const Settled&)> settled) { settled_ = std::move(settled); }

  // Starts the sync of the new copy of `names` (under its temporary name); puts
  // the group in place when it is full. `copied` is the drawing's version that
  // was copied: a drawing that holds another one when its turn comes (another
  // program saved it) is left alone.
  void add(const DrawingNames& names, bool haveStamp, const platform::FileVersion& copied);
  // True when one of these names is a name of a waiting drawing, or the drawing
  // is the same file as a waiting one.
  bool meets(const DrawingNames& names) const;
  // Puts every waiting drawing in place, oldest first.
  void finishAll();
  // The end of a run: puts every waiting drawing in place, then makes the
  // folders of the drawings put in place durable (their renames and links); one
  // line for each folder that could not be synced, naming its drawings, which
  // then count as not done (BatchTotals::unsynced).
  void finishRun();

 private:
  struct Waiting {
    DrawingNames names;
    bool haveStamp;
    int ticket;
    bool identified;  // the drawing's file as it was when it joined
    platform::FileIdentity identity;
    platform::FileVersion copied;
  };
  struct Step;
  void leaveToOtherProgram(const Waiting& w);
  void keepBackups(const std::vector<Waiting>& group, std::vector<Step>& steps);
  void settle(const Waiting& w, const Step& step);
  Settled putInPlace(const Waiting& w, const Step& step);

  BatchContext& context_;
  RunNames& done_;
  std::size_t groupAtMost_;
  std::deque<Waiting> waiting_;
  int64_t waitingBytes_ = 0;
  std::function<void(const Settled&)> settled_;
  // Folders of the drawings put in place (folder part, upper case), each with the
  // drawings put in place in it (the first one names it for the sync).
  std::map<std::string, std::vector<std::string>> folders_;
};

}  // namespace driver
