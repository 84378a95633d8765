// The tables part: readers and writers of the nine tables whose current entry is
// TableEntry (BLOCK, LAYER, STYLE, LTYPE, VIEW, UCS, VPORT, APPID, DIMSTYLE), and
// their record codec (tables/table_codec.h). Every operation of these tables is
// one of the five below, given the table; the functions of the operation list
// that call them (readLayer, beginStyles, ...) are made from the table list.
#pragma once

#include <cstdint>

#include "drawing/drawing_record.h"
#include "drawing/part_operations.h"
#include "dwg/tables.h"

namespace dwg::format {

// Input drawings: a rewind starts a new walk; a read loads the next record into
// TableEntry; a read at an index positions the table there (BLOCK and LAYER also
// read the record).
int16_t rewindTable(DrawingRecord& d, Table t);
int16_t readNext(DrawingRecord& d, Table t);
int16_t readTableAt(DrawingRecord& d, Table t, int16_t index);
// Output drawings: a begin starts the table's section, a write appends TableEntry.
int16_t beginTable(DrawingRecord& d, Table t);
int16_t writeTable(DrawingRecord& d, Table t);

}  // namespace dwg::format
