// Table writers of output drawings: begin and write for the nine tables that use
// TableEntry. A begin starts the table's section at the current end of the output
// ("AC1009": after its sentinel pair) and clears its written count; a write builds
// one record of the output version's record size in writeBuffer and appends it.
#include "dwg/format_ops.h"
#include "dwg/library_state.h"
#include "dwg/table_codec.h"
#include "dwg/table_layouts.h"
#include "dwg/writer_frame.h"

namespace dwg::format {
namespace {

constexpr Section kTableSection[kTableCount] = {
    Section::Block, Section::Layer, Section::Style, Section::Ltype, Section::View,
    Section::Ucs,   Section::Vport, Section::Appid, Section::Dimstyle, Section::Vx,
};

bool outputDrawing(DrawingHandle h, DrawingRecord*& d, DrawingInfo*& info) {
  d = drawingRecord(h);
  info = drawingInfo(h);
  return d && info && d->out.file;
}

// APPID and DIMSTYLE have no section before "AC1009": their operations do nothing.
bool versionLacksSection(Table t, int16_t version) {
  return (t == Table::Appid || t == Table::Dimstyle) && version < AC1009;
}

int16_t beginTable(DrawingHandle h, Table t) {
  DrawingRecord* d;
  DrawingInfo* info;
  if (!outputDrawing(h, d, info)) return 0;
  if (versionLacksSection(t, info->writeVersion)) return 1;
  if (t == Table::Block) d->out.entitiesEnd = outputTell(*d);
  if (!writeSectionSentinels(*d, kTableSection[tableIndex(t)])) return 0;
  d->out.tableStart[tableIndex(t)] = outputTell(*d);
  info->writtenCounts[writtenCountSlot(t)] = 0;
  return 1;
}

// UCS and VPORT records of versions before "AC1006" have size 0: nothing is
// written and the entry is still counted.
int16_t writeTable(DrawingHandle h, Table t) {
  DrawingRecord* d;
  DrawingInfo* info;
  if (!outputDrawing(h, d, info) || !lib().tableEntry) return 0;
  if (versionLacksSection(t, info->writeVersion)) return 1;
  uint16_t size = d->out.recordSize[tableIndex(t)];
  if (size > 0) {
    WriteCursor buffer = writeBufferCursor();
    if (size > buffer.capacity() ||
        !encodeTableRecord(t, info->writeVersion, *lib().tableEntry, buffer.data(), size) ||
        !buffer.seek(size) || !outputWriteCursor(*d, buffer))
      return 0;
  }
  ++info->writtenCounts[writtenCountSlot(t)];
  return 1;
}

}  // namespace

int16_t beginBlocks(DrawingHandle h) { return beginTable(h, Table::Block); }
int16_t beginLayers(DrawingHandle h, int32_t) { return beginTable(h, Table::Layer); }
int16_t beginStyles(DrawingHandle h, int32_t) { return beginTable(h, Table::Style); }
int16_t beginLtypes(DrawingHandle h, int32_t) { return beginTable(h, Table::Ltype); }
int16_t beginViews(DrawingHandle h, int32_t) { return beginTable(h, Table::View); }
int16_t beginUcss(DrawingHandle h, int32_t) { return beginTable(h, Table::Ucs); }
int16_t beginVports(DrawingHandle h, int32_t) { return beginTable(h, Table::Vport); }
int16_t beginAppids(DrawingHandle h, int32_t) { return beginTable(h, Table::Appid); }
int16_t beginDimstyles(DrawingHandle h, int32_t) { return beginTable(h, Table::Dimstyle); }

int16_t writeBlock(DrawingHandle h) { return writeTable(h, Table::Block); }
int16_t writeLayer(DrawingHandle h) { return writeTable(h, Table::Layer); }
int16_t writeStyle(DrawingHandle h) { return writeTable(h, Table::Style); }
int16_t writeLtype(DrawingHandle h) { return writeTable(h, Table::Ltype); }
int16_t writeView(DrawingHandle h) { return writeTable(h, Table::View); }
int16_t writeUcs(DrawingHandle h) { return writeTable(h, Table::Ucs); }
int16_t writeVport(DrawingHandle h) { return writeTable(h, Table::Vport); }
int16_t writeAppid(DrawingHandle h) { return writeTable(h, Table::Appid); }
int16_t writeDimstyle(DrawingHandle h) { return writeTable(h, Table::Dimstyle); }

}  // namespace dwg::format
