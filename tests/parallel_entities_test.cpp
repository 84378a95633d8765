// The entities section and the block definitions copied on several processors,
// in process: with chunks of a few records up to a few KB, on one to four copying
// threads, every drawing (every version, the smallest records, many block
// definitions of lines or polylines, the samples) gives the copy that the records
// copied one at a time give, byte for byte; so do definitions out of the table's
// order, an owner carried from one definition into the next and an xref path the
// rules change; a drawing damaged anywhere in its entities or its definitions gives
// the same outcome and the same damage report. The cutting of the chunks on its
// own, on records built here.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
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
  int32_t definitions = 0;
};

// The most entity chunks and block definitions that one split copied on the side.
struct Most {
  int32_t chunks = 0;
  int32_t definitions = 0;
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
    o.definitions = dwg::lastDefinitionsAhead();
    return o;
  }

  // Copies the input one record at a time and then in every split; the outcomes
  // must be the same.
  template <std::size_t N = std::size(kSplits)>
  Most expectSameCopies(const std::string& input, const ParallelEntities (&splits)[N] = kSplits) {
    const Outcome one = copyWith(input, kOneAtATime);
    EXPECT_EQ(one.chunks, 0);
    EXPECT_EQ(one.definitions, 0);
    Most most;
    for (const ParallelEntities& split : splits) {
      SCOPED_TRACE("chunks of " + std::to_string(split.chunkBytes) + " bytes on " +
                   std::to_string(split.threads) + " threads");
      const Outcome o = copyWith(input, split);
      EXPECT_EQ(o.result, one.result);
      EXPECT_TRUE(o.bytes == one.bytes) << "the copies differ";
      EXPECT_EQ(o.damage, one.damage);
      most.chunks = std::max(most.chunks, o.chunks);
      most.definitions = std::max(most.definitions, o.definitions);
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
  tools::DrawingPlan polylineBlocks = blocks;
  polylineBlocks.polylineBlocks = true;
  const struct {
    const char* name;
    tools::DrawingPlan plan;
  } kShapes[] = {{"ordinary", ordinary},
                 {"smallest records", smallest},
                 {"blocks", blocks},
                 {"blocks of polylines", polylineBlocks}};
  for (int16_t version = 0; version < 5; ++version) {
    for (const auto& shape : kShapes) {
      SCOPED_TRACE(std::string(shape.name) + ", version " + std::to_string(version));
      tools::DrawingPlan plan = shape.plan;
      plan.seed = 11 + static_cast<uint64_t>(version);
      const std::string input = made(plan, version);
      const Most most = expectSameCopies(input);
      EXPECT_GT(most.chunks, 0) << "a split copied no entities on several processors";
      EXPECT_GT(most.definitions, plan.extraBlocks / 2)
          << "a split copied few block definitions on several processors";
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

// The ways to damage one entity record, shared by the two sweeps.
using Damage = void (*)(std::string&, const dmap::EntitySpan&);
struct NamedDamage {
  const char* name;
  Damage apply;
};
constexpr NamedDamage kDamages[] = {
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

// Each entity record of the section damaged in turn, one way after another: the
// chunks stop at the damaged record and the records are read one at a time from
// there, so the report is the one of the copy made one record at a time.
TEST_F(ParallelEntitiesTest, DamageAnywhereInTheEntitiesIsReportedAsOneRecordAtATime) {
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

// A small drawing whose extra block definitions each hold a polyline.
tools::DrawingPlan polylineBlocks(int32_t extraBlocks, uint64_t seed) {
  tools::DrawingPlan plan;
  plan.entityCount = 10;
  plan.extraBlocks = extraBlocks;
  plan.polylineBlocks = true;
  plan.seed = seed;
  return plan;
}

// The BLOCK records of a drawing's bytes: where record i starts, and where its
// definition's offset lies.
struct BlockRecords {
  const dmap::TableSpan& span;
  uint32_t field;
  uint32_t recordAt(int32_t i) const { return span.record(i); }
  uint32_t offsetAt(int32_t i) const { return span.record(i) + field; }
};

void swapLongs(std::string& b, uint32_t x, uint32_t y) {
  const uint32_t kept = dmap::longAt(b, x);
  dmap::putLong(b, x, dmap::longAt(b, y));
  dmap::putLong(b, y, kept);
}

// Each record of the block definitions damaged in turn, or cut out (so that a
// definition loses its BLOCK, its ENDBLK, or the SEQEND that closes a polyline,
// whose owner is then carried on into the next definitions): the
// definitions copied ahead stop short of what the copy record by record would
// meet otherwise, and the outcome is the same.
TEST_F(ParallelEntitiesTest, DamageAnywhereInTheBlockDefinitionsIsReportedAsOneRecordAtATime) {
  const tools::DrawingPlan plan = polylineBlocks(3, 5);
  for (int16_t version : {int16_t{2}, int16_t{4}}) {
    const std::string valid = made(plan, version);
    const dmap::DrawingMap map = dmap::mapDrawing(valid);
    const std::vector<dmap::EntitySpan>& records = map.definitionEntities;
    ASSERT_GT(records.size(), 20u);
    for (std::size_t i = 0; i < records.size(); ++i) {
      const dmap::EntitySpan& e = records[i];
      const std::string where = " at " + std::to_string(e.offset) + ", version " + std::to_string(version);
      {
        SCOPED_TRACE("record cut out" + where);
        expectSameCopies(dmap::withoutDefinitionRecord(valid, map, e), kDamageSplits);
      }
      // Damaged in place: the records of the section's later half, the
      // definitions of polylines (their vertices and SEQENDs included).
      if (e.length < 12 || i < records.size() / 2) continue;
      for (const NamedDamage& damage : kDamages) {
        SCOPED_TRACE(damage.name + where);
        std::string bytes = valid;
        damage.apply(bytes, e);
        expectSameCopies(bytes, kDamageSplits);
      }
    }
  }
}

// BLOCK records whose definitions stand elsewhere than in the table's order: two
// exchanged, one that shares the definition of the one before it, all in reverse;
// and the first erased, so that the definitions after it land elsewhere in the
// copy than in the chunks (their owner addresses move). A definition met after
// one beyond it is copied record by record.
TEST_F(ParallelEntitiesTest, DefinitionsInAnotherOrderOrErasedCopyAsOneRecordAtATime) {
  const tools::DrawingPlan plan = polylineBlocks(30, 9);
  const struct {
    const char* name;
    void (*reorder)(std::string&, const BlockRecords&);
  } kOrders[] = {
      {"two exchanged",
       [](std::string& b, const BlockRecords& r) { swapLongs(b, r.offsetAt(8), r.offsetAt(20)); }},
      {"one sharing the definition before it",
       [](std::string& b, const BlockRecords& r) {
         dmap::putLong(b, r.offsetAt(12), dmap::longAt(b, r.offsetAt(11)));
       }},
      {"the first erased (a placeholder written in its place)",
       [](std::string& b, const BlockRecords& r) {
         b[r.recordAt(0)] = static_cast<char>(b[r.recordAt(0)] | 0x80);
       }},
      {"all in reverse",
       [](std::string& b, const BlockRecords& r) {
         const int32_t n = r.span.count;
         for (int32_t i = 0; i < n / 2; ++i) swapLongs(b, r.offsetAt(i), r.offsetAt(n - 1 - i));
       }},
  };
  for (int16_t version : {int16_t{2}, int16_t{4}}) {
    const std::string valid = made(plan, version);
    const dmap::DrawingMap map = dmap::mapDrawing(valid);
    const dmap::TableSpan* blocks = map.table(0);
    ASSERT_NE(blocks, nullptr);
    ASSERT_GT(blocks->count, 30);
    const BlockRecords records{*blocks, static_cast<uint32_t>(dwg::blockEntityOffsetAt(version))};
    for (const auto& order : kOrders) {
      SCOPED_TRACE(std::string(order.name) + ", version " + std::to_string(version));
      std::string bytes = valid;
      order.reorder(bytes, records);
      ASSERT_NE(bytes, valid);
      const Most most = expectSameCopies(bytes);
      EXPECT_GT(most.definitions, 0);
    }
  }
}

// The SEQEND of a polyline moved out of its definition, past the ENDBLK, to after
// the next BLOCK: the owner the polyline opens is carried out of one
// definition into the next, where the SEQEND takes it; both are copied record by
// record, whatever chunk either falls in.
TEST_F(ParallelEntitiesTest, AnOwnerCarriedIntoTheNextDefinitionIsCopiedAsOneRecordAtATime) {
  const tools::DrawingPlan plan = polylineBlocks(10, 6);
  for (int16_t version : {int16_t{2}, int16_t{4}}) {
    SCOPED_TRACE("version " + std::to_string(version));
    const std::string valid = made(plan, version);
    const dmap::DrawingMap map = dmap::mapDrawing(valid);
    const std::vector<dmap::EntitySpan>& r = map.definitionEntities;
    std::size_t i = 0;
    while (i + 2 < r.size() && !(r[i].type == 17 && r[i + 1].type == 13 && r[i + 2].type == 12)) ++i;
    ASSERT_LT(i + 2, r.size()) << "no SEQEND right before an ENDBLK and a BLOCK";
    const dmap::EntitySpan seqend = r[i], endblk = r[i + 1], block = r[i + 2];
    std::string bytes = valid.substr(0, seqend.offset) + valid.substr(endblk.offset, endblk.length) +
                        valid.substr(block.offset, block.length) +
                        valid.substr(seqend.offset, seqend.length) +
                        valid.substr(block.offset + block.length);
    ASSERT_EQ(bytes.size(), valid.size());
    const dmap::TableSpan* blocks = map.table(0);
    ASSERT_NE(blocks, nullptr);
    const BlockRecords records{*blocks, static_cast<uint32_t>(dwg::blockEntityOffsetAt(version))};
    bool moved = false;
    for (int32_t k = 0; k < blocks->count; ++k) {
      const uint32_t at = records.offsetAt(k);
      const uint32_t value = dmap::longAt(bytes, at);
      if (map.blocksStart + (value & dwg::kBlockEntityOffsetMask) != block.offset) continue;
      dmap::putLong(bytes, at, value - seqend.length);
      moved = true;
    }
    ASSERT_TRUE(moved);
    {
      SCOPED_TRACE("in the table's order");
      EXPECT_GT(expectSameCopies(bytes).definitions, 0);
    }
    // The definition taking the owner asked for first: the chunk's copy of it
    // takes the owner, the copy record by record has none to take.
    std::size_t opener = i;
    while (opener > 0 && r[opener].type != 12) --opener;
    const uint32_t from = r[opener].offset - map.blocksStart;
    const uint32_t to = block.offset - seqend.length - map.blocksStart;
    int32_t a = -1, b = -1;
    for (int32_t k = 0; k < blocks->count; ++k) {
      const uint32_t offset = dmap::longAt(bytes, records.offsetAt(k)) & dwg::kBlockEntityOffsetMask;
      if (offset == from) a = k;
      if (offset == to) b = k;
    }
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    swapLongs(bytes, records.offsetAt(a), records.offsetAt(b));
    SCOPED_TRACE("the two definitions exchanged in the table");
    expectSameCopies(bytes);
  }
}

// The xref path of a BLOCK is changed by the copy pass's rule: that definition is
// copied record by record, whatever the copy ahead holds of it.
TEST_F(ParallelEntitiesTest, AnXrefPathChangedByTheRulesIsCopiedChanged) {
  settings_.examineXrefs = true;
  options_.stripXrefPaths = true;
  std::snprintf(options_.xrefPrefix, sizeof options_.xrefPrefix, "%s", "X:\\");
  tools::DrawingPlan plan;
  plan.entityCount = 10;
  plan.extraBlocks = 20;
  plan.seed = 4;
  const std::string input = made(plan, 4);
  ASSERT_NE(input.find("F:\\PROJ\\BASE.DWG"), std::string::npos);
  const Most most = expectSameCopies(input);
  EXPECT_GT(most.definitions, 0);
  const Outcome ahead = copyWith(input, kSplits[0]);
  EXPECT_NE(ahead.bytes.find("X:\\BASE"), std::string::npos);
  EXPECT_EQ(ahead.bytes.find("F:\\PROJ\\BASE.DWG"), std::string::npos);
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
  // In the block definitions the cut is made before the last BLOCK: each chunk
  // then holds its definitions whole.
  constexpr uint8_t kBlock = 12, kEndblk = 13;
  const std::vector<uint8_t> definitions =
      records({{kBlock, 30}, {kLine, 20}, {kEndblk, 12}, {kBlock, 30}, {kLine, 20}, {kEndblk, 12}});
  EXPECT_EQ(dwg::format::cutChunk(definitions.data(), 110, false, final, true), 62u);
  EXPECT_EQ(dwg::format::cutChunk(definitions.data(), 110, false, final), 92u);
  EXPECT_EQ(dwg::format::cutChunk(definitions.data(), 124, false, final, true), 124u);
  EXPECT_FALSE(final);
  std::vector<uint8_t> shortRecord = group;
  shortRecord[42] = 4;
  EXPECT_EQ(dwg::format::cutChunk(shortRecord.data(), static_cast<uint32_t>(shortRecord.size()), false, final), 40u);
  EXPECT_TRUE(final);
}

}  // namespace
