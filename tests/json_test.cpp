// The test JSON reader on a sample's decoded content.
#include <gtest/gtest.h>

#include "json.h"
#include "samples.h"

// Tries the reader on a short literal that mixes nesting, numbers, escapes and null, then on both
// JSON files of each sample version, where a header key is enough to pass.
TEST(TestJson, ParsesEscapesAndNesting) {
  auto v = testjson::parse(R"({"a": [1, -2.5e1, true, null], "s": "x\u00e9\"y"})");
  EXPECT_EQ(v["a"].size(), 4u);
  EXPECT_DOUBLE_EQ(v["a"][1].number, -25.0);
  EXPECT_TRUE(v["a"][2].boolean);
  EXPECT_TRUE(v["a"][3].isNull());
  // The escape gives one byte, E9, not UTF-8's two.
  EXPECT_EQ(v["s"].text, std::string("x\xe9\"y"));
}

TEST(TestJson, LoadsEverySample) {
  TALVIREN_REQUIRE_SAMPLES();
  for (const auto& ver : samples::versions()) {
    for (const char* kind : {"-plain.json", "-quirks.json"}) {
      auto v = testjson::load(samples::path(ver + kind));
      EXPECT_TRUE(v.has("header")) << ver << kind;
    }
  }
}
