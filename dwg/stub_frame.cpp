// Placeholder entries for operations not built yet: each fails (result 0).
// Removed as soon as the real operations land.
#include "dwg/format_ops.h"
#include "dwg/drawing_record.h"

namespace dwg::format {
int16_t beginEntities(DrawingHandle) { return 0; }
int16_t finishDrawing(DrawingHandle) { return 0; }
}  // namespace dwg::format

#include "dwg/library_state.h"
#include "dwg/writer_frame.h"

namespace dwg {
DrawingHandle createDrawing(const char*, int16_t, uint8_t) { return 0; }
WriteCursor writeBufferCursor() { return WriteCursor(); }
bool outputWrite(DrawingRecord&, const void*, std::size_t) { return false; }
bool outputWriteCursor(DrawingRecord&, const WriteCursor&) { return false; }
int32_t outputTell(DrawingRecord&) { return 0; }
bool outputSeek(DrawingRecord&, int32_t) { return false; }
bool outputWriteWord(DrawingRecord&, uint16_t) { return false; }
bool outputWriteLong(DrawingRecord&, uint32_t) { return false; }
bool writeSectionSentinels(DrawingRecord&, Section) { return false; }
}  // namespace dwg
