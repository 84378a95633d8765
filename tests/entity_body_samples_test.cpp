// The body fields of every entity of every sample drawing, read through
// openDrawing and readEntity, in the entities section and in the block definition
// of every live BLOCK entry: each holds what its JSON file lists.
#include <gtest/gtest.h>

#include <string>

#include "body_json.h"
#include "frame/library_state.h"
#include "frame/parts.h"
#include "frame_fixture.h"
#include "json.h"
#include "samples.h"

namespace {

constexpr uint8_t kEndblk = 13;

struct SampleCase {
  int16_t version;
  const char* kind;
};
void PrintTo(const SampleCase& c, std::ostream* os) { *os << c.version << " " << c.kind; }
std::string sampleName(const SampleCase& c) {
  return samples::versions()[static_cast<std::size_t>(c.version)] + "-" + c.kind;
}
std::string caseName(const testing::TestParamInfo<SampleCase>& info) {
  return samples::versions()[static_cast<std::size_t>(info.param.version)] + "_" + info.param.kind;
}

// The types that have no body in the version keep whatever the buffer held.
bool hasBody(const std::string& type, int16_t version) {
  if (type == "3DLINE" || type == "3DFACE" || type == "DIMENSION") return version >= dwg::AC1003;
  if (type == "VIEWPORT") return version == dwg::AC1009;
  return true;
}

class EntityBodySamples : public ::testing::TestWithParam<SampleCase> {
 protected:
  void SetUp() override {
    TALVIREN_REQUIRE_SAMPLES();
    ASSERT_TRUE(run.ok);
    json = testjson::load(samples::path(sampleName(GetParam()) + ".json"));
    in = dwg::openDrawing(samples::path(sampleName(GetParam()) + ".dwg").c_str());
    ASSERT_NE(in, 0) << "LibraryStatus " << dwg::LibraryStatus;
  }
  // Reads the next entity and checks its body against `listed`.
  void expectNext(const testjson::Value& listed) {
    ASSERT_EQ(dwg::readEntity(in), 1);
    if (hasBody(listed["type"].text, GetParam().version)) bodyjson::expectBody(listed, *dwg::lib().entityData);
  }

  frame::LibraryRun run;
  testjson::Value json;
  dwg::DrawingHandle in = 0;
};

TEST_P(EntityBodySamples, EntitiesSection) {
  const testjson::Value& entities = json["entities"];
  ASSERT_EQ(dwg::rewindEntities(in), 1);
  for (std::size_t n = 0; n < entities.size(); ++n) {
    SCOPED_TRACE(::testing::Message() << "entity " << n);
    expectNext(entities[n]);
  }
  EXPECT_EQ(dwg::readEntity(in), 0);
}

TEST_P(EntityBodySamples, BlockDefinitions) {
  const testjson::Value& blocks = json["blocks"];
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    if (blocks[b]["erased"].boolean) continue;  // the copy never reads an erased entry's definition
    const auto index = static_cast<int16_t>(blocks[b]["index"].number);
    SCOPED_TRACE(::testing::Message() << "block " << index);
    ASSERT_EQ(dwg::readBlockAt(in, index), 1);
    ASSERT_EQ(dwg::seekBlockEntities(in), 1);
    const testjson::Value& listed = blocks[b]["entities"];
    for (std::size_t n = 0; n < listed.size(); ++n) {
      SCOPED_TRACE(::testing::Message() << "entity " << n);
      expectNext(listed[n]);
    }
    EXPECT_EQ(dwg::lib().entity->type, kEndblk);
    dwg::endBlockEntities(in);
  }
}

const SampleCase kCases[] = {
    {dwg::AC1002, "plain"},  {dwg::AC1003, "plain"},  {dwg::AC1004, "plain"},  {dwg::AC1006, "plain"},
    {dwg::AC1009, "plain"},  {dwg::AC1002, "quirks"}, {dwg::AC1003, "quirks"}, {dwg::AC1004, "quirks"},
    {dwg::AC1006, "quirks"}, {dwg::AC1009, "quirks"},
};
INSTANTIATE_TEST_SUITE_P(Samples, EntityBodySamples, ::testing::ValuesIn(kCases), caseName);

}  // namespace
