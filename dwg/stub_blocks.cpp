// Placeholder entries for operations not built yet: each fails (result 0).
// Removed as soon as the real operations land.
#include "dwg/format_ops.h"
#include "dwg/drawing_record.h"

namespace dwg::format {
int16_t writePlaceholderBlock(DrawingHandle, int32_t) { return 0; }
}  // namespace dwg::format
