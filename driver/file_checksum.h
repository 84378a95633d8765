// The checksum by which a change log knows a drawing again: the POSIX cksum of
// the file (its CRC-32 over the bytes and then the length), written "CRC SIZE" as
// the first two fields `cksum FILE` prints, so a user can check it by hand.
#pragma once

#include <string>

namespace driver {

// Empty when the file cannot be read.
std::string fileChecksum(const char* dosName);

}  // namespace driver
