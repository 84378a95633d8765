// A copy of each sample drawing that changes nothing, through the driver's copy
// pass: the new file equals, byte for byte, the sample itself ("plain") or the
// copy the sample's makers expect ("quirks").
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/copy_pass.h"
#include "driver/library_start.h"
#include "frame_fixture.h"
#include "sample_names.h"
#include "samples.h"

namespace {

class SampleCopy : public ::testing::TestWithParam<std::string> {};

TEST_P(SampleCopy, UnchangedCopyHasTheExpectedBytes) {
  TALVIREN_REQUIRE_SAMPLES();
  const std::string name = GetParam();
  const bool quirks = name.find("quirks") != std::string::npos;
  ASSERT_EQ(driver::startLibrary(), 1);
  frame::TempDir dir;
  driver::Settings settings;
  settings.examineMenu = settings.examineFonts = settings.examineXrefs = false;
  driver::BatchOptions options;
  driver::RuleOptions rules{settings, options};
  std::string out = dir.file("COPY.DWG");
  EXPECT_EQ(driver::copyDrawing(rules, samples::path(name + ".dwg").c_str(), out.c_str()), 1);
  driver::stopLibrary();
  const std::vector<uint8_t> got = frame::readFile(out);
  const std::vector<uint8_t> want = samples::bytes(quirks ? name + ".expected.dwg" : name + ".dwg");
  ASSERT_EQ(got.size(), want.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (got[i] != want[i] && differing++ < 8) ADD_FAILURE() << "byte 0x" << std::hex << i;
  }
  EXPECT_EQ(differing, 0u);
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleCopy, ::testing::ValuesIn(samples::drawingNames()), samples::testName);

}  // namespace
