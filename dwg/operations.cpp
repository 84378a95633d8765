// The DWG operation tables in slot order, their installation, and the public
// operations, which find the drawing of a handle and call the operation in the
// slot of its table. A reader operation on an output handle, a writer operation on
// an input handle, or any operation on a handle that is not open returns 0 and
// touches nothing.
#include "dwg/format_ops.h"
#include "dwg/library_state.h"

namespace dwg {
namespace {

// Routes each public reader or writer call to the function in the matching slot of the drawing's
// own table. The handle leads to a DrawingRecord, the record to its reader or writer pointer, and
// the slot gets the arguments unchanged. The constexpr tables are masters: installReaderOps and
// installWriterOps copy them into two mutable tables that drawings share by pointer, so both must
// run before calls can do any work. Slots name their functions with format:: because the public
// functions here have the same names and signatures; without the prefix a slot could hold its own
// dispatcher, which would call itself endlessly.
constexpr ReaderOps kDwgReaderOps = {
    .rewindEntities = format::rewindEntities,
    .rewindLayers = format::rewindLayers,
    .rewindLtypes = format::rewindLtypes,
    .rewindBlocks = format::rewindBlocks,
    .seekBlockEntities = format::seekBlockEntities,
    .rewindDimstyles = format::rewindDimstyles,
    .rewindAppids = format::rewindAppids,
    .rewindStyles = format::rewindStyles,
    .rewindUcss = format::rewindUcss,
    .rewindViews = format::rewindViews,
    .rewindVports = format::rewindVports,
    .rewindVxs = format::rewindVxs,
    .readEntity = format::readEntity,
    .readHeader = format::readHeader,
    .readLayer = format::readLayer,
    .readLtype = format::readLtype,
    .readBlock = format::readBlock,
    .readDimstyle = format::readDimstyle,
    .readAppid = format::readAppid,
    .readStyle = format::readStyle,
    .readUcs = format::readUcs,
    .readView = format::readView,
    .readVport = format::readVport,
    .readVx = format::readVx,
    .readLayerAt = format::readLayerAt,
    .readLtypeAt = format::readLtypeAt,
    .readBlockAt = format::readBlockAt,
    .readDimstyleAt = format::readDimstyleAt,
    .readAppidAt = format::readAppidAt,
    .readStyleAt = format::readStyleAt,
    .readUcsAt = format::readUcsAt,
    .readViewAt = format::readViewAt,
    .readVportAt = format::readVportAt,
    .readVxAt = format::readVxAt,
    .closeDrawing = format::closeDrawing,
};

// Designators must follow member order in C++, so a new operation takes the same place here as in
// DWG_WRITER_OPERATIONS and needs its own dispatcher below. A slot left out still compiles and
// stays null, so its call returns 0. The compiler rejects a function of another signature, such as
// beginBlockDefinitions in the beginBlockDefinition slot, but not two swapped functions of one
// Kind, such as beginViews and beginUcss.
constexpr WriterOps kDwgWriterOps = {
    .writeEntity = format::writeEntity,
    .writeHeader = format::writeHeader,
    .writeLayer = format::writeLayer,
    .writeLtype = format::writeLtype,
    .writeBlock = format::writeBlock,
    .writeDimstyle = format::writeDimstyle,
    .writeAppid = format::writeAppid,
    .writeStyle = format::writeStyle,
    .writeUcs = format::writeUcs,
    .writeView = format::writeView,
    .writeVport = format::writeVport,
    .writeVx = format::writeVx,
    .beginEntities = format::beginEntities,
    .beginLayers = format::beginLayers,
    .beginLtypes = format::beginLtypes,
    .beginDimstyles = format::beginDimstyles,
    .beginAppids = format::beginAppids,
    .beginStyles = format::beginStyles,
    .beginUcss = format::beginUcss,
    .beginViews = format::beginViews,
    .beginVports = format::beginVports,
    .beginBlocks = format::beginBlocks,
    .beginBlockDefinitions = format::beginBlockDefinitions,
    .beginVxs = format::beginVxs,
    .finishDrawing = format::finishDrawing,
    .beginBlockDefinition = format::beginBlockDefinition,
    .writePlaceholderBlock = format::writePlaceholderBlock,
};

// Drawings hold the address of this object, not a copy, so filling it also reaches drawings that
// already point here. The empty braces leave the slots null, which the dispatchers test for.
ReaderOps gReaderOps{};
WriterOps gWriterOps{};

// Null has two sources that the dispatchers treat alike: a handle without a record, and a record
// whose reader pointer is null. Handle 0, for example, stops at the range check of drawingRecord,
// which accepts 1 to kHandleSlots - 1.
const ReaderOps* readerOf(DrawingHandle h) {
  DrawingRecord* d = drawingRecord(h);
  return d ? d->reader : nullptr;
}
// The pointer that is set tells the direction of a drawing: a record with only a reader gives null
// here, so a write call ends before it reaches any format code.
const WriterOps* writerOf(DrawingHandle h) {
  DrawingRecord* d = drawingRecord(h);
  return d ? d->writer : nullptr;
}

}  // namespace

// The assignment replaces all slots at once and keeps the table's address, so a repeated call
// changes nothing and pointers handed out earlier stay valid.
void installReaderOps() { gReaderOps = kDwgReaderOps; }
void installWriterOps() { gWriterOps = kDwgWriterOps; }
// Gives out the mutable table, not the constexpr one, so a record pointed here before
// installReaderOps has run sees null slots, and its calls return 0 until the table is filled.
const ReaderOps* dwgReaderOps() { return &gReaderOps; }
const WriterOps* dwgWriterOps() { return &gWriterOps; }

int16_t rewindEntities(DrawingHandle h) {
  const ReaderOps* ops = readerOf(h);
  // The tests run left to right, so ops is known to be non-null before its slot is looked at. The
  // 0 for a missing table or slot is also the failure result of the operations, so a caller cannot
  // tell the two apart.
  return ops && ops->rewindEntities ? ops->rewindEntities(h) : 0;
}
// In table_reader.cpp this sets the next index to 0 and clears the LAYER layout, so that the flag
// held for erased entries does not carry over from an earlier walk.
int16_t rewindLayers(DrawingHandle h) {
  const ReaderOps* ops = readerOf(h);
  return ops && ops->rewindLayers ? ops->rewindLayers(h) : 0;
}
int16_t rewindLtypes(DrawingHandle h) {
  const ReaderOps* ops = readerOf(h);
  return ops && ops->rewindLtypes ? ops->rewindLtypes(h) : 0;
}
// For BLOCK the rewind in table_reader.cpp also sets nextBlockPosition to the file position of
// record 0; setNextIndex keeps such a position for this table alone.
int16_t rewindBlocks(DrawingHandle h) {
  const ReaderOps* ops = readerOf(h);
  return ops && ops->rewindBlocks ? ops->rewindBlocks(h) : 0;
}
int16_t seekBlockEntities(DrawingHandle h) {
  const ReaderOps* ops = readerOf(h);
  return ops && ops->seekBlockEntities ? ops->seekBlockEntities(h) : 0;
}
int16_t rewindDimstyles(DrawingHandle h) {
  const ReaderOps* ops = readerOf(h);
  return ops && ops->rewindDimstyles ? ops->rewindDimstyles(h) : 0;
}
int16_t rewindAppids(DrawingHandle h) {
  const ReaderOps* ops = readerOf(h);
  return ops && ops->rewindAppids ? ops->rewindAppids(h) : 0;
}
int16_t rewindStyles(DrawingHandle h) {
  const ReaderOps* ops = readerOf(h);
  return ops && ops->rewindStyles ? ops->rewindStyles(h) : 0;
}
int16_t rewindUcss(DrawingHandle h) {
  const ReaderOps* ops = readerOf(h);
  return ops && ops->rewindUcss ? ops->rewindUcss(h) : 0;
}
int16_t rewindViews(DrawingHandle h) {
  const ReaderOps* ops = readerOf(h);
  return ops && ops->rewindViews ? ops->rewindViews(h) : 0;
}
int16_t rewindVports(DrawingHandle h) {
  const ReaderOps* ops = readerOf(h);
  return ops && ops->rewindVports ? ops->rewindVports(h) : 0;
}
int16_t rewindVxs(DrawingHandle h) {
  const ReaderOps* ops = readerOf(h);
  return ops && ops->rewindVxs ? ops->rewindVxs(h) : 0;
}
int16_t readEntity(DrawingHandle h) {
  const ReaderOps* ops = readerOf(h);
  return ops && ops->readEntity ? ops->readEntity(h) : 0;
}
int16_t readHeader(DrawingHandle h) {
  const ReaderOps* ops = readerOf(h);
  return ops && ops->readHeader ? ops->readHeader(h) : 0;
}
// readNext in table_reader.cpp moves the index on before it loads the record, so a failing record
// is not tried again: if record 2 fails, this returns 0 and the next call loads record 3. The
// index is not compared with the entry count, so the caller counts the records.
int16_t readLayer(DrawingHandle h) {
  const ReaderOps* ops = readerOf(h);
  return ops && ops->readLayer ? ops->readLayer(h) : 0;
}
int16_t readLtype(DrawingHandle h) {
  const ReaderOps* ops = readerOf(h);
  return ops && ops->readLtype ? ops->readLtype(h) : 0;
}
// Besides the BLOCK layout, the read in table_reader.cpp hands the decoder the address of the
// drawing's blockEntityOffset; the other tables pass null there.
int16_t readBlock(DrawingHandle h) {
  const ReaderOps* ops = readerOf(h);
  return ops && ops->readBlock ? ops->readBlock(h) : 0;
}
int16_t readDimstyle(DrawingHandle h) {
  const ReaderOps* ops = readerOf(h);
  return ops && ops->readDimstyle ? ops->readDimstyle(h) : 0;
}
int16_t readAppid(DrawingHandle h) {
  const ReaderOps* ops = readerOf(h);
  return ops && ops->readAppid ? ops->readAppid(h) : 0;
}
// The entry lands in lib().tableEntry, one buffer for all open drawings, so a readStyle on another
// handle replaces the STYLE layout read here. Take the values out first.
int16_t readStyle(DrawingHandle h) {
  const ReaderOps* ops = readerOf(h);
  return ops && ops->readStyle ? ops->readStyle(h) : 0;
}
int16_t readUcs(DrawingHandle h) {
  const ReaderOps* ops = readerOf(h);
  return ops && ops->readUcs ? ops->readUcs(h) : 0;
}
int16_t readView(DrawingHandle h) {
  const ReaderOps* ops = readerOf(h);
  return ops && ops->readView ? ops->readView(h) : 0;
}
int16_t readVport(DrawingHandle h) {
  const ReaderOps* ops = readerOf(h);
  return ops && ops->readVport ? ops->readVport(h) : 0;
}
int16_t readVx(DrawingHandle h) {
  const ReaderOps* ops = readerOf(h);
  return ops && ops->readVx ? ops->readVx(h) : 0;
}
// LAYER and BLOCK load the record as well as positioning: in table_reader.cpp, readLayerAt(h, 3)
// reads record 3 and leaves the next index at 4, so a following readLayer gives record 4. An index
// below 0 or not below the entry count returns 0 and leaves position and layout as they were.
int16_t readLayerAt(DrawingHandle h, int16_t index) {
  const ReaderOps* ops = readerOf(h);
  return ops && ops->readLayerAt ? ops->readLayerAt(h, index) : 0;
}
// Only positions the table and clears its layout: in table_reader.cpp, readLtypeAt(h, 3) returns 1
// without loading anything, and the following readLtype reads record 3. STYLE, VIEW, UCS, VPORT,
// APPID and DIMSTYLE work the same way.
int16_t readLtypeAt(DrawingHandle h, int16_t index) {
  const ReaderOps* ops = readerOf(h);
  return ops && ops->readLtypeAt ? ops->readLtypeAt(h, index) : 0;
}
int16_t readBlockAt(DrawingHandle h, int16_t index) {
  const ReaderOps* ops = readerOf(h);
  return ops && ops->readBlockAt ? ops->readBlockAt(h, index) : 0;
}
int16_t readDimstyleAt(DrawingHandle h, int16_t index) {
  const ReaderOps* ops = readerOf(h);
  return ops && ops->readDimstyleAt ? ops->readDimstyleAt(h, index) : 0;
}
int16_t readAppidAt(DrawingHandle h, int16_t index) {
  const ReaderOps* ops = readerOf(h);
  return ops && ops->readAppidAt ? ops->readAppidAt(h, index) : 0;
}
int16_t readStyleAt(DrawingHandle h, int16_t index) {
  const ReaderOps* ops = readerOf(h);
  return ops && ops->readStyleAt ? ops->readStyleAt(h, index) : 0;
}
int16_t readUcsAt(DrawingHandle h, int16_t index) {
  const ReaderOps* ops = readerOf(h);
  return ops && ops->readUcsAt ? ops->readUcsAt(h, index) : 0;
}
int16_t readViewAt(DrawingHandle h, int16_t index) {
  const ReaderOps* ops = readerOf(h);
  return ops && ops->readViewAt ? ops->readViewAt(h, index) : 0;
}
int16_t readVportAt(DrawingHandle h, int16_t index) {
  const ReaderOps* ops = readerOf(h);
  return ops && ops->readVportAt ? ops->readVportAt(h, index) : 0;
}
int16_t readVxAt(DrawingHandle h, int16_t index) {
  const ReaderOps* ops = readerOf(h);
  return ops && ops->readVxAt ? ops->readVxAt(h, index) : 0;
}
// This slot exists in the reader table only; the writer table has finishDrawing. ops points at the
// shared table, not into the drawing's record, and nothing here reads the record after the slot
// returns.
int16_t closeDrawing(DrawingHandle h) {
  const ReaderOps* ops = readerOf(h);
  return ops && ops->closeDrawing ? ops->closeDrawing(h) : 0;
}
int16_t writeEntity(DrawingHandle h) {
  const WriterOps* ops = writerOf(h);
  return ops && ops->writeEntity ? ops->writeEntity(h) : 0;
}
// The one operation of Kind Flag; flag is passed on as it came, without a range check.
int16_t writeHeader(DrawingHandle h, int16_t flag) {
  const WriterOps* ops = writerOf(h);
  return ops && ops->writeHeader ? ops->writeHeader(h, flag) : 0;
}
int16_t writeLayer(DrawingHandle h) {
  const WriterOps* ops = writerOf(h);
  return ops && ops->writeLayer ? ops->writeLayer(h) : 0;
}
int16_t writeLtype(DrawingHandle h) {
  const WriterOps* ops = writerOf(h);
  return ops && ops->writeLtype ? ops->writeLtype(h) : 0;
}
int16_t writeBlock(DrawingHandle h) {
  const WriterOps* ops = writerOf(h);
  return ops && ops->writeBlock ? ops->writeBlock(h) : 0;
}
int16_t writeDimstyle(DrawingHandle h) {
  const WriterOps* ops = writerOf(h);
  return ops && ops->writeDimstyle ? ops->writeDimstyle(h) : 0;
}
int16_t writeAppid(DrawingHandle h) {
  const WriterOps* ops = writerOf(h);
  return ops && ops->writeAppid ? ops->writeAppid(h) : 0;
}
int16_t writeStyle(DrawingHandle h) {
  const WriterOps* ops = writerOf(h);
  return ops && ops->writeStyle ? ops->writeStyle(h) : 0;
}
int16_t writeUcs(DrawingHandle h) {
  const WriterOps* ops = writerOf(h);
  return ops && ops->writeUcs ? ops->writeUcs(h) : 0;
}
int16_t writeView(DrawingHandle h) {
  const WriterOps* ops = writerOf(h);
  return ops && ops->writeView ? ops->writeView(h) : 0;
}
int16_t writeVport(DrawingHandle h) {
  const WriterOps* ops = writerOf(h);
  return ops && ops->writeVport ? ops->writeVport(h) : 0;
}
int16_t writeVx(DrawingHandle h) {
  const WriterOps* ops = writerOf(h);
  return ops && ops->writeVx ? ops->writeVx(h) : 0;
}
int16_t beginEntities(DrawingHandle h) {
  const WriterOps* ops = writerOf(h);
  return ops && ops->beginEntities ? ops->beginEntities(h) : 0;
}
// value is passed on unchecked. It is 32 bits wide where the index of the At operations has 16, so
// a function of one Kind does not fit a slot of the other.
int16_t beginLayers(DrawingHandle h, int32_t value) {
  const WriterOps* ops = writerOf(h);
  return ops && ops->beginLayers ? ops->beginLayers(h, value) : 0;
}
int16_t beginLtypes(DrawingHandle h, int32_t value) {
  const WriterOps* ops = writerOf(h);
  return ops && ops->beginLtypes ? ops->beginLtypes(h, value) : 0;
}
int16_t beginDimstyles(DrawingHandle h, int32_t value) {
  const WriterOps* ops = writerOf(h);
  return ops && ops->beginDimstyles ? ops->beginDimstyles(h, value) : 0;
}
int16_t beginAppids(DrawingHandle h, int32_t value) {
  const WriterOps* ops = writerOf(h);
  return ops && ops->beginAppids ? ops->beginAppids(h, value) : 0;
}
int16_t beginStyles(DrawingHandle h, int32_t value) {
  const WriterOps* ops = writerOf(h);
  return ops && ops->beginStyles ? ops->beginStyles(h, value) : 0;
}
int16_t beginUcss(DrawingHandle h, int32_t value) {
  const WriterOps* ops = writerOf(h);
  return ops && ops->beginUcss ? ops->beginUcss(h, value) : 0;
}
int16_t beginViews(DrawingHandle h, int32_t value) {
  const WriterOps* ops = writerOf(h);
  return ops && ops->beginViews ? ops->beginViews(h, value) : 0;
}
int16_t beginVports(DrawingHandle h, int32_t value) {
  const WriterOps* ops = writerOf(h);
  return ops && ops->beginVports ? ops->beginVports(h, value) : 0;
}
// Takes no value, unlike the begin operations of the other eight tables in TableEntry, so its slot
// is of Kind Handle, as is that of beginVxs.
int16_t beginBlocks(DrawingHandle h) {
  const WriterOps* ops = writerOf(h);
  return ops && ops->beginBlocks ? ops->beginBlocks(h) : 0;
}
int16_t beginBlockDefinitions(DrawingHandle h) {
  const WriterOps* ops = writerOf(h);
  return ops && ops->beginBlockDefinitions ? ops->beginBlockDefinitions(h) : 0;
}
int16_t beginVxs(DrawingHandle h) {
  const WriterOps* ops = writerOf(h);
  return ops && ops->beginVxs ? ops->beginVxs(h) : 0;
}
int16_t finishDrawing(DrawingHandle h) {
  const WriterOps* ops = writerOf(h);
  return ops && ops->finishDrawing ? ops->finishDrawing(h) : 0;
}
// One letter apart from beginBlockDefinitions, but this one needs a value, so mixing up the two
// calls does not compile.
int16_t beginBlockDefinition(DrawingHandle h, int32_t value) {
  const WriterOps* ops = writerOf(h);
  return ops && ops->beginBlockDefinition ? ops->beginBlockDefinition(h, value) : 0;
}
// The function in stub_blocks.cpp makes this slot non-null, so with it the 0 for an open output
// drawing comes from the operation, not from the tests here.
int16_t writePlaceholderBlock(DrawingHandle h, int32_t value) {
  const WriterOps* ops = writerOf(h);
  return ops && ops->writePlaceholderBlock ? ops->writePlaceholderBlock(h, value) : 0;
}

}  // namespace dwg
