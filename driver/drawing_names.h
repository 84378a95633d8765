// nameDrawing: completes a drawing name (upper case, drive, default extension)
// and derives its backup and temporary names.
#pragma once

#include <cstddef>
#include <cstdint>

#include "driver/batch_options.h"

namespace driver {

constexpr const char* kTempExtension = ".$$$";
constexpr const char* kDrawingExtension = ".DWG";
// How long the names may be, as the messages that refuse a name say it.
constexpr const char* kDosNameLimit = "8 characters, a dot and 3 more";
constexpr const char* kPathLimit = "at most 79 characters, 65 of them for the directory";

// Rewrites `name` (a text of `room` bytes) in place. A name that is no DOS name
// as it stands (a part longer than its room) is first looked up as the host
// spelling of an existing file and then stands for that file's DOS name, so
// "planning-old.dwg" becomes "C:PLANNI~1.DWG", never "C:PLANNING.DWG".
// Result 0: the name now has a drive and an extension, and `names.backupPath`
// and `names.tempPath` are built with `backupExtension` and ".$$$";
// `names.namesWhole` tells whether all three fitted within 79 characters (a
// cut side name would not follow the drawing's name). A name whose parts still
// do not fit is refused (`refuseName`, result 0): it stays as given, for the
// message, and `names.refusal` says why. Result 1: the name has no file-name part; it is only
// upper-cased and the two side names are left as they are.
int16_t nameDrawing(char* name, std::size_t room, DrawingNames& names,
                    const char* backupExtension);

// Marks the names as refused for `why`: not whole, without side names.
void refuseName(DrawingNames& names, NameRefusal why);

}  // namespace driver
