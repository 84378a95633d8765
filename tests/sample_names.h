// The sample drawings as test parameters: "ac1002-plain" ... "ac1009-quirks",
// and test names made from them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "samples.h"

namespace samples {

inline std::vector<std::string> drawingNames() {
  std::vector<std::string> names;
  for (const std::string& v : versions()) {
    names.push_back(v + "-plain");
    names.push_back(v + "-quirks");
  }
  return names;
}

inline std::string testName(const ::testing::TestParamInfo<std::string>& info) {
  std::string s = info.param;
  for (char& c : s)
    if (c == '-') c = '_';
  return s;
}

}  // namespace samples
