// Block definitions and the VX table through a whole copy of the sample drawings:
// every definition of the copy is found through its BLOCK record, an erased entry
// gets a FAKEn placeholder with fresh handles, and the VIEWPORTs of input and copy
// find their VX entries. Then damaged definitions: the reader stops and says so.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/copy_pass.h"
#include "driver/library_start.h"
#include "frame/library_state.h"
#include "frame/parts.h"
#include "frame_fixture.h"
#include "io/paged_file.h"
#include "json.h"
#include "samples.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint8_t kBlock = 12, kEndblk = 13, kViewport = 24;

// A copy that changes nothing.
std::string copySample(const frame::TempDir& dir, const std::string& name) {
  driver::Settings settings;
  settings.examineMenu = settings.examineFonts = settings.examineXrefs = false;
  driver::BatchOptions options;
  driver::RuleOptions rules{settings, options};
  std::string out = dir.file("COPY.DWG");
  EXPECT_EQ(driver::copyDrawing(rules, samples::path(name).c_str(), out.c_str()), 1);
  return out;
}

struct Definition {
  std::vector<uint8_t> types;
  std::string blockName;
  double base[3];
  std::vector<Bytes> handles;
};

// Reads the definition of the BLOCK entry just read, at most `limit` entities.
Definition readDefinition(dwg::DrawingHandle h, int limit = 10000) {
  Definition def{};
  EXPECT_EQ(dwg::seekBlockEntities(h), 1);
  dwg::LibraryState& L = dwg::lib();
  while (limit-- > 0 && dwg::readEntity(h) == 1) {
    def.types.push_back(L.entity->type);
    def.handles.emplace_back(L.entity->handle + 8 - L.entity->handleLength, L.entity->handle + 8);
    if (L.entity->type == kBlock) {
      def.blockName = L.entityData->block.blockName;
      for (int i = 0; i < 3; ++i) def.base[i] = L.entityData->block.base[i];
    }
    if (L.entity->type == kEndblk) break;
  }
  dwg::endBlockEntities(h);
  return def;
}

Bytes plusOne(Bytes seed, int n) {
  while (n-- > 0)
    for (int i = 7; i >= 0 && ++seed[static_cast<std::size_t>(i)] == 0; --i) {
    }
  return seed;
}

// The library as the driver starts it (the copy pass works on the records the
// driver borrowed).
struct DriverLibrary {
  DriverLibrary()
      : ok(driver::startLibrary() == 1),
        entity(dwg::lib().entity),
        entityData(dwg::lib().entityData),
        tableEntry(dwg::lib().tableEntry),
        infoTable(dwg::lib().drawingInfo) {}
  ~DriverLibrary() {
    for (dwg::DrawingHandle h = 1; h < dwg::kHandleSlots; ++h) {
      dwg::DrawingRecord* d = dwg::drawingRecord(h);
      if (d && d->reader) dwg::closeDrawing(h);
    }
    driver::stopLibrary();
  }
  bool ok;
  dwg::EntityRecord* entity;
  dwg::EntityData* entityData;
  dwg::TableEntry* tableEntry;
  dwg::DrawingInfo** infoTable;
};

class BlockCopy : public testing::TestWithParam<std::string> {
 protected:
  DriverLibrary run;
  frame::TempDir dir;
};

TEST_P(BlockCopy, DefinitionsOfTheCopy) {
  TALVIREN_REQUIRE_SAMPLES();
  const std::string v = GetParam();
  const testjson::Value json = testjson::load(samples::path(v + "-quirks.json"));
  std::string out = copySample(dir, v + "-quirks.dwg");
  for (bool copy : {false, true}) {
    SCOPED_TRACE(copy ? "copy" : "input");
    dwg::DrawingHandle h =
        dwg::openDrawing(copy ? out.c_str() : samples::path(v + "-quirks.dwg").c_str());
    ASSERT_NE(h, 0);
    const testjson::Value& entries = json["tables"]["BLOCK"];
    ASSERT_EQ(static_cast<std::size_t>(run.infoTable[h]->entryCounts[0]), entries.size());
    ASSERT_EQ(dwg::rewindBlocks(h), 1);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      SCOPED_TRACE(i);
      ASSERT_EQ(dwg::readBlock(h), 1);
      Definition def = readDefinition(h);
      ASSERT_GE(def.types.size(), 2u);
      EXPECT_EQ(def.types.front(), kBlock);
      EXPECT_EQ(def.types.back(), kEndblk);
      if (copy && entries[i].has("erased") && entries[i]["erased"].boolean) {
        // Only "AC1009" BLOCK entities carry their name.
        EXPECT_EQ(def.blockName, v == "ac1009" ? "FAKE" + std::to_string(i) : "");
        EXPECT_EQ(def.types.size(), 2u);
        EXPECT_EQ(def.base[0], 0.0);
        EXPECT_EQ(def.base[1], 0.0);
        EXPECT_EQ(def.base[2], 0.0);
      } else {
        const testjson::Value& want = json["blocks"][i]["entities"];
        EXPECT_EQ(def.blockName, want[0]["blockName"].text);
        EXPECT_EQ(def.types.size(), want.size());
      }
    }
    EXPECT_FALSE(dwg::drawingDamaged()) << dwg::damageReason();
    dwg::closeDrawing(h);
  }
}

// Handles inside block definitions are written by "AC1009" outputs with handles
// enabled only: there the placeholder's two entities take the input's handle
// seed and the one after, and the copy's seed stands past them; otherwise they
// carry no handle and the seed stays.
TEST_F(BlockCopy, PlaceholderHandlesComeFromTheSeed) {
  TALVIREN_REQUIRE_SAMPLES();
  struct Case {
    const char* sample;
    bool handlesOff;
    bool handlesWritten;
  } const cases[] = {{"ac1009-quirks.dwg", false, true},
                     {"ac1009-quirks.dwg", true, false},
                     {"ac1006-quirks.dwg", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sample);
    SCOPED_TRACE(c.handlesOff);
    Bytes in = samples::bytes(c.sample);
    if (c.handlesOff) frame::putWord(in, 0x4EC, 0);
    std::string input = dir.write("IN.DWG", in);
    const Bytes seed(in.begin() + 0x4EE, in.begin() + 0x4F6);
    driver::Settings settings;
    settings.examineMenu = settings.examineFonts = settings.examineXrefs = false;
    driver::BatchOptions options;
    std::string out = dir.file("COPY.DWG");
    ASSERT_EQ(driver::copyDrawing({settings, options}, input.c_str(), out.c_str()), 1);
    Bytes copy = frame::readFile(out);
    EXPECT_EQ(Bytes(copy.begin() + 0x4EE, copy.begin() + 0x4F6),
              plusOne(seed, c.handlesWritten ? 2 : 0));
    dwg::DrawingHandle h = dwg::openDrawing(out.c_str());
    ASSERT_NE(h, 0);
    ASSERT_EQ(dwg::readBlockAt(h, 3), 1);
    ASSERT_EQ(run.tableEntry->block.erased, 1);
    Definition def = readDefinition(h);
    ASSERT_EQ(def.types.size(), 2u);
    auto significant = [](Bytes b) {
      while (b.size() > 1 && b.front() == 0) b.erase(b.begin());
      return b;
    };
    EXPECT_EQ(def.handles[0], c.handlesWritten ? significant(seed) : Bytes{});
    EXPECT_EQ(def.handles[1], c.handlesWritten ? significant(plusOne(seed, 1)) : Bytes{});
    dwg::closeDrawing(h);
  }
}

// Input and copy: after rewindVxs each VIEWPORT of the entities section gets the
// ordinal of the VX entry that points at it, -1 when none does.
TEST_F(BlockCopy, ViewportsFindTheirVxEntries) {
  TALVIREN_REQUIRE_SAMPLES();
  const testjson::Value json = testjson::load(samples::path("ac1009-quirks.json"));
  const testjson::Value& vx = json["tables"]["VX"];
  std::string out = copySample(dir, "ac1009-quirks.dwg");
  for (const std::string& path : {samples::path("ac1009-quirks.dwg"), out}) {
    SCOPED_TRACE(path);
    dwg::DrawingHandle h = dwg::openDrawing(path.c_str());
    ASSERT_NE(h, 0);
    ASSERT_EQ(dwg::rewindVxs(h), 1);
    for (std::size_t i = 0; i < vx.size(); ++i) {
      ASSERT_EQ(dwg::readVx(h), 1);
      EXPECT_EQ(run.entityData->vx.vxLink, static_cast<int16_t>(vx[i]["vxLink"].number))
          << "VX " << i;
    }
    ASSERT_EQ(dwg::rewindEntities(h), 1);
    int viewports = 0;
    for (std::size_t e = 0; dwg::readEntity(h) == 1; ++e) {
      if (run.entity->type != kViewport) continue;
      ++viewports;
      int16_t expected = -1;
      for (std::size_t i = 0; i < vx.size(); ++i)
        if (!vx[i]["viewport"].isNull() && static_cast<std::size_t>(vx[i]["viewport"].number) == e)
          expected = static_cast<int16_t>(vx[i]["vxLink"].number);
      EXPECT_EQ(run.entityData->viewport.vxLink, expected) << "entity " << e;
    }
    EXPECT_EQ(viewports, 4);
    dwg::closeDrawing(h);
  }
}

// A definition that never reaches its ENDBLK: the reader stops inside the
// section or at its end, and the drawing is reported damaged.
TEST_F(BlockCopy, DefinitionWithoutEndIsDamage) {
  TALVIREN_REQUIRE_SAMPLES();
  const Bytes plain = samples::bytes("ac1004-plain.dwg");
  // Where the last definition starts and where its ENDBLK lies.
  int32_t lastStart = 0, endblkAt = 0;
  {
    std::string path = dir.write("PLAIN.DWG", plain);
    dwg::DrawingHandle h = dwg::openDrawing(path.c_str());
    ASSERT_NE(h, 0);
    dwg::DrawingRecord& d = *dwg::drawingRecord(h);
    int16_t last = static_cast<int16_t>(run.infoTable[h]->entryCounts[0] - 1);
    ASSERT_EQ(dwg::readBlockAt(h, last), 1);
    ASSERT_EQ(dwg::seekBlockEntities(h), 1);
    lastStart = dwg::pagedTell(d.input);
    for (int n = 0; n < 1000; ++n) {
      int32_t at = dwg::pagedTell(d.input);
      ASSERT_EQ(dwg::readEntity(h), 1);
      if (run.entity->type == kEndblk) {
        endblkAt = at;
        break;
      }
    }
    dwg::endBlockEntities(h);
    dwg::closeDrawing(h);
    ASSERT_GT(endblkAt, lastStart);
  }
  const int32_t blocksStart = static_cast<int32_t>(frame::getLong(plain, 0x1C));
  struct Case {
    const char* name;
    void (*damage)(Bytes&, int32_t lastStart, int32_t endblkAt, int32_t blocksStart);
    const char* reason;
  } const cases[] = {
      {"the ENDBLK replaced by an end marker",
       [](Bytes& b, int32_t, int32_t at, int32_t) { b[static_cast<std::size_t>(at)] = 0xFF; },
       "block definition"},
      {"a section size that ends before the ENDBLK",
       [](Bytes& b, int32_t, int32_t at, int32_t start) {
         frame::putLong(b, 0x20, static_cast<uint32_t>(at - start + 4) | 0x40000000u);
       },
       "block definition"},
      {"the ENDBLK replaced by a jump back to the definition's start",
       [](Bytes& b, int32_t first, int32_t at, int32_t start) {
         b[static_cast<std::size_t>(at)] = 18;
         frame::putLong(b, static_cast<std::size_t>(at + 4),
                        static_cast<uint32_t>(first - start) | 0x80000000u);
       },
       "loop"},
      {"the ENDBLK replaced by a POINT running past the section",
       [](Bytes& b, int32_t, int32_t at, int32_t) {
         b[static_cast<std::size_t>(at)] = 2;
         frame::putWord(b, static_cast<std::size_t>(at + 2), 40);
       },
       "block definition"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes damaged = plain;
    c.damage(damaged, lastStart, endblkAt, blocksStart);
    std::string path = dir.write("DAMAGED.DWG", damaged);
    dwg::DrawingHandle h = dwg::openDrawing(path.c_str());
    ASSERT_NE(h, 0);
    int16_t last = static_cast<int16_t>(run.infoTable[h]->entryCounts[0] - 1);
    ASSERT_EQ(dwg::readBlockAt(h, last), 1);
    Definition def = readDefinition(h);
    EXPECT_LT(def.types.size(), 1000u) << "the reading ends";
    EXPECT_TRUE(def.types.empty() || def.types.back() != kEndblk);
    EXPECT_TRUE(dwg::drawingDamaged());
    EXPECT_NE(std::string(dwg::damageReason()).find(c.reason), std::string::npos)
        << dwg::damageReason();
    dwg::closeDrawing(h);
  }
}

INSTANTIATE_TEST_SUITE_P(Samples, BlockCopy,
                         testing::Values("ac1002", "ac1003", "ac1004", "ac1006", "ac1009"));

}  // namespace
