// The blocks part: block definitions (the entity reader's bound inside their
// section, the start of the section and of each definition in an output) and the
// VX table (its records, the chain of an input and its fix-up in an output). The
// entity reader and writer use it; it uses the writer part's services.
#pragma once

#include <cstdint>

#include "drawing/drawing_record.h"
#include "drawing/part_operations.h"

namespace dwg::format {

// The direct operation endBlockEntities (the others of this part are in the
// operation list: seekBlockEntities, beginBlockDefinition(s) and the VX table's).
int16_t endBlockEntities(DrawingRecord& d);
// finishDrawing's VX chain fix-up of an "AC1009" output (also writes the first VX
// index at offset 1589); false when the output refuses the bytes.
bool finishVxChain(DrawingRecord& d);
// The VX entry index whose viewport address is the given file position of the
// input, or -1 (the VIEWPORT entity's vxLink).
int16_t lookupVxLink(DrawingRecord& d, int32_t viewportAddress);

}  // namespace dwg::format
