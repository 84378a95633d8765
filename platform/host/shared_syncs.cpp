// The record of shared file-system syncs: a robust process-shared mutex that
// gives one process at a time the turn to sync, and per file system the count
// of syncs begun and the number and result of the last one ended.
#include "platform/host/shared_syncs.h"

#include <cerrno>

namespace platform::host {
namespace {
// A sync run by its caller alone.
int syncAlone(const std::function<int()>& syncNow, int& error) {
  const int result = syncNow();
  error = result == 0 ? 0 : errno;
  return result;
}
}  // namespace
}  // namespace platform::host

#if defined(__linux__)
#include <pthread.h>
#include <sys/mman.h>

#include <atomic>
#include <new>

namespace platform::host {

namespace {
constexpr int kSlots = 8;
static_assert(std::atomic<uint64_t>::is_always_lock_free,
              "the counters are shared between processes without a lock");
}  // namespace

struct SharedSyncs::Region {
  pthread_mutex_t turn;
  struct Slot {
    std::atomic<uint64_t> key{0};    // the file system's device + 1; 0 while free
    std::atomic<uint64_t> begun{0};  // syncs begun, each numbered by this count
    std::atomic<uint64_t> ended{0};  // the number of the last sync ended
    int result = 0;                  // ... and its result (under `turn`)
    int error = 0;
  } slots[kSlots];
};

SharedSyncs SharedSyncs::make() {
  void* memory =
      mmap(nullptr, sizeof(Region), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return SharedSyncs();
  Region* region = new (memory) Region;
  pthread_mutexattr_t attributes;
  const bool made = pthread_mutexattr_init(&attributes) == 0 &&
                    pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED) == 0 &&
                    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST) == 0 &&
                    pthread_mutex_init(&region->turn, &attributes) == 0;
  pthread_mutexattr_destroy(&attributes);
  if (!made) {
    munmap(memory, sizeof(Region));
    return SharedSyncs();
  }
  return SharedSyncs(region);
}

SharedSyncs::Ticket SharedSyncs::ready(uint64_t device) const {
  if (region_ == nullptr) return Ticket{};
  const uint64_t key = device + 1;
  for (int i = 0; i < kSlots; ++i) {
    Region::Slot& slot = region_->slots[i];
    uint64_t free = 0;
    slot.key.compare_exchange_strong(free, key);  // a free place is taken, the first one
    if (slot.key.load() == key) return Ticket{i, slot.begun.load()};
  }
  return Ticket{};
}

int SharedSyncs::sync(const Ticket& ticket, const std::function<int()>& syncNow, int& error) const {
  const int locked = ticket.slot < 0 ? EINVAL : pthread_mutex_lock(&region_->turn);
  // The process that held the turn died: its sync may not have ended, which the
  // numbers show, so the record stays usable.
  if (locked == EOWNERDEAD) pthread_mutex_consistent(&region_->turn);
  if (locked != 0 && locked != EOWNERDEAD) return syncAlone(syncNow, error);
  Region::Slot& slot = region_->slots[ticket.slot];
  if (slot.ended.load() <= ticket.begun) {
    const uint64_t number = slot.begun.fetch_add(1) + 1;
    slot.result = syncNow();
    slot.error = slot.result == 0 ? 0 : errno;
    slot.ended.store(number);
  }
  const int result = slot.result;
  error = slot.error;
  pthread_mutex_unlock(&region_->turn);
  return result;
}

}  // namespace platform::host

#else

namespace platform::host {

// Elsewhere every process syncs for itself.
SharedSyncs SharedSyncs::make() { return SharedSyncs(); }
SharedSyncs::Ticket SharedSyncs::ready(uint64_t) const { return Ticket{}; }
int SharedSyncs::sync(const Ticket&, const std::function<int()>& syncNow, int& error) const {
  return syncAlone(syncNow, error);
}

}  // namespace platform::host

#endif
