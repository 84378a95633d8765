// Reads back the names the path rules change from a drawing on disk through the
// library: the menu name, every STYLE font name (live entries only) and the xref
// path of every BLOCK entity, in the entities section and in each definition.
#pragma once

#include <string>
#include <vector>

#include "driver/library_start.h"
#include "dwg/library.h"
#include "dwg/table_id.h"

namespace content {

struct Names {
  bool opened = false;
  std::string menu;
  std::vector<std::string> fonts;               // live STYLE entries, in table order
  std::vector<std::string> entityXrefs;         // BLOCK entities of the entities section
  std::vector<std::string> definitionXrefs;     // the BLOCK entity of each definition
  std::vector<bool> definitionXrefErased;
};

inline Names read(const std::string& path) {
  Names names;
  if (!driver::startLibrary()) return names;
  const driver::SharedRecords& r = driver::sharedRecords();
  dwg::resetDrawingDefaults();
  dwg::DrawingHandle h = dwg::openDrawing(path.c_str());
  if (h != 0) {
    names.opened = true;
    names.menu = r.header->menuName;
    const dwg::DrawingInfo& info = *r.drawingInfoTable[h];
    dwg::rewindEntities(h);
    while (dwg::readEntity(h) == 1)
      if (r.entity->type == 12) names.entityXrefs.push_back(r.entityData->block.xrefPath);
    dwg::rewindStyles(h);
    for (int i = 0; i < info.entryCounts[dwg::entryCountSlot(dwg::Table::Style)]; ++i) {
      dwg::readStyle(h);
      if (!r.tableEntry->style.erased) names.fonts.push_back(r.tableEntry->style.fontName);
    }
    dwg::rewindBlocks(h);
    for (int i = 0; i < info.entryCounts[dwg::entryCountSlot(dwg::Table::Block)]; ++i) {
      dwg::readBlock(h);
      if (r.tableEntry->block.erased) continue;
      dwg::seekBlockEntities(h);
      if (dwg::readEntity(h) == 1) {
        names.definitionXrefs.push_back(r.entityData->block.xrefPath);
        names.definitionXrefErased.push_back(r.entity->erased != 0);
      }
      dwg::endBlockEntities(h);
    }
    dwg::closeDrawing(h);
  }
  driver::stopLibrary();
  return names;
}

}  // namespace content
