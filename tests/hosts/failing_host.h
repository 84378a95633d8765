// A host for tests that counts the calls of a whole run, worker processes
// included (the counters live in a mapping shared with every process forked from
// the one that made it; on Windows, a named mapping that the workers, this
// program started again, open by the name they inherit), and can make the Nth
// call fail: with EIO, ENOSPC, EDQUOT, EROFS or EINTR, or, for a write, by
// taking only part of its bytes.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <string>
#include <thread>

#include "hosts/forwarding_host.h"

namespace test_host {

// The sweep turns through the faults from eio to part; einval (a call the file
// system does not support) is for chosen calls only.
enum class Fault { none, eio, enospc, edquot, erofs, eintr, part, einval };
constexpr const char* kFaultNames[] = {"none",  "eio",  "enospc", "edquot",
                                       "erofs", "eintr", "part",  "einval"};
constexpr int kFaultCount = sizeof kFaultNames / sizeof kFaultNames[0];
constexpr int kSweptFaults = static_cast<int>(Fault::part);

inline int errorOf(Fault f) {
  switch (f) {
    case Fault::eio:
      return EIO;
    case Fault::enospc:
      return ENOSPC;
    case Fault::edquot:
#ifdef EDQUOT
      return EDQUOT;
#else
      return ENOSPC;  // a system without quotas' own error
#endif
    case Fault::erofs:
      return EROFS;
    case Fault::eintr:
      return EINTR;
    case Fault::einval:
      return EINVAL;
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
  std::atomic<uint64_t> chosen;  // calls of the chosen kind (see Choice)
  std::atomic<uint64_t> pauseCalls;  // calls of the kind a pause waits at (see Pause)
};

// A run held at one call, so that a test can order it against another run: the
// Nth call of one kind (over the whole run, workers included) first creates the
// file `go` + ".paused", then waits until the file `go` exists (a minute at most).
struct Pause {
  uint64_t at = 0;  // 0: no pause
  int call = -1;
  std::string go;
};

// Which calls the plan's number counts: every counted call, or only those of
// one kind, optionally only those on a folder's descriptor (the sync of a
// folder, say).
struct Choice {
  int call = -1;  // a Call, or -1 for every call
  bool onFolder = false;
};

#ifdef _WIN32
// The first process of the run names the mapping after itself and hands the
// name on in the environment; the system fills a new mapping with zeros.
inline SharedCounts* mapSharedCounts() {
  constexpr const char* kVariable = "TALVIREN_TEST_COUNTS";
  const char* handed = std::getenv(kVariable);
  const std::string name = handed != nullptr && *handed != '\0'
                               ? std::string(handed)
                               : "Local\\talviren-test-counts-" + std::to_string(GetCurrentProcessId());
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                      sizeof(SharedCounts), name.c_str());
  if (mapping == nullptr) return nullptr;
  const bool made = GetLastError() != ERROR_ALREADY_EXISTS;
  void* p = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(SharedCounts));
  if (p == nullptr) return nullptr;
  if (handed == nullptr) SetEnvironmentVariableA(kVariable, name.c_str());
  return made ? new (p) SharedCounts{} : static_cast<SharedCounts*>(p);
}
#else
inline SharedCounts* mapSharedCounts() {
  void* p = mmap(nullptr, sizeof(SharedCounts), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS,
                 -1, 0);
  if (p == MAP_FAILED) return nullptr;
  return new (p) SharedCounts{};
}
#endif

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
  FailingHost(SharedCounts& counts, uint64_t at, Fault fault, Choice choice = {})
      : counts_(counts), at_(at), fault_(fault), choice_(choice) {}

  void pauseAt(const Pause& pause) { pause_ = pause; }

  bool admit(Call call, Args& a) override {
    if (pause_.at != 0 && static_cast<int>(call) == pause_.call &&
        counts_.pauseCalls.fetch_add(1) + 1 == pause_.at)
      waitForGo();
    if (!counted(call)) return true;
    counts_.byCall[static_cast<int>(call)].fetch_add(1, std::memory_order_relaxed);
    uint64_t n = counts_.calls.fetch_add(1, std::memory_order_relaxed) + 1;
    if (choice_.call >= 0) {
      if (static_cast<int>(call) != choice_.call || (choice_.onFolder && !onFolder(a.fd)))
        return true;
      n = counts_.chosen.fetch_add(1, std::memory_order_relaxed) + 1;
    }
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
  static bool onFolder(int fd) {
    platform::HostFileInfo info;
    return fd >= 0 && real().infoOf(fd, info) == 0 && info.kind == platform::HostKind::directory;
  }

  void waitForGo() const {
    if (std::FILE* paused = std::fopen((pause_.go + ".paused").c_str(), "w")) std::fclose(paused);
    for (int tick = 0; tick < 6000; ++tick) {
      if (std::FILE* go = std::fopen(pause_.go.c_str(), "r")) {
        std::fclose(go);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  SharedCounts& counts_;
  Pause pause_;
  uint64_t at_;
  Fault fault_;
  Choice choice_;
};

// The plan of a run from the environment: TALVIREN_TEST_FAULT="N:kind" (kind one
// of kFaultNames) fails the Nth call of the run; "N:kind:call" the Nth call of
// that name (one of kCallNames), "N:kind:call@folder" the Nth of those made on a
// folder; nothing: a run that only counts.
// TALVIREN_TEST_PAUSE="N:call:path": the pause at the Nth call of that name.
inline bool parsePause(const char* text, Pause& pause) {
  pause = Pause{};
  if (text == nullptr || *text == '\0') return true;
  char* end = nullptr;
  pause.at = std::strtoull(text, &end, 10);
  if (end == text || *end != ':' || pause.at == 0) return false;
  const std::string rest = end + 1;
  const std::size_t colon = rest.find(':');
  if (colon == std::string::npos || colon + 1 == rest.size()) return false;
  for (int c = 0; c < kCallCount; ++c)
    if (rest.compare(0, colon, kCallNames[c]) == 0 && kCallNames[c][colon] == '\0') pause.call = c;
  pause.go = rest.substr(colon + 1);
  return pause.call >= 0;
}

inline bool parsePlan(const char* text, uint64_t& at, Fault& fault, Choice& choice) {
  at = 0;
  fault = Fault::none;
  choice = Choice{};
  if (text == nullptr || *text == '\0') return true;
  char* end = nullptr;
  at = std::strtoull(text, &end, 10);
  if (end == text || *end != ':') return false;
  std::string kind = end + 1;
  std::string call;
  if (const std::size_t colon = kind.find(':'); colon != std::string::npos) {
    call = kind.substr(colon + 1);
    kind.resize(colon);
    if (const std::size_t suffix = call.find("@folder");
        suffix != std::string::npos && suffix + 7 == call.size()) {
      choice.onFolder = true;
      call.resize(suffix);
    }
    for (int c = 0; c < kCallCount; ++c)
      if (call == kCallNames[c]) choice.call = c;
    if (choice.call < 0) return false;
  }
  for (int k = 0; k < kFaultCount; ++k)
    if (kind == kFaultNames[k]) {
      fault = static_cast<Fault>(k);
      return true;
    }
  return false;
}

}  // namespace test_host
