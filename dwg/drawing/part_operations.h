// The functions that carry out the operations: one in dwg::format for each entry
// of the operation list (dwg/operations.h), of the same name, taking the record of
// the drawing instead of its handle. The frame's slots call them; each part
// defines those of its own records.
#pragma once

#include <cstdint>

#include "drawing/drawing_record.h"
#include "dwg/operations.h"

namespace dwg::format {

#define DWG_PART_OPERATION(name, Kind) int16_t name(DrawingRecord& d DWG_OPERATION_PARAMS_##Kind);
DWG_READER_OPERATIONS(DWG_PART_OPERATION)
DWG_WRITER_OPERATIONS(DWG_PART_OPERATION)
#undef DWG_PART_OPERATION

}  // namespace dwg::format
