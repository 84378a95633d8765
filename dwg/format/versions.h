// The format part (dwg/format/): what the format is, as constant data with no I/O,
// shared by readers and writers: the versions (here), the sentinels, the file
// directory, the header variables, the raw header blocks, the table record
// layouts, the entity record layout and the rules of the entity bodies. It uses
// only the public headers and io/crc.h.
//
// The five drawing versions the library knows and their constants: version
// strings, header image length and header level written (the record sizes of the
// tables per version stand in the table list of dwg/tables.h).
#pragma once

#include <cstdint>

#include "dwg/tables.h"

namespace dwg {

struct VersionInfo {
  char text[7];           // version string (kVersionTexts) with its NUL
  int16_t headerLength;   // header image length written
  int16_t headerLevel;    // header layout level written
};

constexpr VersionInfo versionInfo(int16_t version, int16_t headerLength, int16_t headerLevel) {
  VersionInfo v{};
  for (int i = 0; i < 6; ++i) v.text[i] = kVersionTexts[version][i];
  v.headerLength = headerLength;
  v.headerLevel = headerLevel;
  return v;
}

inline constexpr VersionInfo kVersions[kVersionCount] = {
    versionInfo(AC1002, 929, 114), versionInfo(AC1003, 981, 122), versionInfo(AC1004, 1007, 129),
    versionInfo(AC1006, 1310, 160), versionInfo(AC1009, 1727, 205),
};

// The file's codes of by-layer and by-block in table-index fields.
constexpr int16_t byLayerCodeOf(int16_t version) { return version == AC1009 ? 32767 : 256; }
constexpr int16_t byBlockCodeOf(int16_t version) { return version == AC1009 ? 32766 : 255; }

static_assert(kVersions[AC1009].headerLength == 1727);
static_assert(sizeof kVersions / sizeof kVersions[0] == kVersionCount);

}  // namespace dwg
