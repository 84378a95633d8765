// The console's control events as stop requests, and the stop word of the workers.
#include "platform/win32/stop_requests.h"

#include <atomic>
#include <csignal>
#include <cwchar>

namespace platform::win32 {
namespace {

constexpr int kConsoleClosed = 1;  // SIGHUP's number on POSIX
#ifdef SIGBREAK
constexpr int kBreak = SIGBREAK;
#else
constexpr int kBreak = 21;
#endif

struct EventSignal {
  DWORD event;
  int signal;
  const char* name;
};
constexpr EventSignal kEvents[] = {
    {CTRL_C_EVENT, SIGINT, "Ctrl-C"},
    {CTRL_BREAK_EVENT, kBreak, "Ctrl-Break"},
    {CTRL_CLOSE_EVENT, kConsoleClosed, "the closing of the console"},
};

std::atomic<int> gFirst{0};
std::atomic<int> gCount{0};
std::atomic<bool> gWake{false};
std::atomic<bool> gEndOnSecond{true};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the handler runs on a thread of the system's and only touches lock-free atomics");

volatile LONG* mapWord(HANDLE mapping) {
  if (mapping == nullptr) return nullptr;
  return static_cast<volatile LONG*>(MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(LONG)));
}

// The starter's stop word, in a worker (read once, at the first look).
volatile LONG* passedWord() {
  static volatile LONG* const word = [] () -> volatile LONG* {
    wchar_t text[32];
    const DWORD length = GetEnvironmentVariableW(kStopWordVariable, text, 32);
    if (length == 0 || length >= 32) return nullptr;
    SetEnvironmentVariableW(kStopWordVariable, nullptr);  // the worker's own workers get their own
    wchar_t* end = nullptr;
    const unsigned long long value = std::wcstoull(text, &end, 10);
    if (end == text || *end != L'\0') return nullptr;
    // A variable set by hand names no mapping: the view then fails and none is read.
    return mapWord(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(value)));
  }();
  return word;
}

struct WorkersWord {
  HANDLE mapping = nullptr;
  volatile LONG* word = nullptr;
};

WorkersWord& workersWord() {
  static WorkersWord made = [] {
    WorkersWord w;
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    w.mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, &inherit, PAGE_READWRITE, 0, sizeof(LONG), nullptr);
    w.word = mapWord(w.mapping);
    if (w.word == nullptr && w.mapping != nullptr) {
      CloseHandle(w.mapping);
      w.mapping = nullptr;
    }
    return w;
  }();
  return made;
}

BOOL WINAPI onConsoleEvent(DWORD event) { return takeConsoleEvent(event); }

}  // namespace

int signalOfConsoleEvent(DWORD event) {
  for (const EventSignal& e : kEvents)
    if (e.event == event) return e.signal;
  return 0;
}

const char* consoleStopName(int signal) {
  for (const EventSignal& e : kEvents)
    if (e.signal == signal) return e.name;
  return nullptr;
}

void catchConsoleEvents() {
  static const bool caught = SetConsoleCtrlHandler(onConsoleEvent, TRUE) != 0;
  static_cast<void>(caught);
  stopEvent();
  stopRequest();  // a worker takes its starter's stop word now, while it is handed over

}

BOOL takeConsoleEvent(DWORD event) {
  const int signal = signalOfConsoleEvent(event);
  if (signal == 0) return FALSE;  // the next handler (the system's default) takes it
  int none = 0;
  gFirst.compare_exchange_strong(none, signal);
  const bool repeated = gCount.fetch_add(1) > 0;
  gWake.store(true);
  SetEvent(stopEvent());
  if (repeated && gEndOnSecond.load()) TerminateProcess(GetCurrentProcess(), 128 + signal);
  // The system ends the process as soon as the handler returns from the close
  // of the console: the run winds down meanwhile, and its end ends the process.
  if (event == CTRL_CLOSE_EVENT) Sleep(INFINITE);
  return TRUE;
}

int stopRequest() {
  const int own = gFirst.load();
  if (own != 0) return own;
  volatile LONG* passed = passedWord();
  return passed != nullptr ? static_cast<int>(*passed) : 0;
}

bool takeStopWake() { return gWake.exchange(false); }

HANDLE stopEvent() {
  static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

HANDLE stopWordForWorkers() { return workersWord().mapping; }

bool passStopToWorkers(int signal) {
  volatile LONG* word = workersWord().word;
  if (word == nullptr) return false;
  InterlockedCompareExchange(word, signal, 0);
  return true;
}

void forgetStopRequests() {
  gFirst.store(0);
  gCount.store(0);
  gWake.store(false);
  gEndOnSecond.store(true);
  ResetEvent(stopEvent());
  if (volatile LONG* word = workersWord().word) InterlockedExchange(word, 0);
}

void keepRunningOnRepeats() { gEndOnSecond.store(false); }

}  // namespace platform::win32
