// The change log: one row per name that a run changed in a drawing, appended to
// a CSV file once the new drawing is in place. Columns:
//
//   time,run,action,drawing,backup,kind,record,old,new,old_checksum,checksum,undoes
//
// time: local time of the row (ISO 8601 with the offset); run: the run's own
// name (its start time and a random number), shared by every row of the run and
// its workers; action: talviren, apply or undo; drawing and backup: absolute DOS
// names ("" for backup when backups are off); kind: menu, font, bigfont or xref;
// record: the STYLE or BLOCK entry (0 for the menu); old and new: the name before
// and after, each byte one character of code page 437 in UTF-8
// (support/code_page.h); old_checksum and checksum: the file checksum of the
// drawing before the run (now its backup) and of the new drawing
// (driver/file_checksum.h); undoes: for an undo, the run it took back.
// The rows of one drawing are one append, so rows of runs and workers writing at
// once never mix.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/batch_options.h"
#include "driver/copy_pass.h"

namespace driver {

extern const char* const kChangeLogColumns[12];

const char* nameKindWord(NameKind kind);
std::optional<NameKind> nameKindOf(std::string_view word);

class ChangeLog {
 public:
  // `dosName`: the log file; `action`: the word of the run's rows; `echo`: each
  // change is also shown on standard output once its drawing is in place.
  ChangeLog(std::string dosName, std::string action, bool echo = false);
  const std::string& run() const { return run_; }
  const std::string& file() const { return file_; }

  // The new copy of the drawing is complete under names.tempPath with these
  // changes; its rows wait until the drawing is put in place. No change, no rows.
  void noteCopy(const DrawingNames& names, const std::vector<NameChange>& changes,
                const std::string& undoes = "");
  // The drawing of `names` is in place: its waiting rows are appended. False,
  // after one line on standard output, when they could not be written.
  bool notePlaced(const DrawingNames& names, bool backup);

 private:
  struct Waiting {
    std::string drawing;  // absolute DOS names
    std::string backupName;
    std::string oldChecksum;
    std::string checksum;
    std::string undoes;
    std::vector<NameChange> changes;
  };
  std::string file_;
  std::string action_;
  bool echo_;
  std::string run_;
  std::map<std::string, Waiting> waiting_;  // by the drawing's name, upper case
};

}  // namespace driver
