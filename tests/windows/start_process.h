// Starts a program of the Windows tests with its standard input from NUL and
// its standard output and error on a handle of the test's, every inheritable
// handle passed on. Each argument goes in double quotes as it is: one that ends
// in a backslash or holds a quote would be split otherwise.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace windows_test {

// The started process's handle, or nullptr when it could not start. `dir` is
// its current folder (nullptr: this process's); `flags` are CreateProcess's.
inline HANDLE startWithOutput(const std::string& exe, const std::vector<std::string>& arguments,
                              HANDLE output, const char* dir, DWORD flags) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE none = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                            OPEN_EXISTING, 0, nullptr);
  std::string line = "\"" + exe + "\"";
  for (const std::string& a : arguments) line += " \"" + a + "\"";
  STARTUPINFOA start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = none;
  start.hStdOutput = start.hStdError = output;
  PROCESS_INFORMATION process{};
  const bool started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, flags, nullptr,
                                      dir, &start, &process) != 0;
  if (none != INVALID_HANDLE_VALUE) CloseHandle(none);
  if (!started) return nullptr;
  CloseHandle(process.hThread);
  return process.hProcess;
}

}  // namespace windows_test
