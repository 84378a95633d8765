// The header part: readHeader (the version, the file directory, the header
// variables and the raw header blocks an output copies), the header image writer,
// and the defaults of a new drawing's header variables.
#pragma once

#include <cstdint>

#include "drawing/drawing_record.h"
#include "drawing/part_operations.h"
#include "header/header_defaults.h"

namespace dwg::format {

// readHeader and writeHeader are in the operation list.
// The variables part of readHeader (the first 879 bytes of the file are in readBuffer).
int16_t readHeaderVariables(DrawingRecord& d, DrawingInfo& info);

}  // namespace dwg::format
