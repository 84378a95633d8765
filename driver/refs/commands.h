// The report and --plan: the drawings a command line names, read and looked up,
// printed in a format or written as a plan.
#pragma once

#include "driver/refs/options.h"

namespace refs {

// Exit status: 0 every font and xref found, 1 some missing, 2 some drawing could
// not be read, 66 a list file or --search folder cannot be read, 73 the plan
// cannot be written.
int reportOrPlan(const Options& options);

}  // namespace refs
