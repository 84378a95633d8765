// Library-wide state of the frame (not part of the public interface): the shared
// records and work buffers it lends the parts, the handle table and the drawings'
// public records. Only the frame reaches it; the parts are handed a drawing's
// record, which lends them what they need of it.
#pragma once

#include <cstdint>

#include "drawing/drawing_record.h"
#include "drawing/shared_records.h"
#include "dwg/library.h"
#include "io/allocation.h"
#include "io/damage.h"

namespace dwg {

struct LibraryState : SharedRecords {
  DrawingInfo** drawingInfo;              // kHandleSlots entries
  DrawingRecord* drawings[kHandleSlots];  // slot 0 never used
};
// Inline: every operation finds its drawing through here.
inline LibraryState& lib() {
  static constinit LibraryState state{};
  return state;
}

// The record of an open drawing, or nullptr when the handle is not open.
inline DrawingRecord* drawingRecord(DrawingHandle h) {
  if (h < 1 || h >= kHandleSlots) return nullptr;
  return lib().drawings[h];
}
inline DrawingInfo* drawingInfo(DrawingHandle h) {
  if (h < 1 || h >= kHandleSlots || !lib().drawingInfo) return nullptr;
  return lib().drawingInfo[h];
}

// The installed operation tables (filled by installReaderOps / installWriterOps);
// openDrawing and createDrawing point a drawing's record at them.
const ReaderOps* dwgReaderOps();
const WriterOps* dwgWriterOps();

// Makes slot h hold a new drawing record lent its handle and the shared records
// (its public record is lent once it is made); nullptr when memory runs out.
DrawingRecord* newDrawingRecord(DrawingHandle h);
// The first handle whose slot is empty, or 0.
DrawingHandle freeHandle();

}  // namespace dwg
