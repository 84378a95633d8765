// The copy pass: one input drawing turned into a complete new drawing of the same
// version, record by record through the library's shared buffers, with the path
// rules applied to the menu name, the style fonts and the xref paths.
#pragma once

#include <cstdint>

#include "driver/path_rules.h"

namespace driver {

// 1 when the output drawing was finished and is a faithful copy; 0 when the input
// cannot be opened, the output cannot be created, or the input is damaged (the
// partial output is then removed and the drawing left as it is). A failed write
// does not return: it ends the program through stopOnWriteError.
int16_t copyDrawing(const RuleOptions& rules, const char* inputPath, const char* outputPath);

// Closes the input, reports the write error and ends the program with status 1.
[[noreturn]] void stopOnWriteError(int16_t in);

}  // namespace driver
