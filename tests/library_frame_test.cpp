// Library frame: start-up with failure injection at every allocation step, the
// handle table, opening input drawings and its failures, dispatch on handles that
// are not open, version lookup and the damage signal.
#include <gtest/gtest.h>

#include <set>

#include "frame_fixture.h"
#include "io/allocation.h"
#include "samples.h"

namespace {

using frame::LibraryRun;
using frame::TempDir;

// initLibrary's allocations in order with the status each one leaves when it fails.
std::vector<int16_t> initSteps(int pages, int buffers) {
  // The six single allocations that come before the pools. Entry n is the status expected when n
  // allocations succeed and the next one fails; 4 pages and 1 buffer give 6 + 5 + 2 = 13 entries.
  std::vector<int16_t> s = {4, 5, 5, 6, 7, 9};
  s.insert(s.end(), 1 + pages, 8);     // page table, then each page
  s.insert(s.end(), 1 + buffers, 18);  // buffer table, then each buffer
  return s;
}

TEST(LibraryInit, EveryAllocationStepFailsWithItsStatusAndReleasesEverything) {
  // Both shapes add up to 13 allocations but change from status 8 to 18 at different places: after
  // entry 10 for 4 pages and 1 buffer, after entry 8 for 2 pages and 3 buffers.
  for (auto [pages, buffers] : {std::pair{4, 1}, std::pair{2, 3}}) {
    std::vector<int16_t> steps = initSteps(pages, buffers);
    // The bound is inclusive: the last round allows as many allocations as the list has entries
    // and must succeed, which also shows that initLibrary makes no allocation beyond the list.
    for (std::size_t n = 0; n <= steps.size(); ++n) {
      SCOPED_TRACE("pages " + std::to_string(pages) + ", allocations allowed " + std::to_string(n));
      // A non-null marker that is never dereferenced. It lets the failure rounds prove that
      // initLibrary itself clears the caller's pointer; starting from nullptr would prove nothing.
      dwg::HeaderRecord* header = reinterpret_cast<dwg::HeaderRecord*>(1);
      dwg::EntityRecord* entity = nullptr;
      dwg::EntityData* entityData = nullptr;
      dwg::ExtendedDataItem* item = nullptr;
      dwg::TableEntry* entry = nullptr;
      dwg::DrawingInfo** table = nullptr;
      dwg::failAllocationAfter(static_cast<int>(n));
      int16_t result = dwg::initLibrary(static_cast<int16_t>(pages), 4096, static_cast<int16_t>(buffers), 8192,
                                        &header, &entity, &entityData, &item, &entry, &table);
      dwg::failAllocationAfter(-1);
      if (n < steps.size()) {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(dwg::LibraryStatus, steps[n]);
        EXPECT_EQ(header, nullptr);
        EXPECT_EQ(table, nullptr);
        EXPECT_EQ(dwg::lib().header, nullptr);
        EXPECT_EQ(dwg::lib().drawingInfo, nullptr);
        EXPECT_EQ(dwg::pagePoolPageCount(), 0);
        EXPECT_EQ(dwg::bufferPoolBufferSize(), 0);
      } else {
        EXPECT_EQ(result, 1);
        EXPECT_EQ(dwg::LibraryStatus, 0);
        EXPECT_TRUE(header && entity && entityData && item && entry && table);
        EXPECT_EQ(dwg::pagePoolPageCount(), pages);
      }
      dwg::shutdownLibrary();
      dwg::shutdownLibrary();  // a second shutdown finds nothing left to release
    }
  }
}

TEST(LibraryInit, EntityIdKeyDiffersFromRunToRun) {
  std::set<uint32_t> keys;
  for (int run = 0; run < 3; ++run) {
    LibraryRun lib;
    ASSERT_TRUE(lib.ok);
    keys.insert(dwg::lib().entityIdKey);
  }
  // Asks for two different keys among three runs, so a chance repeat of one key does not fail the
  // test, while a constant key does.
  EXPECT_GT(keys.size(), 1u);
}

// The same entity of the same drawing gets another identifier in another run.
TEST(LibraryInit, EntityIdsDifferFromRunToRun) {
  TALVIREN_REQUIRE_SAMPLES();
  std::set<std::vector<uint8_t>> ids;
  for (int run = 0; run < 3; ++run) {
    LibraryRun lib;
    ASSERT_TRUE(lib.ok);
    dwg::DrawingHandle h = dwg::openDrawing(samples::path("ac1009-plain.dwg").c_str());
    ASSERT_EQ(h, 1);
    ASSERT_EQ(dwg::rewindEntities(h), 1);
    ASSERT_EQ(dwg::readEntity(h), 1);
    // Copies the identifier's bytes out of the shared entity record, so the set compares contents
    // and keeps them after the drawing is closed.
    ids.insert(std::vector<uint8_t>(lib.entity->entityId, lib.entity->entityId + sizeof lib.entity->entityId));
    dwg::closeDrawing(h);
  }
  EXPECT_GT(ids.size(), 1u);
}

TEST(LibraryInit, UnusablePoolSizesFailAtTheirStep) {
  struct Case {
    int16_t pages, pageSize, buffers, bufferSize, status;
  };
  // The first three rows spoil the page count or page size and expect 8, the last asks for no
  // buffers and expects 18: the pool statuses of initSteps, reached here through bad sizes instead
  // of an injected failure.
  for (Case c : {Case{0, 4096, 1, 8192, 8}, Case{4, 3000, 1, 8192, 8}, Case{4, -4096, 1, 8192, 8},
                 Case{4, 4096, 0, 8192, 18}}) {
    SCOPED_TRACE(std::to_string(c.pages) + " x " + std::to_string(c.pageSize));
    LibraryRun lib(c.pages, c.pageSize, c.buffers, c.bufferSize);
    EXPECT_FALSE(lib.ok);
    EXPECT_EQ(dwg::LibraryStatus, c.status);
  }
}

TEST(LookupVersion, ExactCaseSensitiveMatchOfTheFiveStrings) {
  struct Case {
    const char* text;
    int16_t index;
  };
  // The index doubles as the version number used by the other tests. "AC100" and "AC10090" are one
  // character too short and too long, so a comparison by prefix would show up here.
  for (Case c : {Case{"AC1002", 0}, Case{"AC1003", 1}, Case{"AC1004", 2}, Case{"AC1006", 3}, Case{"AC1009", 4},
                 Case{"AC1005", -1}, Case{"ac1009", -1}, Case{"AC100", -1}, Case{"AC10090", -1}, Case{"", -1}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(dwg::lookupVersion(c.text), c.index);
  }
  EXPECT_EQ(dwg::lookupVersion(nullptr), -1);
}

// Opening fails at the named step and leaves no handle, record or file in use.
TEST(OpenDrawing, FailuresLeaveTheirStatusAndNothingInUse) {
  TempDir dir;
  auto valid = frame::minimalDrawing(dwg::AC1009);
  auto unknown = valid;
  std::memcpy(unknown.data(), "AC1005", 6);
  auto shortFile = std::vector<uint8_t>(valid.begin(), valid.begin() + 878);
  auto lowStart = valid;
  // Offset 0x14 holds the start of the entities, as the sample test below confirms.
  frame::putLong(lowStart, 0x14, 878);
  auto hugeHeader = frame::minimalDrawing(dwg::AC1004);
  // File length and entities start are both set to 879 + 1281 = 2160, so the start does not point
  // past the end of the file when the open is refused.
  hugeHeader.resize(879 + 1281);
  frame::putLong(hugeHeader, 0x14, 879 + 1281);
  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
    int16_t status;
  };
  // The DXF rows carry the bytes of a valid drawing, so their names alone cause status 3. The
  // unknown version gives 10, and so does the empty file, which has no version text at all.
  std::vector<Case> cases = {
      {"plan.dxf", valid, 3},
      {"PLAN.DXF", valid, 3},
      {"X.DXF.D/plan.dwg", valid, 3},  // also in a directory name
      {"unknown.dwg", unknown, 10},
      {"unknown.Dxf", unknown, 10},  // a mixed-case extension is read as a drawing
      {"short.dwg", shortFile, 3},
      {"lowstart.dwg", lowStart, 3},
      {"hugeheader.dwg", hugeHeader, 3},
      {"empty.dwg", {}, 10},
  };
  // One library serves all the cases, so anything a refused open left behind would still be there
  // for the next one.
  LibraryRun lib;
  ASSERT_TRUE(lib.ok);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir.write(c.name, c.bytes);
    EXPECT_EQ(dwg::openDrawing(path.c_str()), 0);
    EXPECT_EQ(dwg::LibraryStatus, c.status);
    EXPECT_EQ(frame::handlesInUse(), 0);
    EXPECT_EQ(dwg::pagedOpenCount(), 0);
    EXPECT_EQ(dwg::drawingInfo(1), nullptr);
  }
  EXPECT_EQ(dwg::openDrawing(dir.file("missing.dwg").c_str()), 0);
  EXPECT_EQ(dwg::LibraryStatus, 2);
  EXPECT_EQ(frame::handlesInUse(), 0);
}

TEST(OpenDrawing, RefusalNamesTheDirectoryFieldAndTheNextOpenClearsIt) {
  TempDir dir;
  auto bytes = frame::minimalDrawing(dwg::AC1003);
  // 100 is too low a start for the entities; the field's offset 0x14 is 20 in decimal, the number
  // looked for in the reason below.
  frame::putLong(bytes, 0x14, 100);
  std::string bad = dir.write("bad.dwg", bytes);
  std::string unknown = dir.write("unknown.dwg", std::vector<uint8_t>(900, 'x'));
  LibraryRun lib;
  ASSERT_TRUE(lib.ok);
  EXPECT_EQ(dwg::openDrawing(bad.c_str()), 0);
  EXPECT_TRUE(dwg::drawingDamaged());
  EXPECT_NE(std::string(dwg::damageReason()).find("offset 20"), std::string::npos) << dwg::damageReason();
  // This open fails too, but over its version and without reporting damage, so the empty reason
  // shows that the earlier one was cleared and not replaced.
  EXPECT_EQ(dwg::openDrawing(unknown.c_str()), 0);
  EXPECT_FALSE(dwg::drawingDamaged());
  EXPECT_STREQ(dwg::damageReason(), "");
}

TEST(OpenDrawing, AllocationFailuresOfEachStep) {
  TempDir dir;
  std::string path = dir.write("plan.dwg", frame::minimalDrawing(dwg::AC1002));
  LibraryRun lib;
  ASSERT_TRUE(lib.ok);
  // readBuffer (13), DrawingRecord (1), DrawingInfo (9).
  for (auto [allowed, status] : {std::pair{0, 13}, std::pair{1, 1}, std::pair{2, 9}}) {
    SCOPED_TRACE(allowed);
    // A round that gets past the first step can leave readBuffer allocated. Releasing it makes
    // each open begin with the same allocation; otherwise the count would shift by one and allowed
    // = 1 would no longer stop at DrawingRecord.
    if (dwg::lib().readBuffer) dwg::deleteBuffer(dwg::lib().readBuffer);
    dwg::failAllocationAfter(allowed);
    EXPECT_EQ(dwg::openDrawing(path.c_str()), 0);
    dwg::failAllocationAfter(-1);
    EXPECT_EQ(dwg::LibraryStatus, status);
    EXPECT_EQ(frame::handlesInUse(), 0);
    EXPECT_EQ(dwg::pagedOpenCount(), 0);
  }
}

// With every file slot of the paged reader taken, the open fails at the file step.
TEST(OpenDrawing, NoFreeFileSlotFailsWithStatus2) {
  TempDir dir;
  std::string path = dir.write("plan.dwg", frame::minimalDrawing(dwg::AC1002));
  LibraryRun lib(21);
  ASSERT_TRUE(lib.ok);
  std::vector<dwg::PagedFile*> files;
  // Opens the files directly through the paged reader, which takes no drawing handles. The later
  // count of 0 handles therefore shows that the refused open gave back whatever it had taken.
  for (int i = 0; i < dwg::kPagedFileSlots; ++i) files.push_back(dwg::pagedOpen(path.c_str(), "rb"));
  for (dwg::PagedFile* f : files) ASSERT_NE(f, nullptr);
  EXPECT_EQ(dwg::openDrawing(path.c_str()), 0);
  EXPECT_EQ(dwg::LibraryStatus, 2);
  EXPECT_EQ(frame::handlesInUse(), 0);
  for (dwg::PagedFile* f : files) dwg::pagedClose(f);
}

TEST(OpenDrawing, TwentyInputsThenStatus2ThenReuseOfAFreedHandle) {
  TempDir dir;
  std::string path = dir.write("plan.dwg", frame::minimalDrawing(dwg::AC1002));
  LibraryRun lib(21);
  ASSERT_TRUE(lib.ok);
  std::vector<dwg::DrawingHandle> handles;
  for (int i = 0; i < dwg::kPagedFileSlots; ++i) handles.push_back(dwg::openDrawing(path.c_str()));
  // Handles are given out in order from 1, so index 6 holds handle 7, the one closed below.
  for (int i = 0; i < dwg::kPagedFileSlots; ++i) EXPECT_EQ(handles[i], i + 1);
  EXPECT_EQ(dwg::openDrawing(path.c_str()), 0);
  EXPECT_EQ(dwg::LibraryStatus, 2);
  EXPECT_EQ(frame::handlesInUse(), dwg::kPagedFileSlots);
  EXPECT_EQ(dwg::closeDrawing(7), 1);
  // Closing 7 freed both a file slot and a handle, and the open must take that same handle again
  // instead of a new number after the last one.
  EXPECT_EQ(dwg::openDrawing(path.c_str()), 7);
  EXPECT_EQ(dwg::drawingInfo(7)->version, dwg::AC1002);
}

TEST(OpenDrawing, EachVersionOpensWithItsCodes) {
  TempDir dir;
  LibraryRun lib;
  ASSERT_TRUE(lib.ok);
  for (int v = 0; v < dwg::kVersionCount; ++v) {
    SCOPED_TRACE(v);
    std::string path = dir.write("v" + std::to_string(v) + ".dwg", frame::minimalDrawing(v));
    dwg::DrawingHandle h = dwg::openDrawing(path.c_str());
    ASSERT_EQ(h, 1);
    EXPECT_EQ(dwg::LibraryStatus, 0);
    EXPECT_EQ(dwg::drawingInfo(h)->version, v);
    EXPECT_EQ(dwg::drawingInfo(h)->format, 0);
    EXPECT_STREQ(lib.header->versionText, dwg::kVersions[v].text);
    // AC1009 (version 4) has its own codes for by-layer and by-block; the four older versions
    // share 256 and 255.
    EXPECT_EQ(dwg::drawingRecord(h)->byLayerCode, v == 4 ? 32767 : 256);
    EXPECT_EQ(dwg::drawingRecord(h)->byBlockCode, v == 4 ? 32766 : 255);
    // The extended data buffer is expected for version 4 alone. Versions run upwards, so no
    // earlier AC1009 open can have left one behind when the older versions are checked.
    EXPECT_EQ(dwg::lib().inputExtendedData != nullptr, v == 4);
    EXPECT_EQ(dwg::closeDrawing(h), 1);
    // The handle has to be free again here, because the next round asserts that it gets handle 1.
    EXPECT_EQ(frame::handlesInUse(), 0);
  }
}

TEST(OpenDrawing, EverySampleOpensWithItsDirectory) {
  TALVIREN_REQUIRE_SAMPLES();
  LibraryRun lib;
  ASSERT_TRUE(lib.ok);
  for (const std::string& v : samples::versions()) {
    for (const char* kind : {"-plain.dwg", "-quirks.dwg", "-quirks.expected.dwg"}) {
      std::string name = v + kind;
      SCOPED_TRACE(name);
      auto bytes = samples::bytes(name);
      dwg::DrawingHandle h = dwg::openDrawing(samples::path(name).c_str());
      ASSERT_EQ(h, 1) << dwg::LibraryStatus << " " << dwg::damageReason();
      const dwg::InputDirectory& d = dwg::drawingRecord(h)->dir;
      // The expected offsets are read straight from the file's bytes, independently of the
      // library's own directory reading.
      EXPECT_EQ(d.entitiesStart, static_cast<int32_t>(frame::getLong(bytes, 0x14)));
      EXPECT_EQ(d.blocksStart, static_cast<int32_t>(frame::getLong(bytes, 0x1C)));
      EXPECT_EQ(dwg::drawingInfo(h)->version, dwg::lookupVersion(std::string(bytes.begin(), bytes.begin() + 6).c_str()));
      EXPECT_EQ(dwg::closeDrawing(h), 1);
    }
  }
}

TEST(Dispatch, OperationsOnHandlesThatAreNotOpenReturn0) {
  LibraryRun lib;
  ASSERT_TRUE(lib.ok);
  // Covers zero, a negative number, 1 (the handle a first open would return, but nothing is open
  // here) and larger numbers up to the 16-bit maximum. The calls below include both reading and
  // writing operations.
  for (dwg::DrawingHandle h : {0, -1, 1, 59, 60, 32767}) {
    SCOPED_TRACE(h);
    EXPECT_EQ(dwg::drawingRecord(h), nullptr);
    EXPECT_EQ(dwg::drawingInfo(h), nullptr);
    EXPECT_EQ(dwg::readHeader(h), 0);
    EXPECT_EQ(dwg::closeDrawing(h), 0);
    EXPECT_EQ(dwg::readLayerAt(h, 0), 0);
    EXPECT_EQ(dwg::finishDrawing(h), 0);
    EXPECT_EQ(dwg::beginLayers(h, 0), 0);
  }
}

TEST(DamageSignal, FirstReasonWinsAndNamesTheOffset) {
  // The damage state is global and needs no library run, so the test clears it at the start and
  // again at the end to keep other tests in the same process independent of it.
  dwg::clearDamage();
  EXPECT_FALSE(dwg::drawingDamaged());
  dwg::reportDamage("record runs past its section", 1234);
  // Dropped because a reason is already set: the text keeps offset 1234, not 99.
  dwg::reportDamage("second finding", 99);
  EXPECT_TRUE(dwg::drawingDamaged());
  EXPECT_STREQ(dwg::damageReason(), "record runs past its section at offset 1234");
  dwg::clearDamage();
}

}  // namespace
