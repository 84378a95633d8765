// DrawingRecord: the library's internal record of an open drawing, one group of
// fields per concern (each group is defined beside the code that uses it).
#pragma once

#include <cstdint>

#include "dwg/block_state.h"
#include "dwg/directory.h"
#include "dwg/entity_state.h"
#include "dwg/header_raw.h"
#include "dwg/library.h"
#include "dwg/output_state.h"
#include "dwg/paged_file.h"
#include "dwg/table_state.h"

namespace dwg {

struct DrawingRecord {
  // Kind and dispatch.
  uint8_t format;
  const ReaderOps* reader;
  const WriterOps* writer;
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
