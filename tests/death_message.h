// Death tests match the output of the dying program with a regular expression;
// this turns a literal message into one.
#pragma once

#include <string>

inline std::string literalPattern(const std::string& text) {
  std::string pattern;
  for (char c : text) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) pattern += '\\';
    pattern += c;
  }
  return pattern;
}
