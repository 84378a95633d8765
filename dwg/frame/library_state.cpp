// Library-wide state: the last status and the drawing records the frame makes.
#include "frame/library_state.h"

namespace dwg {

int16_t LibraryStatus = 0;

namespace {
const DrawingRecord* findDrawing(DrawingHandle h) { return drawingRecord(h); }
}  // namespace

DrawingRecord* newDrawingRecord(DrawingHandle h) {
  LibraryState& L = lib();
  DrawingRecord* d = L.drawings[h] = newRecord<DrawingRecord>();
  if (!d) return nullptr;
  L.findDrawing = findDrawing;
  d->handle = h;
  d->shared = &L;
  return d;
}

DrawingHandle freeHandle() {
  for (DrawingHandle h = 1; h < kHandleSlots; ++h)
    if (!lib().drawings[h]) return h;
  return 0;
}

}  // namespace dwg
