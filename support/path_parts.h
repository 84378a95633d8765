// DOS path rules: splitting a path into drive, directory, file name and
// extension, merging the parts back, and PathParts, which keeps a path with its
// parts. Parts that do not fit their room are cut, never overrun; `cut` tells a
// caller that wants to refuse such a path instead.
#pragma once

#include <cstddef>

namespace support {

constexpr std::size_t kDriveRoom = 3;       // "C:"
constexpr std::size_t kDirectoryRoom = 66;  // with its final backslash
constexpr std::size_t kFileNameRoom = 9;    // 8 characters
constexpr std::size_t kExtensionRoom = 5;   // the dot and 3 characters
constexpr std::size_t kPathRoom = 80;       // 79 characters
// The split looks at this many characters after the leading spaces.
constexpr std::size_t kSplitWindow = 80;

struct SplitPath {
  char drive[kDriveRoom] = {};
  char directory[kDirectoryRoom] = {};
  char fileName[kFileNameRoom] = {};
  char extension[kExtensionRoom] = {};
  bool cut = false;  // characters were dropped: the parts no longer name the whole path
};

SplitPath splitPath(const char* path);

// Merges the parts into `target` (room bytes with the terminator): the drive
// letter and ":", the directory with a final backslash, the file name, and the
// extension with its dot. Returns false when the result had to be cut.
bool mergePath(char* target, std::size_t room, const char* drive, const char* directory,
               const char* fileName, const char* extension);
bool mergePath(char* target, std::size_t room, const SplitPath& parts);

class PathParts {
 public:
  PathParts() = default;
  explicit PathParts(const char* path);

  const char* drive() const { return drive_; }
  const char* directory() const { return directory_; }
  const char* fileName() const { return fileName_; }
  const char* extension() const { return extension_; }
  const char* path() const { return path_; }
  // True when the path or one of its parts did not fit its room.
  bool cut() const { return cut_; }

  // File name followed by extension, into a buffer of the caller.
  void fileNameAndExtension(char* target, std::size_t room) const;
  // Drive followed by directory, into a buffer of the caller.
  void driveAndDirectory(char* target, std::size_t room) const;
  // Drive + directory + file name + extension as they are, in a buffer shared by
  // every PathParts (each call overwrites the previous result).
  const char* fullPath() const;

  void setFileName(const char* fileName);
  void setExtension(const char* extension);

 private:
  char drive_[kDriveRoom] = {};
  char directory_[kDirectoryRoom] = {};
  char fileName_[kFileNameRoom] = {};
  char extension_[kExtensionRoom] = {};
  char path_[kPathRoom] = {};
  bool cut_ = false;
};

}  // namespace support
