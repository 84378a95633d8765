// IniFile: the settings file reader. It finds a settings file of a given name in
// the current directory or else beside the program, keeps it open as a text file
// for the whole run, and answers each question about a key of a section by
// reading the file again from its start. A missing or unreadable file is not an
// error: every question is then answered with nothing.
#pragma once

#include <cstdio>
#include <optional>

#include "support/path_parts.h"
#include "support/string2.h"

namespace support {

class IniFile {
 public:
  // Looks for `fileName` in the current directory, then in the directory of
  // `programPath`; when the file is found beside the program its name is printed
  // as "  %s\n".
  IniFile(const char* fileName, const char* programPath);
  ~IniFile();
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  bool isOpen() const { return settingsFile_ != nullptr; }
  // True when the file was found but could not be opened, or a read of it failed:
  // its values are then unknown, not absent.
  bool unreadable() const { return unreadable_; }
  const PathParts& settingsPath() const { return settingsPath_; }

  void Rewind();
  // False without a file; otherwise true, positioned after the section line (or
  // at the end of the file when there is no such section). `section` carries its
  // brackets.
  bool FindSection(const char* section);
  // The next entry line of the current section, or nothing at the next section
  // line or the end of the file.
  std::optional<String> NextEntry();
  std::optional<String> GetValue(const char* section, const char* key);
  // True when the key's value begins with `word`, case ignored.
  bool ValueMatches(const char* section, const char* key, const char* word);
  // Lists the file on standard output (a diagnostic); false without a file.
  bool DumpIni();

 private:
  PathParts settingsPath_;
  PathParts namePath_;
  std::FILE* settingsFile_ = nullptr;
  bool unreadable_ = false;
  // A line of the file, or false at its end; a failed read marks the file unreadable.
  bool readLine(char* line, int room);
};

}  // namespace support
