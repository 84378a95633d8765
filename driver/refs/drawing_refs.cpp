// Reading the stored names through the library's readers: the header, the STYLE
// table and the first entity of each block definition; the entities section is
// not needed.
#include "driver/refs/drawing_refs.h"

#include "driver/library_start.h"
#include "dwg/library.h"
#include "platform/dos.h"

namespace refs {
namespace {

using driver::NameKind;

constexpr int32_t kMostEntries = 32767;  // as many as the copy pass copies

std::string openFailure(const char* dosName) {
  if (dwg::LibraryStatus == dwg::kStatusUnknownVersion) return "not a drawing of a known version";
  if (dwg::drawingDamaged()) return std::string("damaged drawing: ") + dwg::damageReason();
  if (platform::resolveExisting(dosName).empty()) return "no such file";
  return "cannot be opened as a drawing";
}

void readStyles(dwg::DrawingHandle h, int32_t count, DrawingRefs& refs) {
  const driver::SharedRecords& r = driver::sharedRecords();
  dwg::rewindStyles(h);
  for (int32_t i = 0; i < count; ++i) {
    dwg::readStyle(h);
    const dwg::StyleEntry& style = r.tableEntry->style;
    if (style.erased) continue;
    refs.names.push_back({NameKind::font, i, style.name, style.fontName});
    if (style.bigFontName[0] != '\0')
      refs.names.push_back({NameKind::bigFont, i, style.name, style.bigFontName});
  }
}

void readXrefs(dwg::DrawingHandle h, int32_t count, DrawingRefs& refs) {
  const driver::SharedRecords& r = driver::sharedRecords();
  dwg::rewindBlocks(h);
  for (int32_t i = 0; i < count; ++i) {
    dwg::readBlock(h);
    if (r.tableEntry->block.erased) continue;
    const std::string blockName = r.tableEntry->block.name;
    dwg::seekBlockEntities(h);
    if (dwg::readEntity(h) == 1) {
      if (r.entity->type == dwg::entity::kBlock && !r.entity->erased && r.entityData->block.xrefPath[0] != '\0')
        refs.names.push_back({NameKind::xref, i, blockName, r.entityData->block.xrefPath});
      // The reader checks that a definition ends with its ENDBLK, as the copy does.
      while (r.entity->type != dwg::entity::kEndblk && dwg::readEntity(h) == 1) {
      }
    }
    dwg::endBlockEntities(h);
  }
}

}  // namespace

DrawingRefs readDrawingRefs(const char* dosName) {
  DrawingRefs refs;
  const driver::SharedRecords& r = driver::sharedRecords();
  dwg::resetDrawingDefaults();
  const dwg::DrawingHandle h = dwg::openDrawing(dosName);
  if (h == 0) {
    refs.error = openFailure(dosName);
    return refs;
  }
  const dwg::DrawingInfo& info = *r.drawingInfoTable[h];
  const int32_t styles = driver::styleEntryCount(info);
  const int32_t blocks = driver::blockEntryCount(info);
  if (dwg::validVersion(info.version)) refs.version = dwg::kVersionTexts[info.version];
  if (styles < 0 || styles > kMostEntries || blocks < 0 || blocks > kMostEntries) {
    dwg::closeDrawing(h);
    refs.error = "its STYLE or BLOCK table has more entries than can be copied";
    return refs;
  }
  refs.names.push_back({NameKind::menu, 0, "", r.header->menuName});
  readStyles(h, styles, refs);
  readXrefs(h, blocks, refs);
  dwg::closeDrawing(h);
  if (dwg::drawingDamaged()) {
    refs.names.clear();
    refs.error = std::string("damaged drawing: ") + dwg::damageReason();
    return refs;
  }
  refs.readable = true;
  return refs;
}

}  // namespace refs
