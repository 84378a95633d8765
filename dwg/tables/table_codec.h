// Decoding and encoding of single table records on byte buffers, for the nine
// tables that use TableEntry (every table but VX). No file I/O: the table reader
// and writer load and store the records; tests drive these directly.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dwg/table_entry.h"
#include "dwg/tables.h"
#include "io/cursor.h"

namespace dwg {

// Decodes one record of table t, read from a drawing of the given version, into
// the table's layout of entry. The cursor covers exactly the record's bytes.
// BLOCK: the masked block entity offset goes to *blockEntityOffset.
// False when the record is too short for the fields it must hold; entry and
// *blockEntityOffset are then left unchanged.
bool decodeTableRecord(Table t, int16_t version, ReadCursor record, TableEntry& entry,
                       int32_t* blockEntityOffset);

// Encodes the table's layout of entry as one record of `size` bytes at out, for an
// output of the given version: zero padding, and for "AC1009" the CRC (BLOCK
// records get no CRC and entity offset 0: the block-definition writer fills both
// in later). False, with nothing promised about out, when the record cannot hold
// the fields (and the CRC), or a text of the entry is longer than its field
// (no terminator within its room).
bool encodeTableRecord(Table t, int16_t version, const TableEntry& entry, uint8_t* out,
                       std::size_t size);

// Sets the table's layout of entry to zeros: nothing is held from an earlier entry.
void clearTableLayout(Table t, TableEntry& entry);

}  // namespace dwg
