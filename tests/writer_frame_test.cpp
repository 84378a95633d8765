// Writer frame: createDrawing and each of its failures, the layout of an output
// with no entities, empty tables and no block definitions for every version
// (sentinels, descriptors, trailer, header CRC), the sealing vectors, a device
// that refuses writes, the handle table shared with input drawings, and small
// writes gathered before they reach the stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "format/sentinels.h"
#include "frame_fixture.h"
#include "io/allocation.h"
#include "io/crc.h"
#include "writer/writer_frame.h"

namespace {

using dwg::Section;
using dwg::Table;
using frame::getLong;
using frame::getWord;
using frame::LibraryRun;
using frame::TempDir;

// Releases an output that cannot be finished (its writer refused or is absent).
void discardOutput(dwg::DrawingHandle h) {
  dwg::LibraryState& L = dwg::lib();
  if (L.drawings[h] && L.drawings[h]->out.file) std::fclose(L.drawings[h]->out.file);
  dwg::deleteRecord(L.drawings[h]);
  dwg::deleteRecord(L.drawingInfo[h]);
  dwg::bufferRelease(h);
}

// Writes an empty drawing through the library in the order of the file: the
// header image (no source drawing), the entities section, the begin operation of
// every table the version has, and the block definitions.
bool writeEmptySections(dwg::DrawingHandle h) {
  int16_t v = dwg::drawingRecord(h)->out.version;
  if (dwg::writeHeader(h, 1) != 1 || dwg::beginEntities(h) != 1 || dwg::beginBlocks(h) != 1) return false;
  using Begin = int16_t (*)(dwg::DrawingHandle, int32_t);
  const Begin begins[dwg::kTableCount] = {nullptr,          dwg::beginLayers, dwg::beginStyles,
                                          dwg::beginLtypes, dwg::beginViews,  dwg::beginUcss,
                                          dwg::beginVports, dwg::beginAppids, dwg::beginDimstyles,
                                          nullptr};
  for (int i = 1; i < dwg::kTableCount - 1; ++i) {
    if (dwg::tablePresent(v, static_cast<Table>(i)) && begins[i](h, 0) != 1) return false;
  }
  if (v == dwg::AC1009 && dwg::beginVxs(h) != 1) return false;
  return dwg::beginBlockDefinitions(h) == 1;
}

std::vector<uint8_t> slice(const std::vector<uint8_t>& b, std::size_t at, std::size_t n) {
  return std::vector<uint8_t>(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n));
}
std::vector<uint8_t> asVector(const dwg::Sentinel& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

bool sealedWith(const std::vector<uint8_t>& b, std::size_t at, std::size_t n, uint16_t word) {
  return (dwg::crc16(0, b.data() + at, n - 2) ^ word) == getWord(b, at + n - 2);
}

TEST(WriterFrame, EmptyDrawingOfEveryVersion) {
  TempDir dir;
  LibraryRun lib;
  ASSERT_TRUE(lib.ok);
  const uint8_t seed[8] = {0, 0, 0, 0, 0, 0, 0x12, 0x34};
  for (int16_t v = 0; v < dwg::kVersionCount; ++v) {
    SCOPED_TRACE(dwg::kVersions[v].text);
    std::string path = dir.file("out" + std::to_string(v) + ".dwg");
    dwg::resetDrawingDefaults();
    dwg::DrawingHandle h = dwg::createDrawing(path.c_str(), v, 0);
    ASSERT_EQ(h, 1);
    EXPECT_EQ(dwg::LibraryStatus, 0);
    EXPECT_STREQ(lib.header->versionText, dwg::kVersions[v].text);
    EXPECT_EQ(dwg::drawingInfo(h)->writeVersion, v);
    EXPECT_EQ(dwg::drawingRecord(h)->byLayerCode, v == 4 ? 32767 : 256);
    std::memcpy(lib.header->hdr4EE, seed, 8);
    ASSERT_TRUE(writeEmptySections(h));
    ASSERT_EQ(dwg::finishDrawing(h), 1);
    EXPECT_EQ(frame::handlesInUse(), 0);

    auto b = frame::readFile(path);
    bool ac1009 = v == 4;
    std::size_t image = static_cast<std::size_t>(dwg::kVersions[v].headerLength);
    std::size_t tables = 0;
    for (int i = 0; i < dwg::kTableCount; ++i) tables += dwg::tablePresent(v, static_cast<Table>(i));
    // Header image, entities sentinel, a pair per table, the block-definitions pair,
    // the 64-byte closing block, the trailer and its end sentinel.
    std::size_t expectSize = ac1009 ? image + 16 + 32 * tables + 32 + 64 + 138 + 16 : image;
    ASSERT_EQ(b.size(), expectSize);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 6), dwg::kVersions[v].text);
    uint32_t entities = static_cast<uint32_t>(ac1009 ? image + 16 : image);
    uint32_t blocks = static_cast<uint32_t>(ac1009 ? entities + 32 * tables + 32 : image);
    uint32_t extra = static_cast<uint32_t>(ac1009 ? blocks + 32 : b.size());
    EXPECT_EQ(getLong(b, 20), entities);
    EXPECT_EQ(getLong(b, 24), entities);
    EXPECT_EQ(getLong(b, 28), blocks);
    EXPECT_EQ(getLong(b, 32), 0x40000000u);  // empty block definitions, bit 30
    EXPECT_EQ(getLong(b, 36), extra);
    EXPECT_EQ(getLong(b, 40), 0x80000000u);
    // Descriptors: the version's record size, count 0, the address after the pair.
    uint32_t start = entities;
    for (int i = 0; i < dwg::kTableCount; ++i) {
      auto t = static_cast<Table>(i);
      if (!dwg::tablePresent(v, t)) continue;
      SCOPED_TRACE(i);
      if (ac1009) start += 32;
      auto at = static_cast<std::size_t>(dwg::descriptorOffset(t));
      EXPECT_EQ(getWord(b, at), dwg::recordSizeOf(v, t));
      EXPECT_EQ(getLong(b, at + 2), 0u);
      EXPECT_EQ(getLong(b, at + 6), start);
      if (ac1009) {
        EXPECT_EQ(slice(b, start - 16, 16), asVector(dwg::startSentinel(i + 1)));
        EXPECT_EQ(slice(b, start - 32, 16), asVector(dwg::endSentinel(i)));
      }
    }
    // The reader's decoding of the written prefix agrees and keeps everything inside the file.
    dwg::InputDirectory decoded{};
    dwg::DrawingInfo decodedInfo{};
    ASSERT_TRUE(dwg::decodeDirectory(b.data(), b.size(), v, decoded, decodedInfo));
    EXPECT_EQ(decoded.extraStart, static_cast<int32_t>(extra));
    EXPECT_EQ(decoded.blocksSize, 0);
    dwg::DirectoryFault fault{};
    EXPECT_TRUE(dwg::checkDirectoryBounds(decoded, decodedInfo, static_cast<int64_t>(b.size()), fault)) << fault.what;
    if (v >= 3) {
      EXPECT_EQ(slice(b, 0x4EE, 8), std::vector<uint8_t>(seed, seed + 8));
    }
    if (v == 3) {
      EXPECT_EQ(getLong(b, 1304), 0u);
    }
    // The library reads its own output back: version, level, sections, empty tables.
    dwg::DrawingHandle in = dwg::openDrawing(path.c_str());
    ASSERT_EQ(in, 1) << dwg::LibraryStatus << " " << dwg::damageReason();
    const dwg::InputDirectory& read = dwg::drawingRecord(in)->dir;
    EXPECT_EQ(dwg::drawingInfo(in)->version, v);
    EXPECT_EQ(read.headerLevel, dwg::kVersions[v].headerLevel);
    EXPECT_EQ(read.entitiesStart, static_cast<int32_t>(entities));
    EXPECT_EQ(read.blocksStart, static_cast<int32_t>(blocks));
    EXPECT_EQ(read.extraStart, static_cast<int32_t>(extra));
    for (int32_t n : dwg::drawingInfo(in)->entryCounts) EXPECT_EQ(n, 0);
    EXPECT_EQ(dwg::closeDrawing(in), 1);
    if (!ac1009) continue;
    EXPECT_EQ(slice(b, entities - 16, 16), asVector(dwg::startSentinel(0)));
    // Block definitions, extra section and trailer: each start sentinel, then the
    // end sentinel after the section's (empty or trailer) contents.
    std::size_t trailer = b.size() - 16 - 138;
    const std::size_t starts[3] = {blocks, blocks + 32, trailer};
    const std::size_t ends[3] = {blocks, blocks + 32, b.size() - 16};
    for (int s = 11; s <= 13; ++s) {
      EXPECT_EQ(slice(b, starts[s - 11] - 16, 16), asVector(dwg::startSentinel(s))) << s;
      EXPECT_EQ(slice(b, ends[s - 11], 16), asVector(dwg::endSentinel(s))) << s;
    }
    EXPECT_EQ(getWord(b, trailer), 16);
    EXPECT_EQ(getWord(b, trailer + 2), 138);
    EXPECT_EQ(getLong(b, trailer + 4), entities);
    EXPECT_EQ(getLong(b, trailer + 8), entities);
    EXPECT_EQ(getLong(b, trailer + 12), blocks);
    EXPECT_EQ(getLong(b, trailer + 16), extra);
    EXPECT_EQ(getWord(b, trailer + 30), 10);
    const uint16_t numbers[10] = {1, 2, 3, 5, 6, 7, 8, 9, 10, 11};
    for (int i = 0; i < 10; ++i) {
      std::size_t at = trailer + 32 + 10 * static_cast<std::size_t>(i);
      EXPECT_EQ(getWord(b, at), numbers[i]);
      EXPECT_EQ(getWord(b, at + 2), dwg::recordSizeOf(v, static_cast<Table>(i)));
      EXPECT_EQ(getWord(b, at + 4), 0);
      EXPECT_EQ(getLong(b, at + 6), getLong(b, static_cast<std::size_t>(dwg::descriptorOffset(static_cast<Table>(i))) + 6));
    }
    EXPECT_EQ(getLong(b, trailer + 132), extra + 16);
    EXPECT_TRUE(sealedWith(b, trailer, 138, dwg::kSealTrailer));
    EXPECT_TRUE(sealedWith(b, 0, 1727, dwg::kSealHeader));
  }
}

TEST(WriterFrame, CountsAndStartsOfWrittenTablesReachTheDescriptors) {
  TempDir dir;
  LibraryRun lib;
  ASSERT_TRUE(lib.ok);
  std::string path = dir.file("out.dwg");
  dwg::DrawingHandle h = dwg::createDrawing(path.c_str(), dwg::AC1009, 0);
  ASSERT_TRUE(writeEmptySections(h));
  dwg::DrawingInfo& info = *dwg::drawingInfo(h);
  for (int i = 0; i < dwg::kTableCount; ++i) info.writtenCounts[i] = 0x10000 + 3 * i;
  ASSERT_EQ(dwg::finishDrawing(h), 1);
  auto b = frame::readFile(path);
  std::size_t trailer = b.size() - 16 - 138;
  for (int i = 0; i < dwg::kTableCount; ++i) {
    auto t = static_cast<Table>(i);
    uint32_t written = 0x10000u + 3u * static_cast<uint32_t>(dwg::writtenCountSlot(t));
    EXPECT_EQ(getLong(b, static_cast<std::size_t>(dwg::descriptorOffset(t)) + 2), written) << i;
    EXPECT_EQ(getWord(b, trailer + 32 + 10 * static_cast<std::size_t>(i) + 4), written & 0xFFFF) << i;
  }
}

TEST(WriterFrame, SectionSentinelsOnlyForAc1009) {
  TempDir dir;
  LibraryRun lib;
  ASSERT_TRUE(lib.ok);
  for (int16_t v : {0, 3, 4}) {
    SCOPED_TRACE(v);
    dwg::DrawingHandle h = dwg::createDrawing(dir.file("s.dwg").c_str(), v, 0);
    dwg::DrawingRecord& d = *dwg::drawingRecord(h);
    EXPECT_TRUE(dwg::writeSectionSentinels(d, Section::Entities));
    EXPECT_TRUE(dwg::writeSectionSentinels(d, Section::Layer));
    EXPECT_EQ(dwg::outputTell(d), v == 4 ? 48 : 0);
    discardOutput(h);
  }
}

TEST(Sentinels, EndSentinelsAreInvertedStartsAndAllDiffer) {
  std::set<dwg::Sentinel> seen;
  for (int s = 0; s < dwg::kSentinelCount; ++s) {
    for (int i = 0; i < dwg::kSentinelSize; ++i)
      EXPECT_EQ(dwg::startSentinel(s)[i] ^ dwg::endSentinel(s)[i], 0xFF) << s;
    seen.insert(dwg::startSentinel(s));
    seen.insert(dwg::endSentinel(s));
  }
  EXPECT_EQ(seen.size(), 28u);
}

TEST(Crc, PublishedVectorsAndSealing) {
  const char* check = "123456789";
  EXPECT_EQ(dwg::crc16(0, reinterpret_cast<const uint8_t*>(check), 9), 0xBB3D);
  // The CRC runs eight bytes a step: every length and split point must give what one
  // byte at a time gives (CRC-16/ARC bit by bit, the definition).
  auto bitwise = [](uint16_t crc, const uint8_t* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      crc ^= p[i];
      for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
  };
  std::vector<uint8_t> bytes(40);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
  for (std::size_t n = 0; n <= bytes.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(dwg::crc16(0xC0C1, bytes.data(), n), bitwise(0xC0C1, bytes.data(), n));
    const std::size_t half = n / 3;
    EXPECT_EQ(dwg::crc16(dwg::crc16(0, bytes.data(), half), bytes.data() + half, n - half), bitwise(0, bytes.data(), n));
  }
  struct Case {
    uint16_t word, stored;
  };
  for (Case c : {Case{0, 0x9738}, Case{dwg::kSealHeader, 0xF020}}) {
    uint8_t rec[5] = {'a', 'b', 'c', 0xEE, 0xEE};
    dwg::sealRecord(rec, 5, c.word);
    EXPECT_EQ(rec[3], c.stored & 0xFF) << c.word;
    EXPECT_EQ(rec[4], c.stored >> 8) << c.word;
    EXPECT_EQ(rec[2], 'c');
  }
}

TEST(CreateDrawing, EveryFailureLeavesItsStatusAndReleasesWhatItTook) {
  TempDir dir;
  std::string path = dir.file("out.dwg");
  std::string kept = dir.write("kept.dwg", {1, 2, 3});
  struct Case {
    const char* name;
    std::string path;
    int16_t version;
    int allowed;  // allocations that succeed (-1: all)
    bool freshWriteBuffer;
    int16_t status;
  };
  const Case cases[] = {
      {"writeBuffer", path, 0, 0, true, 14},
      {"DrawingRecord", path, 0, 0, false, 1},
      {"file", dir.file("missing/out.dwg"), 0, -1, false, 2},
      {"DrawingInfo", path, 0, 1, false, 9},
      {"output extended data", path, 4, 2, false, 12},
      {"version 5", kept, 5, -1, false, 2},
      {"version -1", kept, -1, -1, false, 2},
  };
  LibraryRun lib;
  ASSERT_TRUE(lib.ok);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.freshWriteBuffer) dwg::deleteBuffer(dwg::lib().writeBuffer);
    if (!dwg::lib().writeBuffer && !c.freshWriteBuffer) dwg::lib().writeBuffer = dwg::newBuffer(dwg::kWriteBufferSize);
    dwg::failAllocationAfter(c.allowed);
    EXPECT_EQ(dwg::createDrawing(c.path.c_str(), c.version, 0), 0);
    dwg::failAllocationAfter(-1);
    EXPECT_EQ(dwg::LibraryStatus, c.status);
    EXPECT_EQ(frame::handlesInUse(), 0);
    EXPECT_EQ(dwg::drawingInfo(1), nullptr);
    uint8_t* buffer = dwg::bufferClaim(50);  // the stream buffer went back to the pool
    EXPECT_NE(buffer, nullptr);
    dwg::bufferRelease(50);
  }
  EXPECT_EQ(frame::readFile(kept), std::vector<uint8_t>({1, 2, 3}));  // a refused version truncates nothing
}

TEST(CreateDrawing, SecondOutputWhileTheOnlyBufferIsClaimedFailsWithStatus17) {
  TempDir dir;
  LibraryRun lib;
  ASSERT_TRUE(lib.ok);
  dwg::DrawingHandle first = dwg::createDrawing(dir.file("a.dwg").c_str(), 2, 0);
  ASSERT_EQ(first, 1);
  EXPECT_EQ(dwg::createDrawing(dir.file("b.dwg").c_str(), 2, 0), 0);
  EXPECT_EQ(dwg::LibraryStatus, 17);
  EXPECT_EQ(frame::handlesInUse(), 1);
  ASSERT_TRUE(writeEmptySections(first));
  EXPECT_EQ(dwg::finishDrawing(first), 1);
  dwg::DrawingHandle second = dwg::createDrawing(dir.file("b.dwg").c_str(), 2, 0);
  EXPECT_EQ(second, 1);
  ASSERT_TRUE(writeEmptySections(second));
  EXPECT_EQ(dwg::finishDrawing(second), 1);
}

TEST(CreateDrawing, FiftyNineHandlesThenStatus1ForOutputsAndInputsThenReuse) {
  TempDir dir;
  std::string input = dir.write("in.dwg", frame::minimalDrawing(dwg::AC1002));
  LibraryRun lib(4, 4096, 60, 512);
  ASSERT_TRUE(lib.ok);
  for (int i = 1; i <= 59; ++i) ASSERT_EQ(dwg::createDrawing(dir.file("o" + std::to_string(i)).c_str(), 1, 0), i);
  EXPECT_EQ(dwg::createDrawing(dir.file("o60").c_str(), 1, 0), 0);
  EXPECT_EQ(dwg::LibraryStatus, 1);
  EXPECT_EQ(dwg::openDrawing(input.c_str()), 0);
  EXPECT_EQ(dwg::LibraryStatus, 1);
  EXPECT_EQ(dwg::pagedOpenCount(), 0);
  ASSERT_TRUE(writeEmptySections(23));
  EXPECT_EQ(dwg::finishDrawing(23), 1);
  EXPECT_EQ(dwg::createDrawing(dir.file("again").c_str(), 1, 0), 23);
  for (dwg::DrawingHandle h = 1; h <= 59; ++h) {
    ASSERT_TRUE(writeEmptySections(h));
    EXPECT_EQ(dwg::finishDrawing(h), 1) << h;
  }
}

TEST(CreateDrawing, OtherFormatsGetNoWriter) {
  TempDir dir;
  LibraryRun lib;
  ASSERT_TRUE(lib.ok);
  for (uint8_t format : {1, 2, 7}) {
    SCOPED_TRACE(format);
    dwg::DrawingHandle h = dwg::createDrawing(dir.file("x.dxf").c_str(), 4, format);
    ASSERT_EQ(h, 1);
    EXPECT_EQ(dwg::drawingInfo(h)->format, format);
    EXPECT_EQ(dwg::drawingRecord(h)->format, format == 2 ? 1 : format);
    EXPECT_EQ(dwg::writeHeader(h, 1), 0);
    EXPECT_EQ(dwg::beginEntities(h), 0);
    EXPECT_EQ(dwg::finishDrawing(h), 0);
    discardOutput(h);
  }
}

TEST(CreateDrawing, ReaderOperationsRefuseOutputsAndWriterOperationsRefuseInputs) {
  TempDir dir;
  LibraryRun lib;
  ASSERT_TRUE(lib.ok);
  dwg::DrawingHandle h = dwg::createDrawing(dir.file("o.dwg").c_str(), 0, 0);
  EXPECT_EQ(dwg::readHeader(h), 0);
  EXPECT_EQ(dwg::closeDrawing(h), 0);
  EXPECT_EQ(dwg::rewindLayers(h), 0);
  EXPECT_NE(dwg::drawingRecord(h), nullptr);
  ASSERT_TRUE(writeEmptySections(h));
  EXPECT_EQ(dwg::finishDrawing(h), 1);
}

// A device that refuses every byte: the failure reaches the caller, at the
// latest when the output is finished.
TEST(WriterFrame, AFullDeviceFailsTheWrites) {
  if (std::FILE* probe = std::fopen("/dev/full", "w+b")) {
    std::fclose(probe);
  } else {
    GTEST_SKIP() << "no /dev/full";
  }
  for (int16_t v : {0, 4}) {
    SCOPED_TRACE(v);
    LibraryRun lib;
    ASSERT_TRUE(lib.ok);
    dwg::DrawingHandle h = dwg::createDrawing("/dev/full", v, 0);
    ASSERT_EQ(h, 1) << dwg::LibraryStatus;
    dwg::DrawingRecord& d = *dwg::drawingRecord(h);
    std::vector<uint8_t> big(dwg::kWriteBufferSize, 0);
    EXPECT_FALSE(dwg::outputWrite(d, big.data(), big.size()));  // more than the stream buffer
    EXPECT_FALSE(dwg::outputWrite(d, big.data(), 1));            // and every write after it
    EXPECT_FALSE(dwg::outputWriteWord(d, 1));
    EXPECT_FALSE(dwg::outputWriteLong(d, 1));
    EXPECT_EQ(dwg::beginEntities(h), v == 4 ? 0 : 1);  // only "AC1009" writes a sentinel
    EXPECT_EQ(dwg::finishDrawing(h), 0);
    EXPECT_EQ(frame::handlesInUse(), 0);
  }
  {
    // "AC1009" closing sections refused at once (a stream buffer smaller than
    // them): finishDrawing stops there and the drawing stays open.
    LibraryRun lib(4, 4096, 1, 16);
    ASSERT_TRUE(lib.ok);
    dwg::DrawingHandle h = dwg::createDrawing("/dev/full", 4, 0);
    ASSERT_EQ(h, 1);
    EXPECT_EQ(dwg::finishDrawing(h), 0);
    EXPECT_NE(dwg::drawingRecord(h), nullptr);
    discardOutput(h);
  }
  // Writes that the stream buffer takes fail when the output is finished.
  LibraryRun lib;
  ASSERT_TRUE(lib.ok);
  dwg::DrawingHandle h = dwg::createDrawing("/dev/full", 1, 0);
  ASSERT_TRUE(writeEmptySections(h));
  EXPECT_EQ(dwg::finishDrawing(h), 0);
  EXPECT_EQ(frame::handlesInUse(), 0);
  EXPECT_NE(dwg::bufferClaim(9), nullptr);
}

TEST(WriterFrame, CursorServices) {
  TempDir dir;
  LibraryRun lib;
  ASSERT_TRUE(lib.ok);
  std::string path = dir.file("c.dwg");
  dwg::DrawingHandle h = dwg::createDrawing(path.c_str(), 0, 0);
  dwg::DrawingRecord& d = *dwg::drawingRecord(h);
  dwg::WriteCursor c = dwg::writeBufferCursor(d);
  EXPECT_EQ(c.capacity(), dwg::kWriteBufferSize);
  c.putWord(0x1234);
  c.putLong(0xA1B2C3D4);
  EXPECT_TRUE(dwg::outputWriteCursor(d, c));
  dwg::WriteCursor over = dwg::writeBufferCursor(d);
  over.putZeros(dwg::kWriteBufferSize + 1);
  EXPECT_FALSE(dwg::outputWriteCursor(d, over));  // an overflowed record is never written
  EXPECT_EQ(dwg::outputTell(d), 6);
  EXPECT_TRUE(dwg::outputSeek(d, 2));
  EXPECT_TRUE(dwg::outputWriteWord(d, 0xBEEF));
  EXPECT_FALSE(dwg::outputSeek(d, -1));
  discardOutput(h);
  EXPECT_EQ(frame::readFile(path), std::vector<uint8_t>({0x34, 0x12, 0xEF, 0xBE, 0xB2, 0xA1}));
}

// Writes of a few bytes (gathered), of more than the stream's buffer (passed on
// at once), seeks back and to the end, reads and tells, in random order as the
// writers use them, against a model of the file; every result is compared as it
// comes, and the file at the end. Stream buffers of 8 KiB (as the program gives
// them) and of 16 bytes.
TEST(WriterFrame, GatheredWritesKeepTheirOrderAroundSeeksReadsAndTells) {
  for (int16_t bufferSize : {8192, 16}) {
    SCOPED_TRACE(bufferSize);
    TempDir dir;
    LibraryRun lib(4, 4096, 1, bufferSize);
    ASSERT_TRUE(lib.ok);
    const std::string path = dir.file("g.dwg");
    dwg::DrawingHandle h = dwg::createDrawing(path.c_str(), 4, 0);
    ASSERT_NE(h, 0);
    dwg::DrawingRecord& d = *dwg::drawingRecord(h);
    std::mt19937 random(static_cast<unsigned>(bufferSize));
    std::vector<uint8_t> model, data(20000), got(3000);
    for (uint8_t& b : data) b = static_cast<uint8_t>(random());
    std::size_t position = 0;
    ASSERT_EQ(dwg::outputTell(d), 0);
    for (int step = 0; step < 3000; ++step) {
      SCOPED_TRACE(step);
      const unsigned what = random() % 20;
      if (what < 15) {  // mostly entity-sized writes, now and then a large one
        const std::size_t n = what == 0 ? 9000 + random() % 11000 : random() % 60;
        ASSERT_TRUE(dwg::outputWrite(d, data.data(), n));
        if (model.size() < position + n) model.resize(position + n);
        std::copy_n(data.begin(), n, model.begin() + static_cast<long>(position));
        position += n;
      } else if (what < 17) {
        position = random() % (model.size() + 1);
        ASSERT_TRUE(dwg::outputSeek(d, static_cast<int32_t>(position)));
      } else if (what < 18) {
        ASSERT_TRUE(dwg::outputSeekEnd(d));
        position = model.size();
      } else if (what < 19) {  // a read after a seek, then a seek to go on writing
        position = random() % (model.size() + 1);
        ASSERT_TRUE(dwg::outputSeek(d, static_cast<int32_t>(position)));
        const std::size_t n = std::min<std::size_t>(random() % got.size(), model.size() - position);
        ASSERT_TRUE(dwg::outputRead(d, got.data(), n));
        ASSERT_TRUE(std::equal(got.begin(), got.begin() + static_cast<long>(n),
                               model.begin() + static_cast<long>(position)));
        position += n;
        ASSERT_TRUE(dwg::outputSeek(d, static_cast<int32_t>(position)));
      }
      ASSERT_EQ(dwg::outputTell(d), static_cast<int32_t>(position));
    }
    ASSERT_TRUE(dwg::outputFlush(d));
    discardOutput(h);
    EXPECT_TRUE(frame::readFile(path) == model);
  }
}

}  // namespace
