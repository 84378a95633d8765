// Completing a drawing name and deriving its side names.
#include "driver/drawing_names.h"

#include <cstring>
#include <string>

#include "platform/dos.h"
#include "support/path_parts.h"
#include "support/text_compare.h"

namespace driver {
namespace {

// True when the file name or the extension of the last component is longer than
// a DOS name holds (8 characters, a dot and 3 more).
bool lastComponentCut(const char* name) {
  const char* last = name;
  for (const char* p = name; *p; ++p)
    if (*p == '\\' || *p == '/' || (p == name + 1 && *p == ':')) last = p + 1;
  const char* dot = std::strrchr(last, '.');
  const std::size_t stem = dot ? static_cast<std::size_t>(dot - last) : std::strlen(last);
  const std::size_t extension = dot ? std::strlen(dot) : 0;
  return stem >= support::kFileNameRoom || extension >= support::kExtensionRoom;
}

// A name that is no DOS name as it stands is first taken as the host spelling
// of an existing file ("planning-old.dwg", with ".DWG" when it has no
// extension) and then stands for that file's DOS name (its alias), so that the
// cut DOS name never falls onto another file. False when it names no file.
bool takeHostSpelling(char* name, std::size_t room) {
  std::string asTyped = name;
  support::SplitPath parts = support::splitPath(name);
  if (parts.extension[0] == '\0' && parts.fileName[0] != '\0') asTyped += kDrawingExtension;
  const std::string dos = platform::dosNameOf(asTyped.c_str());
  if (dos.empty() || dos.size() >= room) return false;
  support::copyText(name, room, dos.c_str());
  return true;
}

}  // namespace

void refuseName(DrawingNames& names, NameRefusal why) {
  names.refusal = why;
  names.namesWhole = false;
  names.backupPath[0] = '\0';
  names.tempPath[0] = '\0';
}

int16_t nameDrawing(char* name, std::size_t room, DrawingNames& names,
                    const char* backupExtension) {
  names.refusal = NameRefusal::none;
  if (support::splitPath(name).cut) {
    const std::string asGiven = name;
    const bool lookedUp = takeHostSpelling(name, room);
    if (support::splitPath(name).cut) {
      refuseName(names, !lookedUp && lastComponentCut(name) ? NameRefusal::notDosName
                                                             : NameRefusal::tooLong);
      support::copyText(name, room, asGiven.c_str());
      return 0;
    }
  }
  support::upperCaseInPlace(name);
  support::SplitPath parts = support::splitPath(name);
  if (parts.fileName[0] == '\0') return 1;
  char first = support::upperAscii(parts.drive[0]);
  if (!(first >= 'A' && first <= 'Z')) {
    parts.drive[0] = platform::currentDrive();
    parts.drive[1] = ':';
    parts.drive[2] = '\0';
  }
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
