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

#include <sys/types.h>
#include <unistd.h>

namespace platform {

template <typename T>
class PerProcess {
 public:
  PerProcess() = default;
  PerProcess(const PerProcess&) = delete;
  PerProcess& operator=(const PerProcess&) = delete;
  ~PerProcess() {
    if (object_ != nullptr && owner_ == getpid()) object_->finish();
  }

  T& get() {
    const pid_t self = getpid();
    if (object_ == nullptr || owner_ != self) {
      object_ = new T;
      owner_ = self;
    }
    return *object_;
  }

 private:
  T* object_ = nullptr;
  pid_t owner_ = 0;
};

}  // namespace platform
