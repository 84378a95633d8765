// writeHeader: assembles the header image of an output drawing in writeBuffer and
// writes it at the output's current position (the start of the file).
#include "format/header_layout.h"
#include "header/header.h"
#include "header/header_codec.h"
#include "io/damage.h"
#include "writer/writer_frame.h"

namespace dwg::format {
namespace {

constexpr std::size_t kHeaderWorkArea = 2048;

// The input drawing named by the output's sourceHandle, or nullptr: a handle that
// is not open, or that names an output drawing, gives the built-in defaults.
const DrawingRecord* sourceDrawing(const DrawingRecord& d, const DrawingInfo& info) {
  if (info.sourceHandle <= 0 || !d.shared->findDrawing) return nullptr;
  const DrawingRecord* s = d.shared->findDrawing(info.sourceHandle);
  return s && s->reader ? s : nullptr;
}

}  // namespace

int16_t writeHeader(DrawingRecord& d, int16_t /*flag: not used*/) {
  DrawingInfo* info = d.info;
  if (!info || !d.writer || !d.shared->header || !d.shared->writeBuffer) return 0;
  WriteCursor c = writeBufferCursor(d);
  if (!c.putZeros(kHeaderWorkArea)) return 0;
  if (!encodeHeaderImage(c, *d.shared->header, d, *info, sourceDrawing(d, *info))) return 0;
  if (!outputWriteCursor(d, c)) return 0;
  d.out.headerLength = static_cast<int16_t>(c.size());
  return 1;
}

}  // namespace dwg::format
