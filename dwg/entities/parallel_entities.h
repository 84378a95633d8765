// The entities section of a large drawing copied on several processors: the
// input's bytes are cut into chunks of whole records, copying threads decode and
// encode the chunks side by side (entities/entity_chunk.h), and the calling
// thread writes the copies in file order. The output is byte for byte the one
// that readEntity, copyExtendedData and writeEntity make record by record.
#pragma once

#include <cstdint>

#include "drawing/drawing_record.h"
#include "dwg/library.h"

namespace dwg::format {

// Copies the leading run of plain records of the input's entities section into
// the output, when the section is large enough and the drawings are a DWG input
// read from the section's start and a DWG output at its entities, and leaves the
// input's reader and the output's writer at the first record not copied (the
// section's end when all were). `keepGoing`, asked between chunks, ends the copy
// early when it answers false. 0 when the output refused a write or a record
// (a VIEWPORT, copied by writeEntity) could not be written, else 1. `chunks` gets
// the number of chunks whose copies were taken.
int16_t copyEntitiesInParallel(DrawingRecord& in, DrawingRecord& out, const ParallelEntities& how,
                               bool (*keepGoing)(), int32_t& chunks);

}  // namespace dwg::format
