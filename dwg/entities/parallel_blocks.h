// The block definitions of a large drawing copied ahead on several processors:
// while the copy pass walks the BLOCK table and copies one definition after
// another, copying threads decode and encode the block-definitions section in
// chunks, in file order (entities/entity_chunk.h). Where the pass then stands at
// a definition that such a chunk holds whole, from its first record to its
// ENDBLK, the chunk's bytes for it are written in place of a copy record by
// record, and the reader and writer are left as that copy would leave them. Any
// definition that is not so (one the chunks did not reach or could not copy,
// one whose BLOCK names an xref, one into which or out of which an owner is
// carried) is left to the record-by-record copy, untouched.
#pragma once

#include <cstdint>

#include "drawing/drawing_record.h"
#include "dwg/library.h"

namespace dwg::format {

// Starts the copy ahead for a DWG input and a DWG output that has begun its block
// definitions, when the section holds at least how.fromBytes and threads can be
// had; otherwise nothing is started, and copyBlockDefinitionAhead copies nothing.
void beginBlockDefinitionsAhead(DrawingRecord& in, DrawingRecord& out, const ParallelEntities& how);

// At the definition where seekBlockEntities put the input's reader: 1 when it was
// written from the copy ahead, the reader after its ENDBLK; 0 when nothing was
// done (the reader where it was); -1 when the output refused the bytes.
int16_t copyBlockDefinitionAhead(DrawingRecord& in, DrawingRecord& out);

// Ends the copying threads; returns the number of definitions written ahead.
int32_t endBlockDefinitionsAhead();

}  // namespace dwg::format
