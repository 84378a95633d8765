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

// The copying threads for the settings: as set, else one fewer than the
// processors this process may use, at most seven.
int copyingThreads(const ParallelEntities& how);

// A DWG input and a DWG output whose records can be copied in chunks: open, with
// the extended-data buffers an "AC1009" drawing needs.
bool chunksCanCopy(const DrawingRecord& in, const DrawingRecord& out);

// dwg::copyEntitiesInParallel on the drawings' records: copies nothing unless the
// drawings are a DWG input whose reader stands fresh at the start of its entities
// section and a DWG output whose writer is at its entities, with a section of at
// least how.fromBytes. `chunks` gets the number of chunks whose copies were taken.
int16_t copyEntitiesInParallel(DrawingRecord& in, DrawingRecord& out, const ParallelEntities& how,
                               bool (*keepGoing)(), int32_t& chunks);

}  // namespace dwg::format
