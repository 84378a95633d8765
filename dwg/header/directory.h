// The file directory of an input drawing (section boundaries, table descriptors,
// header level): its decoding and the checks that keep every section and table of
// a drawing inside its file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "drawing/input_directory.h"
#include "dwg/library.h"
#include "io/cursor.h"

namespace dwg {

// Reads a 10-byte descriptor at the cursor; for version indices 0 and 1 only the
// low 16 bits of the count are kept.
TableDescriptor readDescriptor(ReadCursor& c, int16_t version);
// Stores a descriptor as the table's start, record size and entry count.
void storeDescriptor(const TableDescriptor& t, Table table, InputDirectory& dir, DrawingInfo& info);

// Decodes the prefix (at least the first 0x5E bytes of the file) of a drawing of the
// given version: clears the ten entry counts, copies the settings block, applies
// the "AC1006" level rule (to the stored block too), the size masks and the extra
// section default, and the first five descriptors. False when the window is short.
bool decodeDirectory(const uint8_t* window, std::size_t size, int16_t version, InputDirectory& dir,
                     DrawingInfo& info);

// The entities start must leave room for the prefix window and put the rest of
// the header image (up to the entities) into readBuffer.
bool checkEntitiesStart(const InputDirectory& dir, int64_t fileSize, DirectoryFault& fault);
// Every section boundary and the records of every non-empty table lie inside the file.
bool checkDirectoryBounds(const InputDirectory& dir, const DrawingInfo& info, int64_t fileSize,
                          DirectoryFault& fault);

}  // namespace dwg
