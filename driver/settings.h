// Settings: what the user keeps from run to run in the settings file
// TALVIREN.INI, loaded once at the start of a run and only read afterwards.
#pragma once

#include <cstddef>

#include "support/ini_file.h"

namespace driver {

constexpr std::size_t kBackupExtensionRoom = 5;  // at most 4 characters
constexpr std::size_t kDefaultMenuNameRoom = 80;  // at most 79 characters
constexpr std::size_t kChangeLogRoom = 80;  // at most 79 characters

struct Settings {
  bool createBackup = true;                              // CreateBackupDWG in [DWGFiles]
  char backupExtension[kBackupExtensionRoom] = ".bk1";  // BackupExtension in [DWGFiles]
  bool retainDate = false;                               // RetainOriginalDate in [DWGFiles]
  bool examineMenu = true;                               // ExamineMenu in [Menu]
  char defaultMenuName[kDefaultMenuNameRoom] = "acad";  // DefaultMenuName in [Menu]
  bool examineFonts = true;                              // ExamineFonts in [Fonts]
  bool examineXrefs = true;                              // ExamineXrefs in [Xrefs]
  // The change log file (a DOS name); empty: no log.
  char changeLog[kChangeLogRoom] = {};                   // ChangeLog in [DWGFiles]
};

// Reads the eight keys. A missing file, section, key or value leaves the default.
// A BackupExtension value longer than 4 characters is refused (the default stays):
// a cut extension could name some other file, which the backup step deletes. A
// DefaultMenuName value longer than 79 characters is cut to 79 (the menu rule
// uses at most the first 60 anyway). A ChangeLog value longer than 79
// characters is refused: a cut name would log into some other file.
void loadSettings(support::IniFile& settingsFile, Settings& settings);

}  // namespace driver
