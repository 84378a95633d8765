// Building the list of drawings of a run: from the list file named after "@",
// or else from the wildcard of the first argument.
#pragma once

#include "driver/batch_options.h"
#include "support/name_list.h"

namespace driver {

// Fills `list`. A list file that cannot be opened or read ends the program
// (status 1); a wildcard whose folder cannot be read ends it with status 2.
void buildDrawingList(const BatchOptions& options, const char* drawingPath,
                      support::NameList& list);

}  // namespace driver
