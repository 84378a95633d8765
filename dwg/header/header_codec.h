// Decoding and encoding of the header variables over byte buffers (no I/O), as
// the header variable table lays them out. header_reader.cpp and
// header_writer.cpp feed them from the input file and to the output file.
#pragma once

#include <cstdint>

#include "drawing/drawing_record.h"
#include "dwg/header_record.h"
#include "io/cursor.h"

namespace dwg {

// Decodes the variables of the first part (file offsets 0..878) from `first`, a
// cursor over those bytes, into `h`, the drawing's raw blocks and its directory.
// The drawing's version (info.version), headerLevel and by-layer / by-block codes
// must be set.
void decodeHeaderFirstPart(ReadCursor first, DrawingRecord& d, DrawingInfo& info, HeaderRecord& h);

// Decodes the variables from file offset 879 on. `second` covers the bytes read
// from 879 on, or is nullptr when the second part is not read (the variables then
// take their absent values). Returns false when a variable of the drawing's version
// lies past the bytes read: it keeps its absent value instead of stale bytes.
bool decodeHeaderSecondPart(const ReadCursor* second, DrawingRecord& d, DrawingInfo& info, HeaderRecord& h);

// Assembles the header image of the output drawing `d` (version
// info.writeVersion) into `out` from file offset 0: the settings block, every
// variable of the version from `h`, the raw blocks of `source` (an input drawing,
// or nullptr for the defaults) and the later table descriptors as the output
// stands. Bytes the image leaves to finishDrawing are 0. Leaves the cursor at the
// image end; false when the version is unknown or the cursor has no room.
//
// A source of another version than the output gives what it read: its settings
// block and every raw block it read are copied, and each raw block it never read
// (its version or level lacks it) gets the output version's default, as without
// a source; hdr3ED is 0 when the source lacked it. The variables come from `h`
// as always, so those the source lacked hold the default state.
bool encodeHeaderImage(WriteCursor& out, const HeaderRecord& h, const DrawingRecord& d, const DrawingInfo& info,
                       const DrawingRecord* source);

}  // namespace dwg
