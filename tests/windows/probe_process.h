// A program of the Windows tests (a probe) started with its standard output on a
// pipe, whose first line the test waits for, and killed, as a kill -9 would end
// it, when the object goes.
#pragma once

#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

#include "windows/start_process.h"

namespace windows_test {

class ProbeProcess {
 public:
  ProbeProcess(const std::string& exe, const std::vector<std::string>& arguments) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE writer = nullptr;
    if (!CreatePipe(&reader_, &writer, &inherit, 0)) return;
    SetHandleInformation(reader_, HANDLE_FLAG_INHERIT, 0);
    // Without a console: a test that has none (it gave its own up) would have
    // one made for the probe, by a process of the system's that inherits the
    // probe's handles and outlives it (under wine), and so would keep its holds.
    process_ = startWithOutput(exe, arguments, writer, nullptr, DETACHED_PROCESS);
    CloseHandle(writer);
  }
  ~ProbeProcess() {
    kill();
    if (reader_ != nullptr) CloseHandle(reader_);
  }
  ProbeProcess(const ProbeProcess&) = delete;
  ProbeProcess& operator=(const ProbeProcess&) = delete;

  // The first line it prints (without its end), waited for 30 s at most; empty
  // when it ends or the time runs out first.
  std::string firstLine() {
    std::string line;
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (process_ != nullptr && std::chrono::steady_clock::now() < giveUpAt) {
      DWORD waiting = 0;
      if (!PeekNamedPipe(reader_, nullptr, 0, nullptr, &waiting, nullptr)) return {};
      if (waiting == 0) {
        Sleep(5);
        continue;
      }
      char c = 0;
      DWORD got = 0;
      if (!ReadFile(reader_, &c, 1, &got, nullptr) || got == 0) return {};
      if (c == '\n') return line;
      if (c != '\r') line += c;
    }
    return {};
  }
  // Ends it at once (TerminateProcess) and waits until it has ended.
  void kill() {
    if (process_ == nullptr) return;
    TerminateProcess(process_, 137);
    WaitForSingleObject(process_, INFINITE);
    CloseHandle(process_);
    process_ = nullptr;
  }

 private:
  HANDLE process_ = nullptr;
  HANDLE reader_ = nullptr;
};

}  // namespace windows_test
