// Reading back and rewriting in place on an output drawing.
#include "dwg/output_readback.h"

#include <cstdio>

#include "dwg/writer_frame.h"

namespace dwg {

bool outputReadAt(DrawingRecord& d, int32_t position, void* data, std::size_t n) {
  if (!d.out.file || !outputSeek(d, position)) return false;
  return std::fread(data, 1, n, d.out.file) == n;
}

bool outputWriteAt(DrawingRecord& d, int32_t position, const void* data, std::size_t n) {
  return outputSeek(d, position) && outputWrite(d, data, n);
}

}  // namespace dwg
