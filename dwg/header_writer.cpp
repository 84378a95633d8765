// writeHeader: assembles the header image of an output drawing in writeBuffer and
// writes it at the output's current position (the start of the file).
#include "dwg/format_ops.h"
#include "dwg/header_codec.h"
#include "dwg/header_layout.h"
#include "dwg/library_state.h"
#include "dwg/writer_frame.h"

namespace dwg::format {
namespace {

constexpr std::size_t kHeaderWorkArea = 2048;

// The input drawing named by the output's sourceHandle, or nullptr: a handle that
// is not open, or that names an output drawing, gives the built-in defaults.
const DrawingRecord* sourceDrawing(const DrawingInfo& info) {
  if (info.sourceHandle <= 0) return nullptr;
  const DrawingRecord* s = drawingRecord(info.sourceHandle);
  return s && s->reader ? s : nullptr;
}

}  // namespace

int16_t writeHeader(DrawingHandle handle, int16_t /*flag: not used*/) {
  DrawingRecord* d = drawingRecord(handle);
  DrawingInfo* info = drawingInfo(handle);
  if (!d || !info || !d->writer || !lib().header || !lib().writeBuffer) return 0;
  WriteCursor c = writeBufferCursor();
  if (!c.putZeros(kHeaderWorkArea)) return 0;
  if (!encodeHeaderImage(c, *lib().header, *d, *info, sourceDrawing(*info))) return 0;
  if (!outputWriteCursor(*d, c)) return 0;
  d->out.headerLength = static_cast<int16_t>(c.size());
  return 1;
}

}  // namespace dwg::format
