// An object of which each process has its own: a process made by fork gets a
// fresh one at its first use and leaves its parent's copy alone (never used), since
// a fork copies the parent's memory but not its threads, and a copied pool of
// worker threads would wait forever for threads that are not there.
//
// At the exit of the process that made it, the object is finished (T::finish: its
// threads complete their work and end) but never destroyed: the C library flushes
// the streams still open after the static objects are gone, and such a flush may
// still hand work to the object, which then starts a thread again.
#pragma once

#include "platform/host/host.h"

namespace platform {

// How many forks lie between the first process and this one: a handler run in
// every child made by fork counts them, so telling a copied object from one's own
// costs no system call.
inline unsigned gForkDepth = 0;
inline const bool gForkDepthCounted = (currentHost().onEveryFork([] { ++gForkDepth; }), true);

template <typename T>
class PerProcess {
 public:
  PerProcess() = default;
  PerProcess(const PerProcess&) = delete;
  PerProcess& operator=(const PerProcess&) = delete;
  ~PerProcess() {
    if (object_ != nullptr && depth_ == gForkDepth) object_->finish();
  }

  // Finishes this process's own object, if it has one (its threads end; a
  // later get() starts them again).
  void finishOwn() {
    if (object_ != nullptr && depth_ == gForkDepth) object_->finish();
  }

  T& get() {
    static_cast<void>(gForkDepthCounted);  // the handler is in place
    if (object_ == nullptr || depth_ != gForkDepth) {
      object_ = new T;
      depth_ = gForkDepth;
    }
    return *object_;
  }

 private:
  T* object_ = nullptr;
  unsigned depth_ = 0;
};

}  // namespace platform
