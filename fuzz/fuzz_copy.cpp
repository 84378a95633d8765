// Fuzz target: arbitrary bytes as a drawing through the whole copy pass (open,
// every section copied into an output drawing, finish), with every rule switched
// to a mode that asks nothing. A finding is any of:
//  - a crash, a hang or a sanitizer report;
//  - a write error on the scratch folder (the writer was asked for something it
//    cannot encode);
//  - a copy the pass accepted that does not itself copy completely, or whose copy
//    is not the same bytes (the first copy already applied every rule). There are
//    three known exceptions, where such a copy is only required to copy again:
//    erased BLOCK entries (each copy gives their placeholder definitions fresh
//    handles), an xref whose stripped name still holds a dot ("PRO.V2" from
//    "F:\PRO.V2.DWG"), which the next copy takes for an extension and drops, and
//    a font name whose stripped name still starts with a drive ("D:GOTHIC.SHX"
//    from "D:D:GOTHIC.SHX"), which the next copy takes for the drive and drops;
//  - a drawing handle still open after the pass (handles would run out in a batch);
//  - a copy made with the entities section cut into chunks of a few records and
//    copied on two threads whose outcome or bytes differ from the copy made one
//    record at a time.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "driver/batch_options.h"
#include "driver/copy_pass.h"
#include "driver/library_start.h"
#include "driver/path_rules.h"
#include "driver/program_exit.h"
#include "driver/settings.h"
#include "dwg/library.h"
#include "dwg/tables.h"

namespace {

std::string gInput;
std::string gOutput;
std::string gSecondOutput;
std::string gChunkedOutput;
driver::Settings gSettings;
driver::BatchOptions gOptions;

std::string gScratch;

void removeScratch() {
  for (const std::string* path : {&gInput, &gOutput, &gSecondOutput, &gChunkedOutput})
    std::remove(path->c_str());
  ::rmdir(gScratch.c_str());
}

void setUp() {
  char pattern[] = "/tmp/talviren-fuzz-XXXXXX";
  if (!::mkdtemp(pattern)) std::abort();
  gScratch = pattern;
  gInput = std::string(pattern) + "/IN.DWG";
  gOutput = std::string(pattern) + "/IN.$$$";
  gSecondOutput = std::string(pattern) + "/IN2.$$$";
  gChunkedOutput = std::string(pattern) + "/IN3.$$$";
  // /X: fonts and xrefs stripped, the menu kept; nothing is asked, and a question
  // asked anyway reads the end of input rather than waiting.
  gOptions.pathMode = driver::PathMode::PartialReset;
  gOptions.stripXrefPaths = true;
  if (!std::freopen("/dev/null", "r", stdin)) std::abort();
  if (!std::freopen("/dev/null", "w", stdout)) std::abort();
  if (!driver::startLibrary()) std::abort();
  std::atexit(driver::stopLibrary);
  std::atexit(removeScratch);
}

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int16_t copyFile(const std::string& from, const std::string& to) {
  driver::RuleOptions rules{gSettings, gOptions};
  try {
    return driver::copyDrawing(rules, from.c_str(), to.c_str());
  } catch (const driver::ProgramExit&) {
    std::abort();
  }
}

// The copy one record at a time, and the copy in chunks (from a section of any
// size, chunks of 256 bytes, two copying threads).
constexpr dwg::ParallelEntities kOneAtATime{INT64_MAX, 64 << 10, 0};
constexpr dwg::ParallelEntities kInChunks{0, 256, 2};

int16_t copyFile(const std::string& from, const std::string& to, const dwg::ParallelEntities& how) {
  dwg::setParallelEntities(how);
  return copyFile(from, to);
}

// True when the drawing at `path` has a BLOCK entry marked erased.
bool hasErasedBlock(const std::string& path) {
  dwg::DrawingHandle h = dwg::openDrawing(path.c_str());
  if (h == 0) std::abort();
  const driver::SharedRecords& records = driver::sharedRecords();
  int32_t count = records.drawingInfoTable[h]->entryCounts[dwg::entryCountSlot(dwg::Table::Block)];
  bool erased = false;
  dwg::rewindBlocks(h);
  for (int32_t i = 0; i < count && !erased; ++i) {
    dwg::readBlock(h);
    erased = records.tableEntry->block.erased == 1;
  }
  dwg::closeDrawing(h);
  return erased;
}

// True when the font name of a STYLE entry of the drawing at `path` is changed
// again by the rules of the run.
bool hasUnsettledFont(const std::string& path) {
  dwg::DrawingHandle h = dwg::openDrawing(path.c_str());
  if (h == 0) std::abort();
  const driver::SharedRecords& records = driver::sharedRecords();
  const driver::RuleOptions rules{gSettings, gOptions};
  int32_t count = records.drawingInfoTable[h]->entryCounts[dwg::entryCountSlot(dwg::Table::Style)];
  bool unsettled = false;
  dwg::rewindStyles(h);
  for (int32_t i = 0; i < count && !unsettled; ++i) {
    dwg::readStyle(h);
    const dwg::StyleEntry& style = records.tableEntry->style;
    if (style.erased || !gSettings.examineFonts) continue;
    char again[sizeof style.fontName];
    std::memcpy(again, style.fontName, sizeof again);
    driver::rewriteFontName(rules, again);
    unsettled = std::strcmp(again, style.fontName) != 0;
  }
  dwg::closeDrawing(h);
  return unsettled;
}

// True when the xref path of a block definition of the drawing at `path` is
// changed again by the rules of the run.
bool hasUnsettledXref(const std::string& path) {
  dwg::DrawingHandle h = dwg::openDrawing(path.c_str());
  if (h == 0) std::abort();
  const driver::SharedRecords& records = driver::sharedRecords();
  const driver::RuleOptions rules{gSettings, gOptions};
  int32_t count = records.drawingInfoTable[h]->entryCounts[dwg::entryCountSlot(dwg::Table::Block)];
  bool unsettled = false;
  dwg::rewindBlocks(h);
  for (int32_t i = 0; i < count && !unsettled; ++i) {
    dwg::readBlock(h);
    if (records.tableEntry->block.erased == 1) continue;
    dwg::seekBlockEntities(h);
    if (dwg::readEntity(h) == 1 && records.entity->type == dwg::entity::kBlock && !records.entity->erased) {
      char again[driver::kXrefPathRoom];
      static_assert(sizeof again == sizeof records.entityData->block.xrefPath);
      std::memcpy(again, records.entityData->block.xrefPath, sizeof again);
      if (again[0] != '\0') driver::rewriteXrefPath(rules, again);
      unsettled = std::strcmp(again, records.entityData->block.xrefPath) != 0;
    }
    dwg::endBlockEntities(h);
  }
  dwg::closeDrawing(h);
  return unsettled;
}

void requireNoOpenDrawing() {
  dwg::DrawingInfo** infos = driver::sharedRecords().drawingInfoTable;
  for (int h = 1; h < dwg::kHandleSlots; ++h)
    if (infos[h]) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(gInput.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  const int16_t copied = copyFile(gInput, gOutput, kOneAtATime);
  requireNoOpenDrawing();
  if (copyFile(gInput, gChunkedOutput, kInChunks) != copied) std::abort();
  if (copied == 1 && fileBytes(gOutput) != fileBytes(gChunkedOutput)) std::abort();
  dwg::setParallelEntities(kOneAtATime);
  if (copied == 1) {
    requireNoOpenDrawing();
    if (copyFile(gOutput, gSecondOutput) != 1) std::abort();
    if (fileBytes(gOutput) != fileBytes(gSecondOutput) && !hasErasedBlock(gOutput) &&
        !hasUnsettledXref(gOutput) && !hasUnsettledFont(gOutput))
      std::abort();
  }
  requireNoOpenDrawing();
  std::remove(gOutput.c_str());
  std::remove(gSecondOutput.c_str());
  std::remove(gChunkedOutput.c_str());
  return 0;
}
