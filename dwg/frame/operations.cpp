// The DWG operation tables in slot order, their installation, and the public
// operations, all made from the operation list (dwg/operations.h). A public
// operation finds the drawing of its handle and calls the slot of its table; a
// slot finds the drawing's record and hands it to the part that carries the
// operation out. A reader operation on an output handle, a writer operation on an
// input handle, or any operation on a handle that is not open returns 0 and
// touches nothing.
#include "frame/library_state.h"
#include "frame/parts.h"

namespace dwg {
namespace {

#define DWG_SLOT(name, Kind)                                        \
  int16_t name##Slot(DrawingHandle h DWG_OPERATION_PARAMS_##Kind) { \
    DrawingRecord* d = drawingRecord(h);                            \
    return d ? format::name(*d DWG_OPERATION_ARGS_##Kind) : 0;      \
  }
DWG_READER_OPERATIONS(DWG_SLOT)
DWG_WRITER_OPERATIONS(DWG_SLOT)
#undef DWG_SLOT

#define DWG_SLOT_ENTRY(name, Kind) .name = name##Slot,
constexpr ReaderOps kDwgReaderOps = {DWG_READER_OPERATIONS(DWG_SLOT_ENTRY)};
constexpr WriterOps kDwgWriterOps = {DWG_WRITER_OPERATIONS(DWG_SLOT_ENTRY)};
#undef DWG_SLOT_ENTRY

ReaderOps gReaderOps{};
WriterOps gWriterOps{};

const ReaderOps* readerOf(DrawingHandle h) {
  DrawingRecord* d = drawingRecord(h);
  return d ? d->reader : nullptr;
}
const WriterOps* writerOf(DrawingHandle h) {
  DrawingRecord* d = drawingRecord(h);
  return d ? d->writer : nullptr;
}

}  // namespace

void installReaderOps() { gReaderOps = kDwgReaderOps; }
void installWriterOps() { gWriterOps = kDwgWriterOps; }
const ReaderOps* dwgReaderOps() { return &gReaderOps; }
const WriterOps* dwgWriterOps() { return &gWriterOps; }

#define DWG_PUBLIC_OPERATION(name, Kind, tableOf)                         \
  int16_t name(DrawingHandle h DWG_OPERATION_PARAMS_##Kind) {             \
    const auto* ops = tableOf(h);                                         \
    return ops && ops->name ? ops->name(h DWG_OPERATION_ARGS_##Kind) : 0; \
  }
#define DWG_READER_OPERATION(name, Kind) DWG_PUBLIC_OPERATION(name, Kind, readerOf)
#define DWG_WRITER_OPERATION(name, Kind) DWG_PUBLIC_OPERATION(name, Kind, writerOf)
DWG_READER_OPERATIONS(DWG_READER_OPERATION)
DWG_WRITER_OPERATIONS(DWG_WRITER_OPERATION)
#undef DWG_READER_OPERATION
#undef DWG_WRITER_OPERATION
#undef DWG_PUBLIC_OPERATION

// Direct operations (no operation table).
int16_t endBlockEntities(DrawingHandle h) {
  DrawingRecord* d = drawingRecord(h);
  return d ? format::endBlockEntities(*d) : 0;
}
int16_t appendExtendedDataItem(DrawingHandle h) {
  DrawingRecord* d = drawingRecord(h);
  return d ? format::appendExtendedDataItem(*d) : 0;
}
void copyExtendedData() { format::copyExtendedData(lib()); }
void resetExtendedData() { format::resetExtendedData(lib()); }
void resetDrawingDefaults() {
  if (HeaderRecord* header = lib().header) setDrawingDefaults(*header);
}
namespace {
ParallelEntities& parallelSettings() {
  static ParallelEntities how{};
  return how;
}
int32_t gParallelChunks = 0;
int32_t gDefinitionsAhead = 0;
}  // namespace
void setParallelEntities(const ParallelEntities& how) {
  parallelSettings() = how;
  gParallelChunks = 0;
  gDefinitionsAhead = 0;
}
ParallelEntities parallelEntities() { return parallelSettings(); }
int32_t lastParallelChunks() { return gParallelChunks; }
int16_t copyEntitiesInParallel(DrawingHandle in, DrawingHandle out, bool (*keepGoing)()) {
  gParallelChunks = 0;
  DrawingRecord* input = drawingRecord(in);
  DrawingRecord* output = drawingRecord(out);
  if (!input || !output || input == output) return 1;
  return format::copyEntitiesInParallel(*input, *output, parallelSettings(), keepGoing,
                                        gParallelChunks);
}
void beginBlockDefinitionsAhead(DrawingHandle in, DrawingHandle out) {
  gDefinitionsAhead = 0;
  DrawingRecord* input = drawingRecord(in);
  DrawingRecord* output = drawingRecord(out);
  if (input && output && input != output)
    format::beginBlockDefinitionsAhead(*input, *output, parallelSettings());
}
int16_t copyBlockDefinitionAhead(DrawingHandle in, DrawingHandle out) {
  DrawingRecord* input = drawingRecord(in);
  DrawingRecord* output = drawingRecord(out);
  return input && output ? format::copyBlockDefinitionAhead(*input, *output) : 0;
}
void endBlockDefinitionsAhead() { gDefinitionsAhead = format::endBlockDefinitionsAhead(); }
int32_t lastDefinitionsAhead() { return gDefinitionsAhead; }
int32_t outputPosition(DrawingHandle h) {
  DrawingRecord* d = drawingRecord(h);
  return d && d->out.file ? outputTell(*d) : -1;
}

}  // namespace dwg
