// The name report, read through the library's readers.
#include "tools/lib/name_report.h"

#include "driver/library_start.h"
#include "dwg/library.h"
#include "dwg/tables.h"

namespace tools {
namespace {

// Readers here share the library's records, so a value is copied into the report before another
// read replaces it. This loop ends at the first readEntity result other than 1.
void readEntityXrefs(dwg::DrawingHandle h, DrawingNameReport& report) {
  const driver::SharedRecords& r = driver::sharedRecords();
  dwg::rewindEntities(h);
  while (dwg::readEntity(h) == 1)
    if (r.entity->type == dwg::entity::kBlock)
      report.entityXrefs.push_back(r.entityData->block.xrefPath);
}

void readFonts(dwg::DrawingHandle h, int32_t count, DrawingNameReport& report) {
  const driver::SharedRecords& r = driver::sharedRecords();
  dwg::rewindStyles(h);
  for (int32_t i = 0; i < count; ++i) {
    // The entry is read before its erased flag is tested, so erased styles use up a turn of count
    // and fonts can end up shorter than count.
    dwg::readStyle(h);
    if (!r.tableEntry->style.erased) report.fonts.push_back(r.tableEntry->style.fontName);
  }
}

void readDefinitionXrefs(dwg::DrawingHandle h, int32_t count, DrawingNameReport& report) {
  const driver::SharedRecords& r = driver::sharedRecords();
  dwg::rewindBlocks(h);
  for (int32_t i = 0; i < count; ++i) {
    dwg::readBlock(h);
    if (r.tableEntry->block.erased) continue;
    // Moves reading to the definition's own entities, so the single readEntity below gets the
    // first of them; endBlockEntities closes this detour before the next readBlock.
    dwg::seekBlockEntities(h);
    if (dwg::readEntity(h) == 1) {
      report.definitionXrefs.push_back(r.entityData->block.xrefPath);
      // Pushed together with the path, so both vectors keep matching indexes; a definition whose
      // first entity cannot be read adds to neither.
      report.definitionXrefErased.push_back(r.entity->erased != 0);
    }
    dwg::endBlockEntities(h);
  }
}

}  // namespace

DrawingNameReport readDrawingNames(const char* dosName) {
  DrawingNameReport report;
  const driver::SharedRecords& r = driver::sharedRecords();
  dwg::resetDrawingDefaults();
  dwg::DrawingHandle h = dwg::openDrawing(dosName);
  // Handle 0 means nothing was opened: the report goes back with opened false and empty lists, and
  // there is no handle to close.
  if (h == 0) return report;
  report.opened = true;
  report.menu = r.header->menuName;
  const dwg::DrawingInfo& info = *r.drawingInfoTable[h];
  readEntityXrefs(h, report);
  readFonts(h, info.entryCounts[dwg::entryCountSlot(dwg::Table::Style)], report);
  readDefinitionXrefs(h, info.entryCounts[dwg::entryCountSlot(dwg::Table::Block)], report);
  dwg::closeDrawing(h);
  return report;
}

}  // namespace tools
