// Runs the real talviren executable in a directory with given standard input and
// collects its standard output and exit status (or the signal that ended it).
// On Windows the program is started directly (CreateProcess), not through a shell.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace exe {

struct Run {
  int status = -1;  // exit status, or -1 when a signal ended the program
  int signal = 0;
  std::string out;
};

#ifndef _WIN32
inline std::string shellQuoted(const std::string& text) {
  std::string q = "'";
  for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}
#endif

#ifdef _WIN32
// One argument as the C library of Windows splits a command line: in quotes,
// with the backslashes before a quote (and before the closing quote) doubled.
inline std::wstring quotedArgument(const std::wstring& text) {
  std::wstring q = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : text) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    q.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    q += c;
  }
  q.append(2 * backslashes, L'\\');
  return q + L"\"";
}

inline std::wstring wideOf(const std::string& text) {
  if (text.empty()) return {};
  const int length = MultiByteToWideChar(CP_OEMCP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_OEMCP, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

inline std::string narrowOf(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int length = WideCharToMultiByte(CP_OEMCP, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_OEMCP, 0, wide.data(), size, text.data(), length, nullptr, nullptr);
  return text;
}

// A program named without a folder is the one beside the running test program.
inline std::wstring programPath(const std::string& exe) {
  if (exe.find_first_of("/\\") != std::string::npos) return wideOf(exe);
  wchar_t self[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path(self, length);
  return path.substr(0, path.find_last_of(L"\\/") + 1) + wideOf(exe);
}

inline HANDLE inheritable(const std::wstring& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     &inherit, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Runs `exe` (the built program unless another copy is named) in `dir`. A
// `prefix` of shell text has no meaning here: tests that need one skip on Windows.
// Standard error is collected with standard output unless `withErrors` is false.
inline Run run(const std::string& exe, const std::string& dir,
               const std::vector<std::string>& arguments, const std::string& input = "",
               const std::string& prefix = "", bool withErrors = true) {
  Run result;
  if (!prefix.empty()) return result;
  const std::string in = dir + "/.stdin", out = dir + "/.stdout";
  std::ofstream(in, std::ios::binary) << input;
  const std::wstring program = programPath(exe);
  std::wstring line = quotedArgument(program);
  for (const auto& a : arguments) line += L" " + quotedArgument(wideOf(a));
  HANDLE input_ = inheritable(wideOf(in), GENERIC_READ, OPEN_EXISTING);
  HANDLE output = inheritable(wideOf(out), GENERIC_WRITE, CREATE_ALWAYS);
  HANDLE errors = withErrors ? output : inheritable(L"NUL", GENERIC_WRITE, OPEN_EXISTING);
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = input_;
  start.hStdOutput = output;
  start.hStdError = errors;
  PROCESS_INFORMATION process{};
  const std::wstring folder = wideOf(dir);
  // Under wine a launch can fail now and then while many processes come and go:
  // it is tried three times, and a launch that never came says why.
  bool started = false;
  DWORD launchError = 0;
  for (int attempt = 0; attempt < 3 && !started; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                             folder.c_str(), &start, &process) != 0;
    if (!started) launchError = GetLastError();
  }
  if (started) {
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    result.status = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(input_);
  CloseHandle(output);
  if (!withErrors) CloseHandle(errors);
  std::ifstream o(out, std::ios::binary);
  result.out.assign(std::istreambuf_iterator<char>(o), {});
  o.close();
  if (!started) result.out += "(the program could not be started: error " + std::to_string(launchError) + ")\n";
  std::remove(in.c_str());
  std::remove(out.c_str());
  return result;
}
#else
// Runs `exe` (the built program unless another copy is named). `prefix` is shell
// text put before the program (for example "ulimit -f 8;"). Standard error is
// collected with standard output unless `withErrors` is false (then it is dropped).
inline Run run(const std::string& exe, const std::string& dir,
               const std::vector<std::string>& arguments, const std::string& input = "",
               const std::string& prefix = "", bool withErrors = true) {
  std::string in = dir + "/.stdin", out = dir + "/.stdout";
  std::ofstream(in, std::ios::binary) << input;
  std::string command = "cd " + shellQuoted(dir) + " && " + prefix + " " + shellQuoted(exe);
  for (const auto& a : arguments) command += " " + shellQuoted(a);
  command += " <" + shellQuoted(in) + " >" + shellQuoted(out) + (withErrors ? " 2>&1" : " 2>/dev/null");
  int raw = std::system(("/bin/bash -c " + shellQuoted(command)).c_str());
  Run result;
  if (WIFEXITED(raw)) {
    result.status = WEXITSTATUS(raw);
    if (result.status > 128) result.signal = result.status - 128;  // the shell reports a signal so
  }
  std::ifstream o(out, std::ios::binary);
  result.out.assign(std::istreambuf_iterator<char>(o), {});
  std::remove(in.c_str());
  std::remove(out.c_str());
  return result;
}

// Runs `exe` in `dir` with no input, its output collected as run() collects it,
// without a shell: past `cpuSeconds` of processor time the kernel ends it (as
// `ulimit -t` has it), and past `wallSeconds` on the clock it is killed and its
// status is 124 (as `timeout` reports it). For tests that run the program many
// times: a shell and `timeout` around each run cost as much as the run.
inline Run runLimited(const std::string& exe, const std::string& dir,
                      const std::vector<std::string>& arguments, int cpuSeconds, int wallSeconds) {
  const std::string out = dir + "/.stdout";
  std::vector<char*> argv{const_cast<char*>(exe.c_str())};
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int input = open("/dev/null", O_RDONLY);
    const int output = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const rlimit cpu{static_cast<rlim_t>(cpuSeconds), static_cast<rlim_t>(cpuSeconds)};
    if (input < 0 || output < 0 || chdir(dir.c_str()) != 0 || setrlimit(RLIMIT_CPU, &cpu) != 0)
      _exit(126);
    dup2(input, 0);
    dup2(output, 1);
    dup2(output, 2);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  Run result;
  if (pid < 0) return result;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(wallSeconds);
  int raw = 0;
  pid_t got = 0;
  while ((got = waitpid(pid, &raw, WNOHANG)) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &raw, 0);
      result.status = 124;
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  if (got == pid) {
    if (WIFEXITED(raw)) result.status = WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) result.signal = WTERMSIG(raw);
  }
  std::ifstream o(out, std::ios::binary);
  result.out.assign(std::istreambuf_iterator<char>(o), {});
  std::remove(out.c_str());
  return result;
}

#endif

inline Run talviren(const std::string& dir, const std::vector<std::string>& arguments,
                    const std::string& input = "", const std::string& prefix = "") {
  return run(TALVIREN_EXE, dir, arguments, input, prefix);
}

}  // namespace exe
