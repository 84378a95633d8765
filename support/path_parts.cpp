// The DOS split and merge rules and PathParts.
#include "support/path_parts.h"

#include <cstring>
#include <string_view>

#include "support/text_compare.h"

namespace support {
namespace {

// Cuts a DOS path into drive, directory, name and extension fields of fixed size and joins such
// fields again. splitPath fills its fields through putPart, while mergePath and the joining
// methods of PathParts build their text through append. Both helpers shorten what does not fit,
// still end it with a zero byte and return false.
bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Copies `part` into a field of `room` bytes; false when it had to be cut.
bool putPart(char* field, std::size_t room, std::string_view part) {
  bool fits = part.size() < room;
  std::size_t length = fits ? part.size() : room - 1;
  std::memcpy(field, part.data(), length);
  field[length] = '\0';
  return fits;
}

// Appends `text` to the merge target; false when the room ran out.
bool append(char* target, std::size_t room, std::size_t& used, std::string_view text) {
  // `used` stays below `room`, so the subtraction below cannot wrap. With room 8, used 5 and a
  // text of 4, two characters are copied and the zero byte lands at position 7.
  bool fits = used + text.size() < room;
  std::size_t length = fits ? text.size() : room - 1 - used;
  std::memcpy(target + used, text.data(), length);
  used += length;
  target[used] = '\0';
  return fits;
}

}  // namespace

SplitPath splitPath(const char* path) {
  SplitPath parts;
  while (*path == ' ') ++path;
  // Looking one byte past the window is enough to notice a longer path without measuring all of
  // it.
  std::string_view rest(path, strnlen(path, kSplitWindow + 1));
  if (rest.size() > kSplitWindow) {
    rest = rest.substr(0, kSplitWindow);
    parts.cut = true;
  }
  bool fits = true;
  if (rest.size() >= 2 && rest[1] == ':') {
    fits &= putPart(parts.drive, kDriveRoom, rest.substr(0, 2));
    rest.remove_prefix(2);
  }
  std::size_t lastSeparator = rest.find_last_of("\\/");
  std::size_t directoryEnd = lastSeparator == std::string_view::npos ? 0 : lastSeparator + 1;
  std::string_view component = rest.substr(directoryEnd);
  // A last component of one or two dots names a directory; without this the dot search below would
  // split ".." into the name "." and the extension ".".
  if (component == "." || component == "..") directoryEnd = rest.size();
  fits &= putPart(parts.directory, kDirectoryRoom, rest.substr(0, directoryEnd));
  component = rest.substr(directoryEnd);
  // The last dot starts the extension and stays with it: "A.B.DWG" gives "A.B" and ".DWG", while
  // ".CFG" gives an empty name.
  std::size_t dot = component.rfind('.');
  if (dot == std::string_view::npos) dot = component.size();
  fits &= putPart(parts.fileName, kFileNameRoom, component.substr(0, dot));
  fits &= putPart(parts.extension, kExtensionRoom, component.substr(dot));
  parts.cut = parts.cut || !fits;
  return parts;
}

bool mergePath(char* target, std::size_t room, const char* drive, const char* directory,
               const char* fileName, const char* extension) {
  if (room == 0) return false;
  std::size_t used = 0;
  target[0] = '\0';
  bool fits = true;
  if (*drive) {
    // Only the first character of the drive is used, so "C" and "C:" both give "C:".
    const char letter[3] = {drive[0], ':', '\0'};
    fits &= append(target, room, used, letter);
  }
  if (*directory) {
    fits &= append(target, room, used, directory);
    if (!isSeparator(directory[std::strlen(directory) - 1])) fits &= append(target, room, used, "\\");
  }
  fits &= append(target, room, used, fileName);
  if (*extension) {
    if (*extension != '.') fits &= append(target, room, used, ".");
    fits &= append(target, room, used, extension);
  }
  return fits;
}

bool mergePath(char* target, std::size_t room, const SplitPath& parts) {
  return mergePath(target, room, parts.drive, parts.directory, parts.fileName, parts.extension);
}

PathParts::PathParts(const char* path) {
  // Two limits are checked: the stored copy here and the separate fields below. Either one being
  // exceeded marks the path as cut.
  cut_ = !copyText(path_, kPathRoom, path);
  SplitPath parts = splitPath(path);
  std::memcpy(drive_, parts.drive, kDriveRoom);
  std::memcpy(directory_, parts.directory, kDirectoryRoom);
  std::memcpy(fileName_, parts.fileName, kFileNameRoom);
  std::memcpy(extension_, parts.extension, kExtensionRoom);
  cut_ = cut_ || parts.cut;
}

void PathParts::fileNameAndExtension(char* target, std::size_t room) const {
  if (room == 0) return;
  std::size_t used = 0;
  target[0] = '\0';
  append(target, room, used, fileName_);
  append(target, room, used, extension_);
}

void PathParts::driveAndDirectory(char* target, std::size_t room) const {
  if (room == 0) return;
  std::size_t used = 0;
  target[0] = '\0';
  append(target, room, used, drive_);
  append(target, room, used, directory_);
}

const char* PathParts::fullPath() const {
  // One buffer serves all PathParts objects, so the next call on any of them overwrites the text
  // returned before; copy it if it must last.
  static char shared[kPathRoom];
  std::size_t used = 0;
  shared[0] = '\0';
  for (const char* part : {drive_, directory_, fileName_, extension_})
    append(shared, kPathRoom, used, part);
  return shared;
}

void PathParts::setFileName(const char* fileName) {
  if (!copyText(fileName_, kFileNameRoom, fileName)) cut_ = true;
}

// The extension must bring its own dot, since fullPath joins the fields without adding one. A cut
// mark set earlier is not cleared by a text that fits.
void PathParts::setExtension(const char* extension) {
  if (!copyText(extension_, kExtensionRoom, extension)) cut_ = true;
}

}  // namespace support
