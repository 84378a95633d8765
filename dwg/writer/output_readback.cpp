// Reading back and rewriting in place on an output drawing.
#include "writer/output_readback.h"

#include "writer/writer_frame.h"

namespace dwg {

bool outputReadAt(DrawingRecord& d, int32_t position, void* data, std::size_t n) {
  return outputSeek(d, position) && outputRead(d, data, n);
}

bool outputWriteAt(DrawingRecord& d, int32_t position, const void* data, std::size_t n) {
  return outputSeek(d, position) && outputWrite(d, data, n);
}

}  // namespace dwg
