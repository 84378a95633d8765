// The default drawing state of the header variables (resetDrawingDefaults puts
// the shared HeaderRecord into it).
#pragma once

#include "dwg/header_record.h"

namespace dwg {

// Puts `h` into the default drawing state: every field 0 except the defaults of
// a new "AC1009" drawing.
void setDrawingDefaults(HeaderRecord& h);

}  // namespace dwg
