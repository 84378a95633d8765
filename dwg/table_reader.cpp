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

#include "dwg/format_ops.h"
#include "dwg/library_state.h"
#include "dwg/table_codec.h"
#include "dwg/table_layouts.h"

namespace dwg::format {
namespace {

int64_t recordPosition(const DrawingRecord& d, Table t, int64_t index) {
  return int64_t{d.dir.tableStart[tableIndex(t)]} + index * d.dir.recordSize[tableIndex(t)];
}

// Loads record `index` of table t into readBuffer; false (damage reported) when it
// does not lie whole inside the file or does not fit readBuffer.
bool loadRecord(DrawingRecord& d, Table t, int32_t index, ReadCursor& record) {
  uint16_t size = d.dir.recordSize[tableIndex(t)];
  int64_t position = recordPosition(d, t, index);
  int32_t where = position >= 0 && position <= INT32_MAX ? static_cast<int32_t>(position) : -1;
  if (!lib().readBuffer || !d.input) return false;
  if (size > kReadBufferSize) {
    reportDamage("table record larger than the read buffer", where);
    return false;
  }
  if (position < 0 || position + size > d.input->fileSize) {
    reportDamage("table record outside the file", where);
    return false;
  }
  if (pagedSeek(d.input, where, SEEK_SET) != 0 || pagedReadBytes(lib().readBuffer, size, d.input) != size) {
    reportDamage("table record cannot be read", where);
    return false;
  }
  record = ReadCursor(lib().readBuffer, size);
  return true;
}

int16_t readRecord(DrawingRecord& d, const DrawingInfo& info, Table t, int32_t index) {
  ReadCursor record;
  if (!loadRecord(d, t, index, record)) return 0;
  int32_t* entityOffset = t == Table::Block ? &d.tables.blockEntityOffset : nullptr;
  if (!decodeTableRecord(t, info.version, record, *lib().tableEntry, entityOffset)) {
    reportDamage("table record too short for its fields", static_cast<int32_t>(recordPosition(d, t, index)));
    return 0;
  }
  return 1;
}

bool inputDrawing(DrawingHandle h, DrawingRecord*& d, DrawingInfo*& info) {
  d = drawingRecord(h);
  info = drawingInfo(h);
  return d && info && d->input && lib().tableEntry;
}

void setNextIndex(DrawingRecord& d, Table t, int32_t index) {
  d.tables.nextIndex[tableIndex(t)] = index;
  if (t == Table::Block) d.tables.nextBlockPosition = static_cast<int32_t>(recordPosition(d, t, index));
}

// A rewind starts a new walk: nothing is held from an earlier entry, so an erased
// first entry is written with flag 0.
int16_t rewindTable(DrawingHandle h, Table t) {
  DrawingRecord* d;
  DrawingInfo* info;
  if (!inputDrawing(h, d, info)) return 0;
  setNextIndex(*d, t, 0);
  clearTableLayout(t, *lib().tableEntry);
  return 1;
}

int16_t readNext(DrawingHandle h, Table t) {
  DrawingRecord* d;
  DrawingInfo* info;
  if (!inputDrawing(h, d, info)) return 0;
  int32_t index = d->tables.nextIndex[tableIndex(t)];
  setNextIndex(*d, t, index + 1);
  return readRecord(*d, *info, t, index);
}

// Positions the table at `index` (the low 16 bits of the entry count, taken as a
// signed number, bound it); LAYER and BLOCK also read the record. Like a rewind, a
// positioning holds nothing from an earlier entry.
int16_t readTableAt(DrawingHandle h, Table t, int16_t index, bool readsRecord) {
  DrawingRecord* d;
  DrawingInfo* info;
  if (!inputDrawing(h, d, info)) return 0;
  int16_t count = static_cast<int16_t>(static_cast<uint16_t>(info->entryCounts[entryCountSlot(t)]));
  if (index < 0 || index >= count) return 0;
  clearTableLayout(t, *lib().tableEntry);
  setNextIndex(*d, t, index);
  return readsRecord ? readNext(h, t) : 1;
}

}  // namespace

int16_t rewindBlocks(DrawingHandle h) { return rewindTable(h, Table::Block); }
int16_t rewindLayers(DrawingHandle h) { return rewindTable(h, Table::Layer); }
int16_t rewindStyles(DrawingHandle h) { return rewindTable(h, Table::Style); }
int16_t rewindLtypes(DrawingHandle h) { return rewindTable(h, Table::Ltype); }
int16_t rewindViews(DrawingHandle h) { return rewindTable(h, Table::View); }
int16_t rewindUcss(DrawingHandle h) { return rewindTable(h, Table::Ucs); }
int16_t rewindVports(DrawingHandle h) { return rewindTable(h, Table::Vport); }
int16_t rewindAppids(DrawingHandle h) { return rewindTable(h, Table::Appid); }
int16_t rewindDimstyles(DrawingHandle h) { return rewindTable(h, Table::Dimstyle); }

int16_t readBlock(DrawingHandle h) { return readNext(h, Table::Block); }
int16_t readLayer(DrawingHandle h) { return readNext(h, Table::Layer); }
int16_t readStyle(DrawingHandle h) { return readNext(h, Table::Style); }
int16_t readLtype(DrawingHandle h) { return readNext(h, Table::Ltype); }
int16_t readView(DrawingHandle h) { return readNext(h, Table::View); }
int16_t readUcs(DrawingHandle h) { return readNext(h, Table::Ucs); }
int16_t readVport(DrawingHandle h) { return readNext(h, Table::Vport); }
int16_t readAppid(DrawingHandle h) { return readNext(h, Table::Appid); }
int16_t readDimstyle(DrawingHandle h) { return readNext(h, Table::Dimstyle); }

int16_t readBlockAt(DrawingHandle h, int16_t i) { return readTableAt(h, Table::Block, i, true); }
int16_t readLayerAt(DrawingHandle h, int16_t i) { return readTableAt(h, Table::Layer, i, true); }
int16_t readStyleAt(DrawingHandle h, int16_t i) { return readTableAt(h, Table::Style, i, false); }
int16_t readLtypeAt(DrawingHandle h, int16_t i) { return readTableAt(h, Table::Ltype, i, false); }
int16_t readViewAt(DrawingHandle h, int16_t i) { return readTableAt(h, Table::View, i, false); }
int16_t readUcsAt(DrawingHandle h, int16_t i) { return readTableAt(h, Table::Ucs, i, false); }
int16_t readVportAt(DrawingHandle h, int16_t i) { return readTableAt(h, Table::Vport, i, false); }
int16_t readAppidAt(DrawingHandle h, int16_t i) { return readTableAt(h, Table::Appid, i, false); }
int16_t readDimstyleAt(DrawingHandle h, int16_t i) { return readTableAt(h, Table::Dimstyle, i, false); }

}  // namespace dwg::format
