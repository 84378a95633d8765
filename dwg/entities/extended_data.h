// Extended data items: the encoding of one ExtendedDataItem as appended to the
// extended-data output buffer (a code byte, then the value by group code).
#pragma once

#include "dwg/entity_record.h"
#include "io/cursor.h"

namespace dwg {

// Appends the item; `dwgOutput` selects the table-index form of codes 1001 and
// 1003. False when it does not fit or its text is longer than a length byte holds.
bool encodeExtendedDataItem(WriteCursor& out, const ExtendedDataItem& item, bool dwgOutput);

}  // namespace dwg
