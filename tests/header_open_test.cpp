// Header variables of drawings opened from files laid out byte by byte: the level
// rules as the directory sets the level, a header cut short by its entities
// start, and a paged reader with pages smaller than the header.
#include <gtest/gtest.h>

#include <cstring>

#include "dwg/library.h"
#include "frame_fixture.h"

namespace {

using dwg::Table;

struct Opened {
  dwg::DrawingHandle handle = 0;
  dwg::DrawingRecord* d = nullptr;
  dwg::DrawingInfo* info = nullptr;
};

Opened open(const frame::TempDir& dir, const std::vector<uint8_t>& bytes) {
  std::string path = dir.write("d.dwg", bytes);
  dwg::resetDrawingDefaults();
  Opened o;
  o.handle = dwg::openDrawing(path.c_str());
  if (o.handle) {
    o.d = dwg::drawingRecord(o.handle);
    o.info = dwg::drawingInfo(o.handle);
  }
  return o;
}

// An "AC1006" drawing of level 150 counts as level 160: its hdr51C and the
// descriptor at 0x512 are read. An "AC1009" drawing of level 150 has neither.
TEST(HeaderOpen, LevelOf150ByVersion) {
  frame::LibraryRun lib;
  ASSERT_TRUE(lib.ok);
  frame::TempDir dir;
  for (int16_t v : {dwg::AC1006, dwg::AC1009}) {
    SCOPED_TRACE(v);
    std::vector<uint8_t> b = frame::minimalDrawing(v);
    frame::putWord(b, 0x11, 150);
    frame::putWord(b, 0x512, 37);
    frame::putLong(b, 0x514, 0);  // no APPID entries, whatever the version makes of it
    frame::putWord(b, 0x51C, 9);
    Opened o = open(dir, b);
    ASSERT_NE(o.handle, 0) << dwg::damageReason();
    if (v == dwg::AC1006) {
      EXPECT_EQ(o.d->dir.headerLevel, 160);
      EXPECT_EQ(lib.header->hdr51C, 9);
      EXPECT_EQ(o.d->dir.ac1006Descriptor.recordSize, 37);
    } else {
      EXPECT_EQ(o.d->dir.headerLevel, 150);
      EXPECT_EQ(lib.header->hdr51C, 1);
      EXPECT_EQ(o.d->dir.recordSize[dwg::tableIndex(Table::Appid)], 0);
    }
    dwg::closeDrawing(o.handle);
  }
}

// An "AC1009" drawing whose entities start lies inside its header variables:
// it opens, the variables past the entities start keep their default state, and
// the drawing is marked damaged so that no copy of it replaces it.
TEST(HeaderOpen, EntitiesStartInsideTheVariablesMarksTheDrawingDamaged) {
  frame::LibraryRun lib;
  ASSERT_TRUE(lib.ok);
  frame::TempDir dir;
  std::vector<uint8_t> b = frame::minimalDrawing(dwg::AC1009);
  const uint32_t start = 1000;
  for (std::size_t at : {0x14, 0x18, 0x1C, 0x24}) frame::putLong(b, at, start);
  for (int i = 0; i < dwg::kTableCount; ++i)
    frame::putLong(b, static_cast<std::size_t>(dwg::descriptorOffset(static_cast<Table>(i))) + 6, start);
  b[0x3A1] = 10;
  frame::putWord(b, 0x6A9, 77);
  Opened o = open(dir, b);
  ASSERT_NE(o.handle, 0) << dwg::damageReason();
  EXPECT_EQ(lib.header->hdr3A1, 10);
  EXPECT_EQ(lib.header->hdr6A9, 16);
  EXPECT_TRUE(dwg::drawingDamaged());
  EXPECT_NE(std::string(dwg::damageReason()).find("header"), std::string::npos);
  dwg::closeDrawing(o.handle);
}

// Pages of 64 bytes: the second part of the header spans many pages.
TEST(HeaderOpen, SmallPagesReadTheSameVariables) {
  frame::TempDir dir;
  std::vector<uint8_t> b = frame::minimalDrawing(dwg::AC1009);
  for (std::size_t i = 0x36F; i < 0x6BD; ++i) b[i] = static_cast<uint8_t>(i * 7);
  for (int i = 0; i < dwg::kTableCount; ++i) {
    auto at = static_cast<std::size_t>(dwg::descriptorOffset(static_cast<Table>(i)));
    frame::putWord(b, at, 0);
    frame::putLong(b, at + 2, 0);
    frame::putLong(b, at + 6, frame::minimalEntitiesStart(dwg::AC1009));
  }
  dwg::HeaderRecord wide{};
  {
    frame::LibraryRun lib;
    ASSERT_TRUE(lib.ok);
    Opened o = open(dir, b);
    ASSERT_NE(o.handle, 0) << dwg::damageReason();
    wide = *lib.header;
  }
  frame::LibraryRun lib(4, 64);
  ASSERT_TRUE(lib.ok);
  Opened o = open(dir, b);
  ASSERT_NE(o.handle, 0) << dwg::damageReason();
  EXPECT_EQ(std::memcmp(&wide, lib.header, sizeof wide), 0);
  EXPECT_EQ(lib.header->hdr6B3, wide.hdr6B3);
}

}  // namespace
