// writeHeader through real files: a drawing read and written with itself as the
// source reads back with every header variable and raw block it had; without a
// source the defaults read back; a device that refuses the bytes fails it.
#include <gtest/gtest.h>

#include <cstring>

#include "dwg/library.h"
#include "format/header_layout.h"
#include "frame/library_state.h"
#include "frame_fixture.h"
#include "sample_names.h"
#include "samples.h"
#include "writer/writer_frame.h"

namespace {

using dwg::HeaderVar;
using dwg::Section;
using dwg::Table;
using dwg::VarKind;

// After the header: the entities section, every table the version has (empty)
// and an empty block definitions section, then finishDrawing.
bool finishEmpty(dwg::DrawingHandle h) {
  dwg::DrawingRecord& d = *dwg::drawingRecord(h);
  const int16_t v = d.out.version;
  if (dwg::beginEntities(h) != 1 || dwg::beginBlocks(h) != 1) return false;
  using Begin = int16_t (*)(dwg::DrawingHandle, int32_t);
  const std::pair<Table, Begin> tables[] = {
      {Table::Layer, dwg::beginLayers}, {Table::Style, dwg::beginStyles}, {Table::Ltype, dwg::beginLtypes},
      {Table::View, dwg::beginViews},   {Table::Ucs, dwg::beginUcss},     {Table::Vport, dwg::beginVports},
      {Table::Appid, dwg::beginAppids}, {Table::Dimstyle, dwg::beginDimstyles}};
  for (const auto& [t, begin] : tables)
    if (dwg::tablePresent(v, t) && begin(h, 0) != 1) return false;
  if (v == dwg::AC1009 && dwg::beginVxs(h) != 1) {
    if (!dwg::writeSectionSentinels(d, Section::Vx)) return false;
    d.out.tableStart[dwg::tableIndex(Table::Vx)] = dwg::outputTell(d);
  }
  if (dwg::beginBlockDefinitions(h) != 1) {
    if (!dwg::writeSectionSentinels(d, Section::BlockDefinitions)) return false;
    d.out.blocksStart = dwg::outputTell(d);
  }
  return dwg::finishDrawing(h) == 1;
}

// What a drawing's header holds: its variables, raw blocks and settings block.
struct Snapshot {
  dwg::HeaderRecord h;
  dwg::RawHeaderBlocks raw;
  dwg::TableDescriptor ac1006Descriptor;
  uint8_t settings[14];
  int version;
};

Snapshot take(dwg::DrawingHandle handle) {
  const dwg::DrawingRecord& d = *dwg::drawingRecord(handle);
  Snapshot s{};
  s.h = *dwg::lib().header;
  s.raw = d.raw;
  s.ac1006Descriptor = d.dir.ac1006Descriptor;
  std::memcpy(s.settings, d.dir.settingsBlock, 14);
  s.version = dwg::drawingInfo(handle)->version;
  return s;
}

// Compares every variable and raw block that the version has; the settings block
// without its level byte, which the writer sets.
void expectSameHeader(const Snapshot& want, const Snapshot& got) {
  ASSERT_EQ(want.version, got.version);
  for (const HeaderVar& v : dwg::kHeaderVars) {
    if (!dwg::presentIn(v, want.version, dwg::kVersions[want.version].headerLevel)) continue;
    if (v.kind == VarKind::Descriptor || v.kind == VarKind::StoredWord) continue;
    if (std::strcmp(v.name, "hdr635") == 0) continue;  // the VX writer's
    SCOPED_TRACE(v.name);
    if (v.kind == VarKind::Raw) {
      EXPECT_EQ(std::memcmp(reinterpret_cast<const uint8_t*>(&want.raw) + v.field,
                            reinterpret_cast<const uint8_t*>(&got.raw) + v.field, v.width),
                0);
    } else if (v.kind == VarKind::Descriptor512) {
      EXPECT_EQ(want.ac1006Descriptor.recordSize, got.ac1006Descriptor.recordSize);
      EXPECT_EQ(want.ac1006Descriptor.count, got.ac1006Descriptor.count);
    } else {
      EXPECT_EQ(std::memcmp(reinterpret_cast<const uint8_t*>(&want.h) + v.field,
                            reinterpret_cast<const uint8_t*>(&got.h) + v.field, v.fieldSize),
                0);
    }
  }
  EXPECT_EQ(std::memcmp(want.settings, got.settings, 11), 0);
  EXPECT_EQ(got.settings[0x11 - 6], dwg::kVersions[want.version].headerLevel);
  EXPECT_EQ(std::memcmp(want.settings + 12, got.settings + 12, 2), 0);
}

Snapshot reopen(const std::string& path) {
  dwg::resetDrawingDefaults();
  dwg::DrawingHandle h = dwg::openDrawing(path.c_str());
  EXPECT_NE(h, 0) << dwg::damageReason();
  if (!h) return {};
  Snapshot s = take(h);
  dwg::closeDrawing(h);
  return s;
}

class HeaderRoundTrip : public ::testing::TestWithParam<std::string> {};

TEST_P(HeaderRoundTrip, DrawingWrittenWithItselfAsSourceReadsBackTheSame) {
  TALVIREN_REQUIRE_SAMPLES();
  frame::LibraryRun lib;
  ASSERT_TRUE(lib.ok);
  frame::TempDir dir;
  dwg::resetDrawingDefaults();
  dwg::DrawingHandle in = dwg::openDrawing(samples::path(GetParam() + ".dwg").c_str());
  ASSERT_NE(in, 0) << dwg::damageReason();
  Snapshot source = take(in);
  std::string path = dir.file("copy.dwg");
  dwg::DrawingHandle out = dwg::createDrawing(path.c_str(), static_cast<int16_t>(source.version), 0);
  ASSERT_NE(out, 0);
  dwg::drawingInfo(out)->sourceHandle = in;
  ASSERT_EQ(dwg::writeHeader(out, 1), 1);
  EXPECT_EQ(dwg::drawingRecord(out)->out.headerLength, dwg::kVersions[source.version].headerLength);
  ASSERT_TRUE(finishEmpty(out));
  dwg::closeDrawing(in);
  std::vector<uint8_t> bytes = frame::readFile(path);
  ASSERT_GT(bytes.size(), 0x1A2u);
  EXPECT_EQ(bytes[0x1A2], 0);
  expectSameHeader(source, reopen(path));
}

INSTANTIATE_TEST_SUITE_P(Samples, HeaderRoundTrip, ::testing::ValuesIn(samples::drawingNames()), samples::testName);

TEST(HeaderRoundTrip, WithoutSourceTheDefaultsReadBack) {
  frame::LibraryRun lib;
  ASSERT_TRUE(lib.ok);
  frame::TempDir dir;
  for (int16_t v = 0; v < dwg::kVersionCount; ++v) {
    SCOPED_TRACE(v);
    std::string path = dir.file("new" + std::to_string(v) + ".dwg");
    dwg::resetDrawingDefaults();
    dwg::DrawingHandle out = dwg::createDrawing(path.c_str(), v, 0);
    ASSERT_NE(out, 0);
    Snapshot want{};
    want.h = *lib.header;  // createDrawing has put the version string in
    want.version = v;
    ASSERT_EQ(dwg::writeHeader(out, 1), 1);
    ASSERT_TRUE(finishEmpty(out));
    Snapshot got = reopen(path);
    // The raw blocks read back as their defaults.
    ASSERT_EQ(got.version, v);
    EXPECT_EQ(got.raw.raw14C[0], 15);
    EXPECT_EQ(got.raw.raw315[2], 100);
    if (v == dwg::AC1009) {
      EXPECT_EQ(got.raw.raw53F[32], 109);
    }
    want.raw = got.raw;
    want.ac1006Descriptor = got.ac1006Descriptor;
    std::memcpy(want.settings, got.settings, 14);
    expectSameHeader(want, got);
    EXPECT_EQ(got.settings[0x0D - 6], 3);
  }
}

// The header image is refused by a device that takes nothing (a stream buffer
// smaller than the image passes the failure on at once).
TEST(HeaderRoundTrip, RefusedBytesFailWriteHeader) {
  if (std::FILE* probe = std::fopen("/dev/full", "w+b")) {
    std::fclose(probe);
  } else {
    GTEST_SKIP() << "no /dev/full";
  }
  frame::LibraryRun lib(4, 4096, 1, 16);
  ASSERT_TRUE(lib.ok);
  for (int16_t v : {0, 3}) {
    SCOPED_TRACE(v);
    dwg::resetDrawingDefaults();
    dwg::DrawingHandle out = dwg::createDrawing("/dev/full", v, 0);
    ASSERT_NE(out, 0);
    EXPECT_EQ(dwg::writeHeader(out, 1), 0);
    EXPECT_EQ(dwg::finishDrawing(out), 0);
    EXPECT_EQ(frame::handlesInUse(), 0);
  }
}

TEST(HeaderRoundTrip, WriteHeaderRefusesInputAndUnknownHandles) {
  frame::LibraryRun lib;
  ASSERT_TRUE(lib.ok);
  frame::TempDir dir;
  std::string path = dir.write("in.dwg", frame::minimalDrawing(dwg::AC1009));
  dwg::resetDrawingDefaults();
  dwg::DrawingHandle in = dwg::openDrawing(path.c_str());
  ASSERT_NE(in, 0);
  EXPECT_EQ(dwg::writeHeader(in, 1), 0);
  EXPECT_EQ(dwg::writeHeader(42, 1), 0);
  EXPECT_EQ(dwg::writeHeader(0, 1), 0);
}

// Only an open input drawing is a source: an output drawing or a handle that is
// not open gives the defaults.
TEST(HeaderRoundTrip, SourceThatIsNotAnOpenInputGivesTheDefaults) {
  frame::LibraryRun lib(4, 4096, 2, 8192);  // two outputs at once
  ASSERT_TRUE(lib.ok);
  frame::TempDir dir;
  std::vector<uint8_t> b = frame::minimalDrawing(dwg::AC1004);
  b[0x14C] = 0x77;
  std::string inPath = dir.write("in.dwg", b);
  dwg::resetDrawingDefaults();
  dwg::DrawingHandle in = dwg::openDrawing(inPath.c_str());
  ASSERT_NE(in, 0) << dwg::damageReason();
  dwg::DrawingHandle other = dwg::createDrawing(dir.file("other.dwg").c_str(), dwg::AC1004, 0);
  ASSERT_NE(other, 0);
  struct Case {
    const char* what;
    dwg::DrawingHandle source;
    uint8_t at14C;
  };
  const Case cases[] = {{"the input", in, 0x77}, {"an output", other, 15}, {"not open", 50, 15}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = dir.file("out" + std::to_string(n++) + ".dwg");
    dwg::DrawingHandle out = dwg::createDrawing(path.c_str(), dwg::AC1004, 0);
    ASSERT_NE(out, 0);
    dwg::drawingInfo(out)->sourceHandle = c.source;
    ASSERT_EQ(dwg::writeHeader(out, 1), 1);
    ASSERT_TRUE(finishEmpty(out));
    EXPECT_EQ(frame::readFile(path).at(0x14C), c.at14C);
  }
  ASSERT_EQ(dwg::writeHeader(other, 1), 1);
  EXPECT_TRUE(finishEmpty(other));
}

}  // namespace
