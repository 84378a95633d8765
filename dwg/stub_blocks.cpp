// Placeholder entries for operations not built yet: each fails (result 0).
// Removed as soon as the real operations land.
#include "dwg/format_ops.h"
#include "dwg/drawing_record.h"

namespace dwg::format {
int16_t seekBlockEntities(DrawingHandle) { return 0; }
int16_t beginBlockDefinitions(DrawingHandle) { return 0; }
int16_t beginBlockDefinition(DrawingHandle, int32_t) { return 0; }
int16_t writePlaceholderBlock(DrawingHandle, int32_t) { return 0; }
int16_t rewindVxs(DrawingHandle) { return 0; }
int16_t readVx(DrawingHandle) { return 0; }
int16_t readVxAt(DrawingHandle, int16_t) { return 0; }
int16_t beginVxs(DrawingHandle) { return 0; }
int16_t writeVx(DrawingHandle) { return 0; }
bool finishVxChain(DrawingRecord&) { return false; }
int16_t lookupVxLink(DrawingRecord&, int32_t) { return -1; }
}  // namespace dwg::format

namespace dwg {
int16_t endBlockEntities(DrawingHandle) { return 0; }
}  // namespace dwg
