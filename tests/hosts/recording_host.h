// A host for tests that writes every call of a run that changes files, names or
// what is durable to an operation log (one record per call that succeeded, in the
// order the calls ended, worker threads and processes included), so that a test
// can later build the file system a power cut at any point of the run would have
// left (tests/hosts/crash_model.h). It can also refuse every second name (link)
// with EPERM, as a file system without hard links does.
//
// A record is a line "kind pid fd offset result how pathLength toLength dataLength"
// followed by the path, the second path and the bytes written.
#pragma once

#include <fcntl.h>
#include <unistd.h>
#ifndef O_CLOEXEC
#define O_CLOEXEC 0  // Windows: the log's descriptor is no inheritable handle
#endif

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "hosts/failing_host.h"

namespace test_host {

class RecordingHost : public FailingHost {
 public:
  // `logPath` empty: nothing is recorded.
  // `refuseLinks`: every second name is refused (EPERM), as on a file system
  // without hard links; `syncApart`: the file system cannot be synced whole
  // (ENOSYS), so each file is synced on its own.
  RecordingHost(SharedCounts& counts, uint64_t at, Fault fault, const std::string& logPath,
                bool refuseLinks, Choice choice = {}, bool syncApart = false)
      : FailingHost(counts, at, fault, choice), refuseLinks_(refuseLinks), syncApart_(syncApart) {
    if (!logPath.empty())
      log_ = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  }

  bool admit(Call call, Args& a) override {
    if (!FailingHost::admit(call, a)) return false;
    if (refuseLinks_ && call == Call::link) {
      errno = EPERM;
      return false;
    }
    if (syncApart_ && call == Call::syncFileSystem) {
      errno = ENOSYS;
      return false;
    }
    return true;
  }

  void done(Call call, const Args& a, int64_t result) override {
    if (log_ < 0 || result < 0 || !recorded(call)) return;
    const std::string path = a.path ? *a.path : "", to = a.to ? *a.to : "";
    const std::size_t dataLength = isWrite(call) ? static_cast<std::size_t>(result) : 0;
    char head[200];
    const int n = std::snprintf(head, sizeof head, "%s %d %d %lld %lld %u %zu %zu %zu\n",
                                kCallNames[static_cast<int>(call)], static_cast<int>(getpid()),
                                a.fd, static_cast<long long>(a.offset),
                                static_cast<long long>(result), a.how, path.size(), to.size(),
                                dataLength);
    std::string record(head, static_cast<std::size_t>(n));
    record += path;
    record += to;
    if (dataLength > 0) record.append(static_cast<const char*>(a.data), dataLength);
    std::lock_guard<std::mutex> hold(mutex_);
    for (std::size_t sent = 0; sent < record.size();) {
      const ssize_t w = ::write(log_, record.data() + sent, record.size() - sent);
      if (w <= 0 && errno != EINTR) break;
      if (w > 0) sent += static_cast<std::size_t>(w);
    }
  }

 private:
  static bool recorded(Call c) {
    switch (c) {
      case Call::open:
      case Call::close:
      case Call::duplicate:
      case Call::writeAt:
      case Call::writeGatheredAt:
      case Call::sync:
      case Call::syncData:
      case Call::syncFileSystem:
      case Call::resize:
      case Call::rename:
      case Call::renameNoReplace:
      case Call::link:
      case Call::remove:
        return true;
      default:
        return false;
    }
  }

  bool refuseLinks_;
  bool syncApart_;
  int log_ = -1;
  std::mutex mutex_;
};

}  // namespace test_host
