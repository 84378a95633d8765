// Table readers of input drawings: rewind, read next and read at an index for the
// nine tables that use TableEntry. Record i of a table lies at the table's start
// plus i record sizes (both from the file directory); each read loads exactly one
// record into readBuffer and decodes it there.
//
// A record that cannot be loaded whole (larger than readBuffer, outside the file,
// a short read) or that is too short for its fields marks the drawing damaged and
// the read returns 0 with TableEntry unchanged, so a copy that saw it is never put
// in the drawing's place.
#include <cstdio>

#include "format/table_layouts.h"
#include "io/damage.h"
#include "io/paged_file.h"
#include "tables/table_codec.h"
#include "tables/tables.h"

namespace dwg::format {
namespace {

int64_t recordPosition(const DrawingRecord& d, Table t, int64_t index) {
  return int64_t{d.dir.tableStart[tableIndex(t)]} + index * d.dir.recordSize[tableIndex(t)];
}

// Marks the drawing damaged with the table, the record index and what was found.
void reportRecordDamage(Table t, int32_t index, const char* what, int64_t position) {
  char text[96];
  std::snprintf(text, sizeof text, "%s record %ld %s", tableFacts(t).name, static_cast<long>(index),
                what);
  reportDamage(
      text, position >= INT32_MIN && position <= INT32_MAX ? static_cast<int32_t>(position) : -1);
}

// Loads record `index` of table t into readBuffer; false (damage reported) when it
// does not lie whole inside the file or does not fit readBuffer.
bool loadRecord(DrawingRecord& d, Table t, int32_t index, ReadCursor& record) {
  if (!d.shared->readBuffer || !d.input) return false;
  uint16_t size = d.dir.recordSize[tableIndex(t)];
  int64_t position = recordPosition(d, t, index);
  if (size > kReadBufferSize) {
    reportRecordDamage(t, index, "larger than the read buffer", position);
    return false;
  }
  if (position < 0 || position + size > d.input->fileSize) {
    reportRecordDamage(t, index, "outside the file", position);
    return false;
  }
  if (pagedSeek(d.input, static_cast<int32_t>(position), SEEK_SET) != 0 ||
      pagedReadBytes(d.shared->readBuffer, size, d.input) != size) {
    reportRecordDamage(t, index, "cannot be read", position);
    return false;
  }
  record = ReadCursor(d.shared->readBuffer, size);
  return true;
}

int16_t readRecord(DrawingRecord& d, const DrawingInfo& info, Table t, int32_t index) {
  ReadCursor record;
  if (!loadRecord(d, t, index, record)) return 0;
  int32_t* entityOffset = t == Table::Block ? &d.tables.blockEntityOffset : nullptr;
  if (!decodeTableRecord(t, info.version, record, *d.shared->tableEntry, entityOffset)) {
    reportRecordDamage(t, index, "too short for its fields", recordPosition(d, t, index));
    return 0;
  }
  return 1;
}

bool inputDrawing(const DrawingRecord& d) { return d.info && d.input && d.shared->tableEntry; }

void setNextIndex(DrawingRecord& d, Table t, int32_t index) {
  d.tables.nextIndex[tableIndex(t)] = index;
  if (t == Table::Block)
    d.tables.nextBlockPosition = static_cast<int32_t>(recordPosition(d, t, index));
}

}  // namespace

// A rewind starts a new walk: nothing is held from an earlier entry, so an erased
// first entry is written with flag 0.
int16_t rewindTable(DrawingRecord& d, Table t) {
  if (!inputDrawing(d)) return 0;
  setNextIndex(d, t, 0);
  clearTableLayout(t, *d.shared->tableEntry);
  return 1;
}

int16_t readNext(DrawingRecord& d, Table t) {
  if (!inputDrawing(d)) return 0;
  int32_t index = d.tables.nextIndex[tableIndex(t)];
  setNextIndex(d, t, index + 1);
  return readRecord(d, *d.info, t, index);
}

// Positions the table at `index` (the low 16 bits of the entry count, taken as a
// signed number, bound it); LAYER and BLOCK also read the record. Like a rewind, a
// positioning holds nothing from an earlier entry.
int16_t readTableAt(DrawingRecord& d, Table t, int16_t index) {
  if (!inputDrawing(d)) return 0;
  int16_t count =
      static_cast<int16_t>(static_cast<uint16_t>(d.info->entryCounts[entryCountSlot(t)]));
  if (index < 0 || index >= count) return 0;
  clearTableLayout(t, *d.shared->tableEntry);
  setNextIndex(d, t, index);
  bool readsRecord = t == Table::Block || t == Table::Layer;
  return readsRecord ? readNext(d, t) : 1;
}

#define DWG_TABLE_READERS(Name, text, plural, ...)                                 \
  int16_t rewind##plural(DrawingRecord& d) { return rewindTable(d, Table::Name); } \
  int16_t read##Name(DrawingRecord& d) { return readNext(d, Table::Name); }        \
  int16_t read##Name##At(DrawingRecord& d, int16_t i) { return readTableAt(d, Table::Name, i); }
DWG_ENTRY_TABLES(DWG_TABLE_READERS)
#undef DWG_TABLE_READERS

}  // namespace dwg::format
