// Placeholder entries for operations not built yet: each fails (result 0).
// Removed as soon as the real operations land.
#include "dwg/format_ops.h"
#include "dwg/drawing_record.h"

namespace dwg::format {
int16_t rewindEntities(DrawingHandle) { return 0; }
int16_t readEntity(DrawingHandle) { return 0; }
int16_t writeEntity(DrawingHandle) { return 0; }
}  // namespace dwg::format

namespace dwg {
void copyExtendedData() {}
void resetExtendedData() {}
int16_t appendExtendedDataItem(DrawingHandle) { return 0; }
}  // namespace dwg
