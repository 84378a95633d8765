// Runs the real talviren executable in a directory with given standard input and
// collects its standard output and exit status (or the signal that ended it).
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace exe {

struct Run {
  int status = -1;  // exit status, or -1 when a signal ended the program
  int signal = 0;
  std::string out;
};

inline std::string shellQuoted(const std::string& text) {
  std::string q = "'";
  for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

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

inline Run talviren(const std::string& dir, const std::vector<std::string>& arguments,
                    const std::string& input = "", const std::string& prefix = "") {
  return run(TALVIREN_EXE, dir, arguments, input, prefix);
}

}  // namespace exe
