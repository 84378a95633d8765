// The public operations of each table in table order, made from the table list.
#include "dwg/library.h"

namespace dwg {
namespace {

// A begin that takes the value, or one that takes none (BLOCK, VX).
template <auto Begin>
int16_t beginTable(DrawingHandle h, int32_t value) {
  if constexpr (requires { Begin(h, value); })
    return Begin(h, value);
  else
    return Begin(h);
}

}  // namespace

#define DWG_TABLE_OPERATION_ROW(Name, text, plural, ...) \
  {Table::Name, rewind##plural, beginTable<begin##plural>, read##Name, read##Name##At, write##Name},
const TableOperations kTableOperations[kTableCount] = {DWG_TABLES(DWG_TABLE_OPERATION_ROW)};
#undef DWG_TABLE_OPERATION_ROW

}  // namespace dwg
