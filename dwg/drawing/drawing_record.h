// The drawing part (dwg/drawing/): the state of one open drawing, pure data, one
// header per part of the library that keeps it, gathered in DrawingRecord (here),
// and the shared records the frame lends with it (drawing/shared_records.h).
//
// DrawingRecord: the library's internal record of an open drawing, one group of
// fields per part of the library. The frame makes it at open or create and hands
// it to the part that carries out an operation, with the drawing's public record
// and the shared records lent through it.
#pragma once

#include <cstdint>

#include "drawing/block_state.h"
#include "drawing/entity_state.h"
#include "drawing/input_directory.h"
#include "drawing/output_state.h"
#include "drawing/shared_records.h"
#include "drawing/table_state.h"
#include "dwg/library.h"
#include "format/header_raw.h"
#include "io/paged_file.h"

namespace dwg {

struct DrawingRecord {
  // Kind and dispatch.
  uint8_t format;
  const ReaderOps* reader;
  const WriterOps* writer;
  // Lent by the frame: the drawing's handle and public record, the shared records.
  DrawingHandle handle;
  DrawingInfo* info;
  SharedRecords* shared;
  // File codes of by-layer and by-block in table-index fields.
  int16_t byLayerCode;
  int16_t byBlockCode;
  // Input drawings.
  PagedFile* input;
  InputDirectory dir;
  RawHeaderBlocks raw;
  TableReaderState tables;
  EntityReaderState entityReader;
  BlockReaderState blockReader;
  // Output drawings.
  OutputState out;
  EntityWriterState entityWriter;
  // Both: the viewport / VX state of the drawing.
  VxState vx;
};

}  // namespace dwg
