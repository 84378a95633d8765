// A host for tests that counts the calls of a whole run, worker processes
// included (the counters live in a mapping shared with every process forked from
// the one that made it), and can make the Nth call fail: with EIO, ENOSPC,
// EDQUOT, EROFS or EINTR, or, for a write, by taking only part of its bytes.
#pragma once

#include <sys/mman.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hosts/forwarding_host.h"

namespace test_host {

enum class Fault { none, eio, enospc, edquot, erofs, eintr, part };
constexpr const char* kFaultNames[] = {"none", "eio", "enospc", "edquot", "erofs", "eintr", "part"};
constexpr int kFaultCount = sizeof kFaultNames / sizeof kFaultNames[0];

inline int errorOf(Fault f) {
  switch (f) {
    case Fault::eio:
      return EIO;
    case Fault::enospc:
      return ENOSPC;
    case Fault::edquot:
      return EDQUOT;
    case Fault::erofs:
      return EROFS;
    case Fault::eintr:
      return EINTR;
    default:
      return EIO;
  }
}

// Counters shared by every process of the run.
struct SharedCounts {
  std::atomic<uint64_t> calls;
  std::atomic<uint64_t> byCall[kCallCount];
  std::atomic<uint64_t> injected;  // the call number that was failed, 0 for none
  std::atomic<int> injectedCall;
};

inline SharedCounts* mapSharedCounts() {
  void* p = mmap(nullptr, sizeof(SharedCounts), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS,
                 -1, 0);
  if (p == MAP_FAILED) return nullptr;
  return new (p) SharedCounts{};
}

// Calls that are counted and may be failed: every call that asks the system for
// something, not the ones that only tell the layer about the host.
inline bool counted(Call c) {
  return c != Call::onEveryFork && c != Call::exitNow && c != Call::standardOutput &&
         c != Call::isTerminal && c != Call::processorCount && c != Call::stopRequest;
}

inline bool isWrite(Call c) {
  return c == Call::writeAt || c == Call::writeGatheredAt || c == Call::send;
}

class FailingHost : public ForwardingHost {
 public:
  // Fails call number `at` (from 1; 0: none) with `fault`.
  FailingHost(SharedCounts& counts, uint64_t at, Fault fault)
      : counts_(counts), at_(at), fault_(fault) {}

  bool admit(Call call, Args& a) override {
    if (!counted(call)) return true;
    counts_.byCall[static_cast<int>(call)].fetch_add(1, std::memory_order_relaxed);
    const uint64_t n = counts_.calls.fetch_add(1, std::memory_order_relaxed) + 1;
    if (n != at_ || fault_ == Fault::none) return true;
    counts_.injected.store(n);
    counts_.injectedCall.store(static_cast<int>(call));
    if (fault_ == Fault::part && isWrite(call) && a.size > 1) {
      a.size /= 2;
      return true;
    }
    errno = errorOf(fault_);
    return false;
  }

 private:
  SharedCounts& counts_;
  uint64_t at_;
  Fault fault_;
};

// The plan of a run from the environment: TALVIREN_TEST_FAULT="N:kind" (kind one
// of kFaultNames), or nothing for a run that only counts.
inline bool parsePlan(const char* text, uint64_t& at, Fault& fault) {
  at = 0;
  fault = Fault::none;
  if (text == nullptr || *text == '\0') return true;
  char* end = nullptr;
  at = std::strtoull(text, &end, 10);
  if (end == text || *end != ':') return false;
  for (int k = 0; k < kFaultCount; ++k)
    if (std::strcmp(end + 1, kFaultNames[k]) == 0) {
      fault = static_cast<Fault>(k);
      return true;
    }
  return false;
}

}  // namespace test_host
