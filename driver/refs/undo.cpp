// Taking runs of a change log back.
#include "driver/refs/undo.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "driver/batch.h"
#include "driver/change_log.h"
#include "driver/drawing_names.h"
#include "driver/file_checksum.h"
#include "driver/refs/exit_status.h"
#include "platform/dos.h"
#include "support/code_page.h"
#include "support/csv_text.h"
#include "support/text_compare.h"

namespace refs {
namespace {

// One row of the log. When a run is taken back, checksum must match the drawing as it is now and
// oldChecksum the backup.
struct LogRow {
  std::string run, action, drawing, backup, oldChecksum, checksum, undoes;
  driver::NameChange change;
};

// The rows that share a run id, in log order; the action of the first one decides isUndo.
struct Run {
  std::string id;
  bool isUndo = false;
  std::vector<LogRow> rows;
};

// Groups the rows into runs in the order their ids first appear, so walking the vector backwards
// gives newest first. `missing` is set only when the file cannot be opened, which lets the caller
// choose between its two exit statuses.
bool readLog(const std::string& file, std::vector<Run>& runs, std::string& error, bool& missing) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "cannot read the change log " + file;
    missing = true;
    return false;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  const std::vector<support::CsvRecord> records = support::readCsv(text);
  const std::vector<std::string> columns(std::begin(driver::kChangeLogColumns), std::end(driver::kChangeLogColumns));
  if (records.empty() || records[0].fields != columns) {
    error = file + ": no change log (its first line must be " + support::csvRecord(columns).substr(0, 60) + "...)";
    return false;
  }
  std::map<std::string, std::size_t> byId;
  for (std::size_t i = 1; i < records.size(); ++i) {
    const support::CsvRecord& r = records[i];
    // The field count is checked before any field is read. A short row leaves kind empty, and that
    // in turn keeps fields 7 and 8 from being touched.
    const std::optional<driver::NameKind> kind =
        r.fields.size() == columns.size() ? driver::nameKindOf(r.fields[5]) : std::nullopt;
    const std::optional<std::string> before = kind ? support::utf8ToCodePage(r.fields[7]) : std::nullopt;
    const std::optional<std::string> after = kind ? support::utf8ToCodePage(r.fields[8]) : std::nullopt;
    if (!r.error.empty() || !kind || !before || !after) {
      std::fprintf(stderr, "%s:%d: not a row of a change log; left out\n", file.c_str(), r.line);
      continue;
    }
    const auto& f = r.fields;
    LogRow row{f[1], f[2], f[3], f[4], f[9], f[10], f[11],
               {*kind, static_cast<int32_t>(std::atol(f[6].c_str())), *before, *after}};
    // The map holds positions, not pointers, because runs may move as it grows. Rows of runs A, A,
    // B get positions 0, 0, 1. This must come before the row is moved from.
    auto [at, added] = byId.emplace(row.run, runs.size());
    if (added) runs.push_back({row.run, row.action == "undo", {}});
    runs[at->second].rows.push_back(std::move(row));
  }
  return true;
}

// The runs a plain --undo takes back, newest first: in effect and no undo.
std::vector<const Run*> runsInEffect(const std::vector<Run>& runs) {
  std::set<std::string> takenBack;
  std::vector<const Run*> chosen;
  // Newest first, an undo is met before the run it names. With A, B, U1 undoing B and U2 undoing
  // U1, U2 marks U1, U1 is skipped without marking B, and both B and A are chosen.
  for (auto r = runs.rbegin(); r != runs.rend(); ++r) {
    if (takenBack.count(r->id)) continue;
    if (r->isUndo) {
      for (const LogRow& row : r->rows) takenBack.insert(row.undoes);
      continue;
    }
    chosen.push_back(&*r);
  }
  return chosen;
}

// Walks like runsInEffect but answers for any id, undos included: with A, U1 undoing A and U2
// undoing U1, the answer is true for U1 and false for A.
bool takenBackAlready(const std::vector<Run>& runs, const std::string& id) {
  std::set<std::string> takenBack;
  for (auto r = runs.rbegin(); r != runs.rend(); ++r) {
    if (takenBack.count(r->id)) continue;
    if (r->isUndo)
      for (const LogRow& row : r->rows) takenBack.insert(row.undoes);
  }
  return takenBack.count(id) > 0;
}

// The extension with its dot, or "" without one. A dot in a folder does not count: C:\A.B\PLAN
// gives "", C:\A.B\PLAN.BAK gives ".BAK".
std::string extensionOf(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  const std::size_t part = name.find_last_of("\\/:");
  return dot == std::string::npos || (part != std::string::npos && dot < part) ? "" : name.substr(dot);
}

// Copies the backup byte for byte to the temporary name with the backup's date,
// and makes it durable. The copy is made as this run's own file (see
// platform::createOwnedFile): never written through an entry planted under the
// temporary name, and given the drawing's permissions, owner and group before
// its first byte, so the drawing put back is no more open than it was.
bool copyBackup(const driver::DrawingNames& names, const std::string& backup) {
  if (platform::createOwnedFile(names.tempPath, names.drawingPath) != platform::OwnedFile::created)
    return false;
  const int source = platform::openRead(backup.c_str());
  if (source < 0) {
    platform::deleteFile(names.tempPath);
    return false;
  }
  uint32_t stamp = 0;
  bool ok = platform::getFileStamp(source, stamp);
  std::FILE* out = platform::openStream(names.tempPath, "w+b");
  std::vector<char> buffer(1 << 16);
  int32_t n = 0;
  while (ok && out && (n = platform::readHandle(source, buffer.data(), static_cast<uint32_t>(buffer.size()))) > 0)
    ok = std::fwrite(buffer.data(), 1, static_cast<std::size_t>(n), out) == static_cast<std::size_t>(n);
  platform::closeHandle(source);
  // Only n == 0 means the end of the backup was reached; a read error leaves n negative.
  ok = ok && out && n == 0;
  // Closing writes out the last buffered bytes, so a full disk may show only here.
  if (out && std::fclose(out) != 0) ok = false;
  if (ok) {
    // The date is set after the stream is closed, since a late write would change it again.
    const int copy = platform::openRead(names.tempPath);
    ok = copy >= 0 && platform::setFileStamp(copy, stamp);
    if (copy >= 0) platform::closeHandle(copy);
  }
  ok = ok && platform::syncFile(names.tempPath) == 0;
  if (!ok) platform::deleteFile(names.tempPath);
  return ok;
}

// Puts drawings back one at a time. A drawing that fails or is left alone does not stop the
// others; it is remembered for status(), which is asked last.
class Undo {
 public:
  explicit Undo(driver::ChangeLog& log) : log_(log) {}

  void takeBack(const Run& run) {
    std::map<std::string, std::vector<const LogRow*>> byDrawing;
    // The map sorts by name, so the order of the log is kept here. A drawing with several changed
    // names is listed once, as its file goes back once.
    std::vector<std::string> order;
    for (const LogRow& row : run.rows) {
      if (byDrawing[row.drawing].empty()) order.push_back(row.drawing);
      byDrawing[row.drawing].push_back(&row);
    }
    for (const std::string& drawing : order) putBack(run, byDrawing[drawing]);
  }

  // A failure outranks a drawing left alone: one of each gives kExitUnreadable.
  int status() const { return failed_ ? kExitUnreadable : leftAlone_ ? kExitMissing : kExitOk; }
  void leftAlone(const std::string& drawing, const std::string& why) {
    std::fprintf(stderr, "%s: left alone: %s\n", drawing.c_str(), why.c_str());
    ++leftAlone_;
  }

 private:
  // Makes every check before it writes anything. The first row speaks for the whole drawing in
  // backup and checksums; all rows are used for the names logged.
  void putBack(const Run& run, const std::vector<const LogRow*>& rows) {
    const LogRow& first = *rows.front();
    const std::string& drawing = first.drawing;
    if (first.backup.empty()) return leftAlone(drawing, "run " + run.id + " kept no backup of it");
    const std::string now = driver::fileChecksum(drawing.c_str());
    if (now.empty()) return fail(drawing, "it cannot be read");
    if (now != first.checksum)
      return leftAlone(drawing, "it is no longer what run " + run.id + " wrote (it changed since)");
    // A backup name holds one file. If two runs rewrote a drawing under the same backup name, the
    // older run's original is gone and this check leaves that run's drawing alone.
    if (driver::fileChecksum(first.backup.c_str()) != first.oldChecksum)
      return leftAlone(drawing, "its backup " + first.backup + " is no longer the drawing run " + run.id +
                                    " replaced");
    driver::DrawingNames names;
    support::copyText(names.drawingPath, sizeof names.drawingPath, drawing.c_str());
    const std::string extension = extensionOf(first.backup);
    // replaceDrawing will put the present drawing under names.backupPath, so that name must be the
    // logged backup; otherwise another file would be overwritten.
    if (driver::nameDrawing(names.drawingPath, sizeof names.drawingPath, names, extension.c_str()) != 0 ||
        !names.namesWhole || !support::equalIgnoringCase(names.backupPath, first.backup.c_str()))
      return leftAlone(drawing, "its backup " + first.backup + " is not named after it");
    // The backup is copied out first because replaceDrawing gives its name to the present drawing.
    if (!copyBackup(names, first.backup)) return fail(drawing, std::string("its backup could not be copied to ") + names.tempPath);
    std::vector<driver::NameChange> changes;
    // Before and after change places: a logged change from A to B is logged by the undo as B to A.
    for (const LogRow* row : rows) changes.push_back({row->change.kind, row->change.record, row->change.after, row->change.before});
    log_.noteCopy(names, changes, run.id);
    if (!driver::replaceDrawing(names, true)) return fail(drawing, "it could not be put back");
    // The drawing is already in place, so a failed sync is only reported and does not change the
    // exit status.
    if (platform::syncFolderOf(names.drawingPath) != 0)
      std::printf("\nUnable to sync the folder of %s: its changed names may not be on the disk yet.\n",
                  names.drawingPath);
    // The drawing is back at this point, but without its log rows the undo counts as failed.
    if (!log_.notePlaced(names, true)) failed_ = true;
  }

  void fail(const std::string& drawing, const std::string& why) {
    std::fprintf(stderr, "%s: not put back: %s\n", drawing.c_str(), why.c_str());
    failed_ = true;
  }

  driver::ChangeLog& log_;
  int leftAlone_ = 0;
  bool failed_ = false;
};

}  // namespace

int undoChanges(const UndoRequest& request) {
  std::vector<Run> runs;
  std::string error;
  bool missing = false;
  if (!readLog(request.logFile, runs, error, missing)) {
    std::fprintf(stderr, "talviren-refs: %s\n", error.c_str());
    return missing ? kExitNoInput : kExitDataError;
  }
  std::vector<const Run*> chosen;
  if (request.run.empty()) {
    chosen = runsInEffect(runs);
  } else {
    for (const Run& r : runs)
      if (r.id == request.run) chosen.push_back(&r);
    if (chosen.empty()) {
      std::fprintf(stderr, "talviren-refs: the log has no run %s\n", request.run.c_str());
      return kExitUsage;
    }
  }
  // With no newLog the undo's rows go to the log just read, where the next undo finds them and
  // skips the runs they name.
  const std::string logHost = request.newLog.empty() ? request.logFile : request.newLog;
  driver::ChangeLog log(platform::dosNameOfHostPath(logHost), "undo", true);
  Undo undo(log);
  // A named run that is already taken back ends with kExitMissing, while a plain undo that finds
  // nothing to do ends with kExitOk.
  if (!request.run.empty() && takenBackAlready(runs, request.run)) {
    undo.leftAlone(request.run, "that run is taken back already");
    return undo.status();
  }
  if (chosen.empty()) std::printf("Nothing to take back: every run of %s is taken back already.\n", request.logFile.c_str());
  for (const Run* run : chosen) undo.takeBack(*run);
  std::fflush(stdout);
  return undo.status();
}

}  // namespace refs
