// nameDrawing: completes a drawing name (upper case, drive, default extension)
// and derives its backup and temporary names.
#pragma once

#include <cstddef>
#include <cstdint>

#include "driver/batch_options.h"

namespace driver {

constexpr const char* kTempExtension = ".$$$";
constexpr const char* kDrawingExtension = ".DWG";

// Rewrites `name` (a text of `room` bytes) in place. Result 0: the name now has a
// drive and an extension, and `names.backupPath` and `names.tempPath` are built
// with `backupExtension` and ".$$$"; `names.namesWhole` tells whether all three
// fitted within 79 characters (a cut side name would not follow the drawing's
// name). Result 1: the name has no file-name part; it
// is only upper-cased and the two side names are left as they are.
int16_t nameDrawing(char* name, std::size_t room, DrawingNames& names,
                    const char* backupExtension);

}  // namespace driver
