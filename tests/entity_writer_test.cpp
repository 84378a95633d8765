// writeEntity on a real output drawing: one record per call at the output's end,
// the VIEWPORT positions for the VX table, the handles rule of the output header,
// and records that cannot be written.
#include <gtest/gtest.h>

#include <cstdio>

#include "entity_fixture.h"
#include "format/entity_format.h"
#include "frame/library_state.h"
#include "frame_fixture.h"
#include "platform/dos.h"
#include "writer/writer_frame.h"

namespace {

using namespace entity_test;

class EntityWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(run.ok);
    path = dir.file("OUT.DWG");
    out = dwg::createDrawing(path.c_str(), dwg::AC1009, 0);
    ASSERT_NE(out, 0);
    ASSERT_NE(dwg::writeHeader(out, 1), 0);
    ASSERT_EQ(dwg::beginEntities(out), 1);
    *dwg::lib().entity = blankEntity(dwg::entity::kEndblk, 1);
    *dwg::lib().entityData = dwg::EntityData{};
    dwg::clearDamage();
  }
  void TearDown() override {
    if (out) {
      EXPECT_EQ(dwg::finishDrawing(out), 1);
    }
  }
  dwg::DrawingRecord& record() { return *dwg::drawingRecord(out); }
  int32_t tell() { return dwg::outputTell(record()); }

  frame::LibraryRun run;
  frame::TempDir dir;
  std::string path;
  dwg::DrawingHandle out = 0;
};

TEST_F(EntityWriter, RecordsFollowOneAnotherInTheFile) {
  const int32_t first = tell();
  dwg::lib().header->handlesEnabled = 0;
  ASSERT_EQ(dwg::writeEntity(out), 1);
  dwg::lib().header->handlesEnabled = 1;
  setHandle(*dwg::lib().entity, {0x01, 0x2A, 0x7F});
  ASSERT_EQ(dwg::writeEntity(out), 1);
  const int32_t end = tell();
  ASSERT_TRUE(dwg::outputFlush(record()));
  ASSERT_EQ(platform::settleStream(record().out.file), 0);
  const Bytes file = frame::readFile(path);
  ASSERT_LE(static_cast<std::size_t>(end), file.size());
  EXPECT_EQ(toHex(file.data() + first, static_cast<std::size_t>(end - first)),
            "0D 00 0A 00 01 00 00 00 CD 5F 0D 20 0E 00 01 00 00 00 03 01 2A 7F EB AF");
}

TEST_F(EntityWriter, ViewportPositionsAreRecordedForTheVxTable) {
  dwg::EntityRecord& e = *dwg::lib().entity;
  e.type = dwg::entity::kViewport;
  std::vector<int32_t> positions;
  for (int i = 0; i < 4; ++i) {
    e.erased = i == 2;  // an erased VIEWPORT has no VX entry
    if (!e.erased) positions.push_back(tell());
    ASSERT_EQ(dwg::writeEntity(out), 1);
  }
  const dwg::VxState& vx = record().vx;
  ASSERT_EQ(vx.viewportCount, 3);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(vx.viewportPositions[i], positions[static_cast<std::size_t>(i)]);
  EXPECT_FALSE(dwg::drawingDamaged());
}

// The VX table can take 128 VIEWPORT positions: one more in the entities section
// cannot get its VX entry, so the copy is marked damaged; inside block
// definitions (written after the VX table) they are not needed.
TEST_F(EntityWriter, MoreViewportsThanTheListHolds) {
  dwg::lib().entity->type = dwg::entity::kViewport;
  for (int i = 0; i < 128; ++i) ASSERT_EQ(dwg::writeEntity(out), 1);
  EXPECT_FALSE(dwg::drawingDamaged());
  record().out.writingBlockDefinitions = 1;
  ASSERT_EQ(dwg::writeEntity(out), 1);
  EXPECT_FALSE(dwg::drawingDamaged());
  record().out.writingBlockDefinitions = 0;
  ASSERT_EQ(dwg::writeEntity(out), 1);
  EXPECT_TRUE(dwg::drawingDamaged());
  EXPECT_NE(std::string(dwg::damageReason()).find("VIEWPORT"), std::string::npos)
      << dwg::damageReason();
  EXPECT_EQ(record().vx.viewportCount, 128);
}

TEST_F(EntityWriter, RecordThatDoesNotFitTheWriteBufferIsNotWritten) {
  dwg::LibraryState& L = dwg::lib();
  ASSERT_NE(L.outputExtendedData, nullptr);
  L.entity->hasExtendedData = 1;
  L.outputExtendedDataEnd = dwg::kExtendedDataBufferSize;
  const int32_t before = tell();
  EXPECT_EQ(dwg::writeEntity(out), 0);
  EXPECT_EQ(tell(), before);
  EXPECT_TRUE(dwg::drawingDamaged());
  dwg::clearDamage();
  L.outputExtendedDataEnd = 100;
  EXPECT_EQ(dwg::writeEntity(out), 1);
  EXPECT_FALSE(dwg::drawingDamaged());
}

TEST_F(EntityWriter, JumpEntitiesAndCodesThatAreNoEntityAreNeverWritten) {
  for (uint8_t type : {0, 5, 18, 25}) {
    SCOPED_TRACE(static_cast<int>(type));
    dwg::lib().entity->type = type;
    const int32_t before = tell();
    EXPECT_EQ(dwg::writeEntity(out), 0);
    EXPECT_EQ(tell(), before);
  }
}

}  // namespace
