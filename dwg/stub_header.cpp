// Placeholder entries for operations not built yet: each fails (result 0).
// Removed as soon as the real operations land.
#include "dwg/format_ops.h"
#include "dwg/drawing_record.h"

namespace dwg::format {
int16_t readHeaderVariables(DrawingRecord&, DrawingInfo&) { return 0; }
int16_t writeHeader(DrawingHandle, int16_t) { return 0; }
}  // namespace dwg::format

namespace dwg {
void resetDrawingDefaults() {}
}  // namespace dwg
