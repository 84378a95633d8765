// The definition offsets of an output's BLOCK records: each definition's offset is
// queued when the definition starts and the records are rewritten in runs, read
// back, patched (and sealed in "AC1009") and written again in one piece.
#pragma once

#include <cstdint>

#include "drawing/drawing_record.h"

namespace dwg {

// Queues `value` for the offset field of BLOCK record `blockIndex` (an index whose
// record was written). A run that is full, or that the index does not continue, is
// rewritten first; false when that rewrite failed or the output already refused
// bytes.
bool queueBlockOffset(DrawingRecord& d, int32_t blockIndex, uint32_t value);

// Rewrites the BLOCK records of the queued offsets and returns the output to where
// it stood; false when the output refused a read or a write. The queue is empty
// afterwards either way.
bool applyBlockOffsets(DrawingRecord& d);

}  // namespace dwg
