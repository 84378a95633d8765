// Reading back what an output drawing already holds: the few places the writer
// rewrites in place (BLOCK records, VX records) are read from the output file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "drawing/drawing_record.h"

namespace dwg {

// Reads n bytes at the position; false when they are not all there. The output
// stands after them; the caller seeks before its next write.
bool outputReadAt(DrawingRecord& d, int32_t position, void* data, std::size_t n);

// Writes n bytes at the position; false when the file refuses them.
bool outputWriteAt(DrawingRecord& d, int32_t position, const void* data, std::size_t n);

}  // namespace dwg
