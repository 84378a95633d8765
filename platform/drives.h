// Drive letters of the DOS layer: C: is the host root, other letters come from the
// TALVIREN_DRIVES map. Internal to platform/.
#pragma once

#include <string>

namespace platform::drives {

// Host folder that is the root directory of a drive; false for an unmapped drive.
// The letter may be given in either case.
bool driveRoot(char letter, std::string& root);

}  // namespace platform::drives
