// Table writers of output drawings: begin and write for the nine tables that use
// TableEntry. A begin starts the table's section at the current end of the output
// ("AC1009": after its sentinel pair) and clears its written count; a write builds
// one record of the output version's record size in writeBuffer and appends it.
#include "format/table_layouts.h"
#include "tables/table_codec.h"
#include "tables/tables.h"
#include "writer/writer_frame.h"

namespace dwg::format {
namespace {

bool outputDrawing(const DrawingRecord& d) { return d.info && d.out.file; }

// APPID and DIMSTYLE have no section before "AC1009": their operations do nothing.
bool versionLacksSection(Table t, int16_t version) {
  return (t == Table::Appid || t == Table::Dimstyle) && version < AC1009;
}

}  // namespace

int16_t beginTable(DrawingRecord& d, Table t) {
  if (!outputDrawing(d)) return 0;
  DrawingInfo& info = *d.info;
  if (versionLacksSection(t, info.writeVersion)) return 1;
  if (t == Table::Block) d.out.entitiesEnd = outputTell(d);
  if (!writeSectionSentinels(d, tableSection(t))) return 0;
  d.out.tableStart[tableIndex(t)] = outputTell(d);
  info.writtenCounts[writtenCountSlot(t)] = 0;
  return 1;
}

// UCS and VPORT records of versions before "AC1006" have size 0: nothing is
// written and the entry is still counted.
int16_t writeTable(DrawingRecord& d, Table t) {
  if (!outputDrawing(d) || !d.shared->tableEntry) return 0;
  DrawingInfo& info = *d.info;
  if (versionLacksSection(t, info.writeVersion)) return 1;
  uint16_t size = d.out.recordSize[tableIndex(t)];
  if (size > 0) {
    WriteCursor buffer = writeBufferCursor(d);
    if (size > buffer.capacity() ||
        !encodeTableRecord(t, info.writeVersion, *d.shared->tableEntry, buffer.data(), size) ||
        !buffer.seek(size) || !outputWriteCursor(d, buffer))
      return 0;
  }
  ++info.writtenCounts[writtenCountSlot(t)];
  return 1;
}

// A begin takes the value of its Kind and has no use for it.
template <typename... Args>
constexpr void unusedValue(const Args&...) {}
#define DWG_TABLE_WRITERS(Name, text, plural, beginKind, ...)                \
  int16_t begin##plural(DrawingRecord& d DWG_OPERATION_PARAMS_##beginKind) { \
    unusedValue(d DWG_OPERATION_ARGS_##beginKind);                           \
    return beginTable(d, Table::Name);                                       \
  }                                                                          \
  int16_t write##Name(DrawingRecord& d) { return writeTable(d, Table::Name); }
DWG_ENTRY_TABLES(DWG_TABLE_WRITERS)
#undef DWG_TABLE_WRITERS

}  // namespace dwg::format
