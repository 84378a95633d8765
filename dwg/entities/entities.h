// The entities part: the entity reader and writer (rewindEntities, readEntity,
// writeEntity; records through entities/entity_common.h, bodies in
// entities/bodies/), the placeholder definition of an erased BLOCK entry
// (writePlaceholderBlock), and the extended data.
#pragma once

#include <cstdint>

#include "drawing/drawing_record.h"
#include "drawing/part_operations.h"
#include "drawing/shared_records.h"

namespace dwg::format {

// Extended data: the copy of the input's into the output buffer, its reset, and the
// encoding of ExtendedDataItem at the end of the output buffer.
void copyExtendedData(SharedRecords& shared);
void resetExtendedData(SharedRecords& shared);
int16_t appendExtendedDataItem(DrawingRecord& d);

}  // namespace dwg::format
