// Completing a drawing name and deriving its side names.
#include "driver/drawing_names.h"

#include <cstring>

#include "platform/dos.h"
#include "support/path_parts.h"
#include "support/text_compare.h"

namespace driver {

int16_t nameDrawing(char* name, std::size_t room, DrawingNames& names,
                    const char* backupExtension) {
  support::upperCaseInPlace(name);
  support::SplitPath parts = support::splitPath(name);
  char first = support::upperAscii(parts.drive[0]);
  if (!(first >= 'A' && first <= 'Z')) {
    parts.drive[0] = platform::currentDrive();
    parts.drive[1] = ':';
    parts.drive[2] = '\0';
  }
  if (parts.fileName[0] == '\0') return 1;
  if (parts.extension[0] == '\0') support::copyText(parts.extension, sizeof parts.extension,
                                                    kDrawingExtension);
  bool whole = support::mergePath(name, room, parts) && std::strlen(name) < kSidePathRoom;
  whole &= support::mergePath(names.backupPath, sizeof names.backupPath, parts.drive,
                              parts.directory, parts.fileName, backupExtension);
  whole &= support::mergePath(names.tempPath, sizeof names.tempPath, parts.drive,
                              parts.directory, parts.fileName, kTempExtension);
  names.namesWhole = whole;
  return 0;
}

}  // namespace driver
