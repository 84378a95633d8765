// Rows of the change log, kept per drawing until it is in place.
#include "driver/change_log.h"

#include <cstdio>
#include <ctime>
#include <random>

#include "driver/file_checksum.h"
#include "platform/dos.h"
#include "support/code_page.h"
#include "support/csv_text.h"
#include "support/text_compare.h"

namespace driver {
namespace {

// nameKindWord indexes this table with the value of a NameKind and nameKindOf casts an index back,
// so the order of the words must follow the enum.
constexpr const char* kKindWords[] = {"menu", "font", "bigfont", "xref"};

std::string localTime(const char* format) {
  const std::time_t now = std::time(nullptr);
  const std::tm* parts = std::localtime(&now);
  char text[40];
  // strftime returns 0 when the text does not fit the 40 bytes; that case, like a null from
  // localtime, gives an empty string.
  return parts && std::strftime(text, sizeof text, format, parts) ? text : "";
}

// Makes the key of waiting_, so noteCopy and notePlaced meet on the same drawing whatever the case
// of its name.
std::string upper(const char* text) {
  std::string key = text;
  support::upperCaseInPlace(key.data());
  return key;
}

// The absolute DOS name of an existing file, or the name as it is.
std::string absoluteName(const char* dosName) {
  const std::string host = platform::resolveExisting(dosName);
  return host.empty() ? std::string(dosName) : platform::dosNameOfHostPath(host);
}

// The file-name part of a DOS name (after its last "\", "/" or ":").
std::string fileNamePart(const std::string& name) {
  const std::size_t at = name.find_last_of("\\/:");
  return at == std::string::npos ? name : name.substr(at + 1);
}

std::string folderPart(const std::string& name) {
  const std::size_t at = name.find_last_of("\\/:");
  // The separator stays on the folder so that a file name can be appended directly:
  // "C:\DWG\PLAN.DWG" gives "C:\DWG\", and a bare "PLAN.DWG" gives "".
  return at == std::string::npos ? std::string() : name.substr(0, at + 1);
}

}  // namespace

const char* const kChangeLogColumns[12] = {"time", "run",    "action", "drawing",
                                           "backup", "kind", "record", "old",
                                           "new",  "old_checksum", "checksum", "undoes"};

const char* nameKindWord(NameKind kind) { return kKindWords[static_cast<int>(kind)]; }

std::optional<NameKind> nameKindOf(std::string_view word) {
  // The bound is the number of words in kKindWords and has to grow with it.
  for (int k = 0; k < 4; ++k)
    if (word == kKindWords[k]) return static_cast<NameKind>(k);
  return std::nullopt;
}

ChangeLog::ChangeLog(std::string dosName, std::string action, bool echo)
    : file_(std::move(dosName)), action_(std::move(action)), echo_(echo) {
  // Runs started in the same second tell themselves apart by a random number.
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "-%08x", static_cast<unsigned>(std::random_device{}()));
  // Its worker processes log under the same name.
  run_ = platform::sharedWithWorkers("RUN", localTime("%Y%m%dT%H%M%S") + suffix);
}

void ChangeLog::noteCopy(const DrawingNames& names, const std::vector<NameChange>& changes,
                         const std::string& undoes) {
  const std::string key = upper(names.drawingPath);
  // Rows left from an earlier copy of this drawing go first, even when the new copy changed
  // nothing; emplace below would also keep an old entry instead of replacing it.
  waiting_.erase(key);
  if (changes.empty()) return;
  Waiting w;
  w.drawing = absoluteName(names.drawingPath);
  w.backupName = fileNamePart(names.backupPath);
  // Both checksums are taken before the replacement, while the drawing's name still holds the old
  // content and the temporary name the new.
  w.oldChecksum = fileChecksum(names.drawingPath);
  w.checksum = fileChecksum(names.tempPath);
  w.undoes = undoes;
  w.changes = changes;
  waiting_.emplace(key, std::move(w));
}

bool ChangeLog::notePlaced(const DrawingNames& names, bool backup) {
  const auto found = waiting_.find(upper(names.drawingPath));
  // A drawing without waiting rows had no changes noted, which counts as success.
  if (found == waiting_.end()) return true;
  // The entry is moved out before erase invalidates the iterator. It is gone even if the append
  // fails, so a second call finds nothing and returns true.
  const Waiting w = std::move(found->second);
  waiting_.erase(found);
  // Taken once, so the rows of one drawing carry the same time.
  const std::string time = localTime("%Y-%m-%dT%H:%M:%S%z");
  const std::string backupName = backup ? folderPart(w.drawing) + w.backupName : "";
  std::string rows;
  for (const NameChange& c : w.changes)
    rows += support::csvRecord({time, run_, action_, w.drawing, backupName, nameKindWord(c.kind),
                                std::to_string(c.record), support::codePageToUtf8(c.before),
                                support::codePageToUtf8(c.after), w.oldChecksum, w.checksum,
                                w.undoes});
  const std::string header = support::csvRecord(
      std::vector<std::string>(std::begin(kChangeLogColumns), std::end(kChangeLogColumns)));
  // The echo precedes the append, so the changes are shown even when the log cannot be written.
  if (echo_)
    for (const NameChange& c : w.changes)
      std::printf("%s %s: %s %d: %s -> %s\n", action_ == "undo" ? "put back" : "changed", w.drawing.c_str(),
                  nameKindWord(c.kind), static_cast<int>(c.record), support::codePageToUtf8(c.before).c_str(),
                  support::codePageToUtf8(c.after).c_str());
  if (platform::appendWhole(file_.c_str(), header, rows) == 0) return true;
  std::printf("\nUnable to write the change log %s: the changes of %s are not in it.\n",
              file_.c_str(), w.drawing.c_str());
  return false;
}

}  // namespace driver
