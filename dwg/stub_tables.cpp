// Placeholder entries for operations not built yet: each fails (result 0).
// Removed as soon as the real operations land.
#include "dwg/format_ops.h"
#include "dwg/drawing_record.h"

namespace dwg::format {
// Gives the rewind, read, begin and write slots of the nine tables in TableEntry a function to
// point at, each returning 0 at once. A call through the dispatchers in operations.cpp therefore
// fails without moving a table position, changing TableEntry or reporting damage. The rewind and
// read functions have the same names and signatures as those in table_reader.cpp, so a program can
// link only one definition of each.
int16_t rewindBlocks(DrawingHandle) { return 0; }
int16_t rewindLayers(DrawingHandle) { return 0; }
int16_t rewindStyles(DrawingHandle) { return 0; }
int16_t rewindLtypes(DrawingHandle) { return 0; }
int16_t rewindViews(DrawingHandle) { return 0; }
int16_t rewindUcss(DrawingHandle) { return 0; }
int16_t rewindVports(DrawingHandle) { return 0; }
int16_t rewindAppids(DrawingHandle) { return 0; }
int16_t rewindDimstyles(DrawingHandle) { return 0; }
int16_t readBlock(DrawingHandle) { return 0; }
int16_t readLayer(DrawingHandle) { return 0; }
int16_t readStyle(DrawingHandle) { return 0; }
int16_t readLtype(DrawingHandle) { return 0; }
int16_t readView(DrawingHandle) { return 0; }
int16_t readUcs(DrawingHandle) { return 0; }
int16_t readVport(DrawingHandle) { return 0; }
int16_t readAppid(DrawingHandle) { return 0; }
int16_t readDimstyle(DrawingHandle) { return 0; }
// The index is ignored. 0 is also what readTableAt in table_reader.cpp returns for an index
// outside the table, so callers see both cases alike.
int16_t readBlockAt(DrawingHandle, int16_t) { return 0; }
int16_t readLayerAt(DrawingHandle, int16_t) { return 0; }
int16_t readStyleAt(DrawingHandle, int16_t) { return 0; }
int16_t readLtypeAt(DrawingHandle, int16_t) { return 0; }
int16_t readViewAt(DrawingHandle, int16_t) { return 0; }
int16_t readUcsAt(DrawingHandle, int16_t) { return 0; }
int16_t readVportAt(DrawingHandle, int16_t) { return 0; }
int16_t readAppidAt(DrawingHandle, int16_t) { return 0; }
int16_t readDimstyleAt(DrawingHandle, int16_t) { return 0; }
// Has no int32_t, unlike the begin functions after it: each parameter list must match its slot in
// WriterOps, or the table in operations.cpp does not compile.
int16_t beginBlocks(DrawingHandle) { return 0; }
int16_t beginLayers(DrawingHandle, int32_t) { return 0; }
int16_t beginStyles(DrawingHandle, int32_t) { return 0; }
int16_t beginLtypes(DrawingHandle, int32_t) { return 0; }
int16_t beginViews(DrawingHandle, int32_t) { return 0; }
int16_t beginUcss(DrawingHandle, int32_t) { return 0; }
int16_t beginVports(DrawingHandle, int32_t) { return 0; }
int16_t beginAppids(DrawingHandle, int32_t) { return 0; }
int16_t beginDimstyles(DrawingHandle, int32_t) { return 0; }
int16_t writeBlock(DrawingHandle) { return 0; }
int16_t writeLayer(DrawingHandle) { return 0; }
int16_t writeStyle(DrawingHandle) { return 0; }
int16_t writeLtype(DrawingHandle) { return 0; }
int16_t writeView(DrawingHandle) { return 0; }
int16_t writeUcs(DrawingHandle) { return 0; }
int16_t writeVport(DrawingHandle) { return 0; }
int16_t writeAppid(DrawingHandle) { return 0; }
int16_t writeDimstyle(DrawingHandle) { return 0; }
}  // namespace dwg::format
