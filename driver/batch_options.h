// The run-wide switch settings (BatchOptions) and the names of the drawing in
// hand (DrawingNames).
#pragma once

#include <cstddef>
#include <cstdint>

namespace driver {

enum class PathMode : int16_t { Interactive = 0, Reset = 1, PartialReset = 2 };

constexpr std::size_t kXrefPrefixRoom = 80;   // at most 79 characters
constexpr std::size_t kListFileNameRoom = 80;  // at most 79 characters

struct BatchOptions {
  PathMode pathMode = PathMode::Interactive;
  bool stripXrefPaths = false;
  bool searchFonts = false;
  bool changeDrive = false;
  char newDrive = 'C';
  char xrefPrefix[kXrefPrefixRoom] = {};
  char listFileName[kListFileNameRoom] = {};
};

constexpr std::size_t kDrawingPathRoom = 160;

enum class NameRefusal : uint8_t { none, tooLong, notDosName };
constexpr std::size_t kSidePathRoom = 80;

struct DrawingNames {
  char drawingPath[kDrawingPathRoom] = {};  // upper case, with drive and extension
  char backupPath[kSidePathRoom] = {};      // same name with the backup extension
  char tempPath[kSidePathRoom] = {};        // same name with ".$$$"
  uint32_t fileStamp = 0;                   // DOS date (high word) and time (low word)
  // False when the drawing's name and its side names could not all be built
  // whole within 79 characters; such a drawing is not processed.
  bool namesWhole = false;
  // Why the name was refused (kept as given, without side names): longer than
  // its fields, or a file name or extension longer than a DOS name's that no
  // file has as its host spelling.
  NameRefusal refusal = NameRefusal::none;
};

}  // namespace driver
