// The usage text of the command line.
#pragma once

namespace driver {

// Prints the usage text, one output call per line.
void printUsage();

}  // namespace driver
