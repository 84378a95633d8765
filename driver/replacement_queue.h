// Drawings whose new copy is written and closed and now waits to reach the disk
// before it takes the drawing's place. The sync of each new copy runs on a worker
// thread while the batch copies the next drawings; a few copies wait at a time,
// and each is put in place, oldest first, once its data is durable. A drawing
// whose names meet those of a waiting one (the same drawing in another spelling,
// or a side name of one that is a name of the other) is taken only after every
// waiting drawing is in place, so the outcome is that of one drawing after the
// other.
#pragma once

#include <array>
#include <deque>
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
  // How many new copies may wait for their sync at once.
  static constexpr std::size_t kWaiting = 4;

  // `waitingAtMost` copies wait at once; with 0 each drawing is put in place as it
  // joins (a worker of a parallel run, whose neighbours do the overlapping).
  // Each drawing put in place is noted in `done.rewritten`, and its backup (also
  // one left behind by a replacement that failed) in `done.backups`.
  ReplacementQueue(BatchContext& context, RunNames& done, std::size_t waitingAtMost = kWaiting)
      : context_(context), done_(done), waitingAtMost_(waitingAtMost) {}
  ReplacementQueue(const ReplacementQueue&) = delete;
  ReplacementQueue& operator=(const ReplacementQueue&) = delete;

  // Starts the sync of the new copy of `names` (under its temporary name), then
  // puts the oldest waiting drawings in place until at most kWaiting wait.
  // `copied` is the drawing's version that was copied: a drawing that holds
  // another one when its turn comes (another program saved it) is left alone.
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
  void finishOldest();
  void putInPlace(const Waiting& w);

  BatchContext& context_;
  RunNames& done_;
  std::size_t waitingAtMost_;
  std::deque<Waiting> waiting_;
  // Folders of the drawings put in place (folder part, upper case), each with the
  // drawings put in place in it (the first one names it for the sync).
  std::map<std::string, std::vector<std::string>> folders_;
};

}  // namespace driver
