// Runs of the program on the failing host (talviren_hosted) side by side: each
// run in its own folder, with its own plan, its output collected in a file, and
// a time bound after which it is killed (a run that hangs is a failure too). On
// Windows, one run started, waited for or killed.
#pragma once

#ifdef _WIN32
#include <windows.h>

#include "windows/start_process.h"
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace hosted {

struct Plan {
  std::string dir;
  std::vector<std::string> arguments;
  std::vector<std::pair<std::string, std::string>> environment;
};

struct Result {
  int status = -1;  // exit status, or 128 + the signal that ended the run
  bool timedOut = false;
  std::string out;
};

#ifdef _WIN32
using RunId = HANDLE;  // the run's process; nullptr when it could not start

// The plan's variables are set in this process for the moment of the start, so
// that the run inherits them.
inline RunId startRun(const std::string& exe, const Plan& plan) {
  const std::string out = plan.dir + "/.out";
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE file = CreateFileA(out.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  std::vector<std::pair<std::string, std::string>> before;
  for (const auto& [name, value] : plan.environment) {
    char old[4096];
    const DWORD length = GetEnvironmentVariableA(name.c_str(), old, sizeof old);
    before.emplace_back(name, length > 0 && length < sizeof old ? std::string(old, length) : std::string());
    SetEnvironmentVariableA(name.c_str(), value.c_str());
  }
  const RunId run = windows_test::startWithOutput(exe, plan.arguments, file, plan.dir.c_str(), 0);
  for (const auto& [name, value] : before)
    SetEnvironmentVariableA(name.c_str(), value.empty() ? nullptr : value.c_str());
  CloseHandle(file);
  return run;
}

// The run's exit status once it has ended (-1 when it could not be waited for).
inline int waitRun(RunId run) {
  DWORD code = 0;
  const bool ended = run != nullptr && WaitForSingleObject(run, INFINITE) == WAIT_OBJECT_0 &&
                     GetExitCodeProcess(run, &code);
  if (run != nullptr) CloseHandle(run);
  return ended ? static_cast<int>(code) : -1;
}

// Ends the run's first process at once, as a kill -9 would.
inline void killRun(RunId run) { TerminateProcess(run, 137); }
#else
using RunId = pid_t;

inline pid_t startRun(const std::string& exe, const Plan& plan) {
  const std::string out = plan.dir + "/.out";
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int null = open("/dev/null", O_RDONLY);
  const int file = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (null < 0 || file < 0 || chdir(plan.dir.c_str()) != 0) _exit(126);
  dup2(null, 0);
  dup2(file, 1);
  dup2(file, 2);
  for (const auto& [name, value] : plan.environment) setenv(name.c_str(), value.c_str(), 1);
  std::vector<char*> argv{const_cast<char*>(exe.c_str())};
  for (const std::string& a : plan.arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(exe.c_str(), argv.data());
  _exit(127);
}

// The run's exit status once it has ended, or 128 + the signal that ended it
// (-1 when it could not be waited for).
inline int waitRun(RunId run) {
  int raw = 0;
  if (waitpid(run, &raw, 0) != run) return -1;
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

inline void killRun(RunId run) { kill(run, SIGKILL); }

// Runs every plan, at most `parallel` at a time; each result in plan order.
inline std::vector<Result> runAll(const std::string& exe, const std::vector<Plan>& plans,
                                  int parallel,
                                  std::chrono::seconds bound = std::chrono::seconds(30)) {
  using Clock = std::chrono::steady_clock;
  std::vector<Result> results(plans.size());
  struct Running {
    pid_t pid;
    std::size_t index;
    Clock::time_point started;
  };
  std::vector<Running> running;
  std::size_t next = 0;
  while (next < plans.size() || !running.empty()) {
    while (next < plans.size() && static_cast<int>(running.size()) < parallel) {
      running.push_back(Running{startRun(exe, plans[next]), next, Clock::now()});
      ++next;
    }
    bool reaped = false;
    for (std::size_t r = 0; r < running.size(); ++r) {
      int raw = 0;
      const pid_t got = waitpid(running[r].pid, &raw, WNOHANG);
      if (got == 0 && Clock::now() - running[r].started > bound) {
        kill(running[r].pid, SIGKILL);
        results[running[r].index].timedOut = true;
        continue;
      }
      if (got != running[r].pid) continue;
      Result& result = results[running[r].index];
      result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      std::ifstream in(plans[running[r].index].dir + "/.out", std::ios::binary);
      result.out.assign(std::istreambuf_iterator<char>(in), {});
      running.erase(running.begin() + static_cast<long>(r));
      reaped = true;
      break;
    }
    if (!reaped) std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return results;
}
#endif

}  // namespace hosted
