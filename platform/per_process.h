// An object of which each process has its own: a process made by fork gets a
// fresh one at its first use and leaves its parent's copy alone (never used, never
// destroyed), since a fork copies the parent's memory but not its threads, and a
// copied pool of worker threads would wait forever for threads that are not
// there. The object of the process that made it is destroyed at its exit.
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
  // A use after this (a stream the C library flushes after the static objects are
  // gone) makes a fresh object, which is then never destroyed.
  ~PerProcess() {
    if (object_ != nullptr && owner_ == getpid()) delete object_;
    object_ = nullptr;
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
