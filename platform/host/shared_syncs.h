// The syncs of whole file systems shared by the processes of one run on
// workers. Each worker puts its groups of new copies in place after a sync of
// their file system, and one sync makes durable what every process had written
// before it began. So a worker whose group was handed over before another
// worker's sync began needs no sync of its own once that one has ended: it
// takes that sync's result. Fewer syncs, each covering the groups of several
// workers, leave the disk more of its time for the copies.
//
// The record lives in memory shared by the processes forked after it was made.
// One sync runs at a time for all of them (the others wait for it, and then
// take its result or run the next one); a process that dies during its sync
// gives the turn to the next one, whose own sync then covers what the dead one's
// was to cover.
#pragma once

#include <cstdint>
#include <functional>

namespace platform::host {

class SharedSyncs {
 public:
  // Not shared: each caller runs its own syncs.
  constexpr SharedSyncs() = default;
  // A record in memory that the processes forked from now on share (kept for
  // the life of each of them); one not shared where the host cannot make one.
  static SharedSyncs make();
  bool shared() const { return region_ != nullptr; }

  // Taken once every file a sync must cover is handed over: the syncs begun so
  // far on the file system `device`. `slot` is -1 when the record is not shared
  // or every place of it is taken by other file systems.
  struct Ticket {
    int slot = -1;
    uint64_t begun = 0;
  };
  Ticket ready(uint64_t device) const;

  // The result (0, or -1 with `error`) of a sync of the ticket's file system
  // that began after the ticket was taken: one that has ended by the time it is
  // this caller's turn, else one run now by `syncNow` (which sets errno when it
  // fails) on behalf of every process waiting.
  int sync(const Ticket& ticket, const std::function<int()>& syncNow, int& error) const;

 private:
  struct Region;
  explicit SharedSyncs(Region* region) : region_(region) {}
  Region* region_ = nullptr;
};

}  // namespace platform::host
