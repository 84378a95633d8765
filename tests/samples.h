// Where the tests find the sample drawings that may stand beside the clone. Tests
// that read them call TALVIREN_REQUIRE_SAMPLES() first: without the folder they
// are skipped with the reason.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace samples {

inline std::string dir() {
  if (const char* env = std::getenv("TALVIREN_SAMPLES")) return env;
  return TALVIREN_SAMPLES_DIR;
}
inline bool available() { return std::filesystem::is_directory(dir()); }
inline std::string path(const std::string& name) { return dir() + "/" + name; }
inline std::vector<uint8_t> bytes(const std::string& name) {
  std::ifstream in(path(name), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
// The five versions as the sample files name them.
inline const std::vector<std::string>& versions() {
  static const std::vector<std::string> v = {"ac1002", "ac1003", "ac1004", "ac1006", "ac1009"};
  return v;
}

}  // namespace samples

#define TALVIREN_REQUIRE_SAMPLES()                                                        \
  do {                                                                                    \
    if (!samples::available())                                                            \
      GTEST_SKIP() << "sample drawings not found at " << samples::dir()                   \
                   << " (they stand beside the repository; set TALVIREN_SAMPLES to use others)"; \
  } while (0)
