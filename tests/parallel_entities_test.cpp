// The entities section copied on several processors, in process: with chunks of
// a few records up to a few KB, on one to four copying threads, every drawing
// (every version, the smallest records, many block definitions, the samples)
// gives the copy that the records copied one at a time give, byte for byte; a
// drawing damaged anywhere in its entities gives the same outcome and the same
// damage report. The cutting of the chunks on its own, on records built here.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "copy_pass_fixture.h"
#include "drawing_map.h"
#include "entities/entity_chunk.h"
#include "samples.h"
#include "tools/lib/drawing_maker.h"

namespace {

using dwg::ParallelEntities;

constexpr ParallelEntities kOneAtATime{std::numeric_limits<int64_t>::max(), 64 << 10, 0};
// From the smallest chunk, which a group of a polyline and its vertices always
// spans (each chunk is copied again with what the one before carries into it) and
// a larger record ends (the rest is copied one record at a time), to chunks that
// hold several groups whole.
constexpr ParallelEntities kSplits[] = {{0, 64, 1}, {0, 300, 3}, {0, 1500, 2}, {0, 8192, 4}};
// For the many damaged drawings: a chunk of a few records and one of several groups.
constexpr ParallelEntities kDamageSplits[] = {{0, 300, 3}, {0, 1500, 2}};

struct Outcome {
  int16_t result = 0;
  std::string bytes;
  std::string damage;
  int32_t chunks = 0;
};

class ParallelEntitiesTest : public CopyPassInProcessTest {
 protected:
  void TearDown() override {
    dwg::setParallelEntities(ParallelEntities{});
    CopyPassInProcessTest::TearDown();
  }

  Outcome copyWith(const std::string& input, const ParallelEntities& how) {
    dwg::setParallelEntities(how);
    std::filesystem::remove(at("out.dwg"));
    Outcome o;
    o.result = copy(input);
    if (o.result == 1) o.bytes = read("out.dwg");
    if (dwg::drawingDamaged()) o.damage = dwg::damageReason();
    o.chunks = dwg::lastParallelChunks();
    return o;
  }

  // Copies the input one record at a time and then in every split; the outcomes
  // must be the same. Returns the most chunks a split took.
  template <std::size_t N = std::size(kSplits)>
  int32_t expectSameCopies(const std::string& input,
                           const ParallelEntities (&splits)[N] = kSplits) {
    const Outcome one = copyWith(input, kOneAtATime);
    EXPECT_EQ(one.chunks, 0);
    int32_t most = 0;
    for (const ParallelEntities& split : splits) {
      SCOPED_TRACE("chunks of " + std::to_string(split.chunkBytes) + " bytes on " +
                   std::to_string(split.threads) + " threads");
      const Outcome o = copyWith(input, split);
      EXPECT_EQ(o.result, one.result);
      EXPECT_TRUE(o.bytes == one.bytes) << "the copies differ";
      EXPECT_EQ(o.damage, one.damage);
      most = std::max(most, o.chunks);
    }
    return most;
  }

  std::string made(const tools::DrawingPlan& shape, int16_t version) {
    tools::DrawingPlan plan = shape;
    plan.version = version;
    plan.output = at("made.dwg");
    EXPECT_TRUE(tools::makeDrawing(plan));
    return read("made.dwg");
  }
};

TEST_F(ParallelEntitiesTest, GeneratedDrawingsCopyAsOneRecordAtATime) {
  tools::DrawingPlan ordinary;
  ordinary.entityCount = 300;
  tools::DrawingPlan smallest;
  smallest.entityCount = 300;
  smallest.smallRecords = true;
  tools::DrawingPlan blocks;
  blocks.entityCount = 60;
  blocks.extraBlocks = 40;
  const struct {
    const char* name;
    tools::DrawingPlan plan;
  } kShapes[] = {{"ordinary", ordinary}, {"smallest records", smallest}, {"blocks", blocks}};
  for (int16_t version = 0; version < 5; ++version) {
    for (const auto& shape : kShapes) {
      SCOPED_TRACE(std::string(shape.name) + ", version " + std::to_string(version));
      tools::DrawingPlan plan = shape.plan;
      plan.seed = 11 + static_cast<uint64_t>(version);
      const std::string input = made(plan, version);
      EXPECT_GT(expectSameCopies(input), 0) << "a split copied nothing on several processors";
    }
  }
}

TEST_F(ParallelEntitiesTest, SampleDrawingsCopyAsOneRecordAtATime) {
  if (!samples::available()) GTEST_SKIP() << "sample drawings not found at " << samples::dir();
  int tried = 0;
  for (const auto& entry : std::filesystem::directory_iterator(samples::dir())) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".dwg" || name.find(".expected.") != std::string::npos)
      continue;
    SCOPED_TRACE(name);
    const std::vector<uint8_t> bytes = samples::bytes(name);
    expectSameCopies(std::string(bytes.begin(), bytes.end()));
    ++tried;
  }
  EXPECT_GT(tried, 0);
}

// Each entity record of the section damaged in turn, one way after another: the
// chunks stop at the damaged record and the records are read one at a time from
// there, so the report is the one of the copy made one record at a time.
TEST_F(ParallelEntitiesTest, DamageAnywhereInTheEntitiesIsReportedAsOneRecordAtATime) {
  const struct {
    const char* name;
    void (*apply)(std::string&, const dmap::EntitySpan&);
  } kDamages[] = {
      {"length one too long",
       [](std::string& b, const dmap::EntitySpan& e) { dmap::putWord(b, e.offset + 2, e.length + 1u); }},
      {"length shorter than a header",
       [](std::string& b, const dmap::EntitySpan& e) { dmap::putWord(b, e.offset + 2, 3); }},
      {"no entity type", [](std::string& b, const dmap::EntitySpan& e) { b[e.offset] = 0x19; }},
      {"jump to the section start",
       [](std::string& b, const dmap::EntitySpan& e) {
         b[e.offset] = 18;
         dmap::putLong(b, e.offset + 4, 0);
       }},
      {"a body byte flipped",
       [](std::string& b, const dmap::EntitySpan& e) {
         b[e.offset + e.length / 2 + 4] = static_cast<char>(~b[e.offset + e.length / 2 + 4]);
       }},
      {"file ending inside it",
       [](std::string& b, const dmap::EntitySpan& e) { b.resize(e.offset + e.length / 2); }},
  };
  tools::DrawingPlan plan;
  plan.entityCount = 30;
  plan.seed = 3;
  for (int16_t version : {int16_t{2}, int16_t{4}}) {
    const std::string valid = made(plan, version);
    const dmap::DrawingMap map = dmap::mapDrawing(valid);
    ASSERT_GT(map.entities.size(), 20u);
    for (const dmap::EntitySpan& e : map.entities) {
      if (e.length < 12) continue;
      for (const auto& damage : kDamages) {
        SCOPED_TRACE(std::string(damage.name) + " at " + std::to_string(e.offset) + ", version " +
                     std::to_string(version));
        std::string bytes = valid;
        damage.apply(bytes, e);
        expectSameCopies(bytes, kDamageSplits);
      }
    }
  }
}

// Records of the given types and lengths, back to back (type byte, flags, length).
std::vector<uint8_t> records(std::initializer_list<std::pair<uint8_t, uint16_t>> list) {
  std::vector<uint8_t> bytes;
  for (auto [type, length] : list) {
    const std::size_t at = bytes.size();
    bytes.resize(at + length, 0);
    bytes[at] = type;
    bytes[at + 2] = static_cast<uint8_t>(length);
    bytes[at + 3] = static_cast<uint8_t>(length >> 8);
  }
  return bytes;
}

TEST(ChunkCutTest, CutsAfterWholeRecordsAndBeforeASequenceWherePossible) {
  constexpr uint8_t kLine = 1, kPolyline = 19, kVertex = 20, kSeqend = 17, kJump = 18;
  const std::vector<uint8_t> group =
      records({{kLine, 20}, {kPolyline, 20}, {kVertex, 20}, {kVertex, 20}, {kSeqend, 12}, {kLine, 20}});
  const struct {
    const char* name;
    uint32_t n;
    bool last;
    uint32_t cut;
    bool final;
  } kCases[] = {
      {"all bytes, whole records", static_cast<uint32_t>(group.size()), false, 112, false},
      {"inside the second vertex: before the polyline", 65, false, 20, false},
      {"inside the seqend: before the polyline", 85, false, 20, false},
      {"inside the last line: before it", 100, false, 92, false},
      {"inside the first line: nothing whole", 10, false, 0, false},
      {"the section's last bytes, inside the seqend", 85, true, 80, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    bool final = true;
    EXPECT_EQ(dwg::format::cutChunk(group.data(), c.n, c.last, final), c.cut);
    EXPECT_EQ(final, c.final);
  }
  // Inside a sequence longer than the chunk there is no cut before it: the chunk
  // then ends after its last whole record.
  const std::vector<uint8_t> vertices = records({{kVertex, 20}, {kVertex, 20}, {kVertex, 20}});
  bool final = true;
  EXPECT_EQ(dwg::format::cutChunk(vertices.data(), 50, false, final), 40u);
  EXPECT_FALSE(final);
  // What no chunk copies ends the records before it, whatever follows.
  for (uint8_t stop : {kJump, uint8_t{0xFF}, uint8_t{0x19}}) {
    SCOPED_TRACE("stop code " + std::to_string(stop));
    std::vector<uint8_t> bytes = group;
    bytes[40] = stop;
    EXPECT_EQ(dwg::format::cutChunk(bytes.data(), static_cast<uint32_t>(bytes.size()), false, final), 40u);
    EXPECT_TRUE(final);
  }
  std::vector<uint8_t> shortRecord = group;
  shortRecord[42] = 4;
  EXPECT_EQ(dwg::format::cutChunk(shortRecord.data(), static_cast<uint32_t>(shortRecord.size()), false, final), 40u);
  EXPECT_TRUE(final);
}

}  // namespace
