// HeaderRecord: the library's one buffer of header variables.
// (Skeleton: the header work fills in every variable in the order of its table.)
#pragma once

#include <cstdint>

namespace dwg {

struct HeaderRecord {
  char menuName[61];
  char versionText[7];
  int16_t handlesEnabled;
  uint8_t hdr4EE[8];
  int16_t hdr635;
};

}  // namespace dwg
