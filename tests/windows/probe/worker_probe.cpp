// A program of the Windows tests that runs WorkerProcesses on the Windows host as
// talviren.exe does: each worker is this program started again with the same
// command line, so the worker's behaviour is chosen by the arguments. It prints
// one line per answer ("answer <worker> <answered> <status> <data> | <output>"),
// which tests/windows/worker_protocol_test.cpp checks.
//
//   worker_probe exchange <workers> <requests...>  each request to the next worker;
//                                                  "die:N" ends its worker with N,
//                                                  "dieanswering:N" ends it with N
//                                                  while its 64 MiB answer goes up,
//                                                  "big:N" answers N bytes (and
//                                                  prints them)
//   worker_probe passon 1                          a stop request of this program
//                                                  alone reaches its worker
//   worker_probe orphan <workers>                  each worker gives its process id
//                                                  and sleeps on a request; this
//                                                  program then ends at once
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/stop_signals.h"
#include "platform/win32/stop_requests.h"
#include "platform/workers.h"

namespace {

std::string serve(const std::string& request) {
  if (request.rfind("die:", 0) == 0) _exit(std::atoi(request.c_str() + 4));
  if (request.rfind("big:", 0) == 0) {
    const std::string big(static_cast<std::size_t>(std::atoi(request.c_str() + 4)), 'b');
    std::fputs(big.c_str(), stdout);
    return big;
  }
  if (request == "pid") return std::to_string(GetCurrentProcessId());
  // Waits (20 s at most) for a stop request, which only its starter gets.
  if (request == "untilstopped") {
    for (int waited = 0; platform::stopSignal() == 0 && waited < 20'000; waited += 10) Sleep(10);
    return "stopped " + std::to_string(platform::stopSignal());
  }
  if (request == "sleep") Sleep(60'000);
  // A worker that dies while its long answer goes up the pipe.
  if (request.rfind("dieanswering:", 0) == 0) {
    const int status = std::atoi(request.c_str() + 13);
    CreateThread(nullptr, 0, [](void* code) -> DWORD {
      Sleep(50);
      TerminateProcess(GetCurrentProcess(), static_cast<UINT>(reinterpret_cast<uintptr_t>(code)));
      return 0;
    }, reinterpret_cast<void*>(static_cast<uintptr_t>(status)), 0, nullptr);
    return std::string(64u << 20, 'd');
  }
  std::printf("out:%s", request.c_str());
  return "data:" + request;
}

void show(const platform::WorkerProcesses::Answer& a) {
  std::printf("answer %d %d %d %s | %s\n", a.worker, a.answered ? 1 : 0, a.status,
              a.data.size() > 64 ? ("size " + std::to_string(a.data.size())).c_str() : a.data.c_str(),
              a.output.size() > 64 ? ("size " + std::to_string(a.output.size())).c_str() : a.output.c_str());
}

int exchange(int count, const std::vector<std::string>& requests) {
  platform::WorkerProcesses workers;
  if (!workers.start(count, serve)) return 10;
  std::printf("started %d\n", workers.count());
  // One request at a time, to the workers in turn; a request that cannot be sent is shown.
  int next = 0;
  for (const std::string& request : requests) {
    const int worker = next++ % workers.count();
    if (!workers.send(worker, request)) {
      std::printf("unsent %d %s\n", worker, request.c_str());
      continue;
    }
    show(workers.next());
  }
  std::fflush(stdout);
  return 0;
}

// A stop request that reaches this program alone (its handler's path, as for a
// Ctrl-Break sent to it only) is passed on to the worker serving a request.
int passOn() {
  platform::WorkerProcesses workers;
  if (!workers.start(1, serve)) return 10;
  workers.send(0, "untilstopped");
  Sleep(200);
  platform::win32::takeConsoleEvent(CTRL_BREAK_EVENT);
  show(workers.next());
  std::fflush(stdout);
  return 0;
}

int orphan(int count) {
  platform::WorkerProcesses workers;
  if (!workers.start(count, serve)) return 10;
  for (int i = 0; i < workers.count(); ++i) {
    workers.send(i, "pid");
    const platform::WorkerProcesses::Answer a = workers.next();
    std::printf("pid %s\n", a.data.c_str());
  }
  for (int i = 0; i < workers.count(); ++i) workers.send(i, "sleep");
  std::fflush(stdout);
  TerminateProcess(GetCurrentProcess(), 3);  // no stop of the workers, no clean-up
  return 3;
}

}  // namespace

int main(int argc, char** argv) {
  platform::catchStopSignals();
  if (argc < 3) return 64;
  const std::string mode = argv[1];
  const int count = std::atoi(argv[2]);
  if (mode == "exchange") return exchange(count, std::vector<std::string>(argv + 3, argv + argc));
  if (mode == "orphan") return orphan(count);
  if (mode == "passon") return passOn();
  return 64;
}
