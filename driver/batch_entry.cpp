// Naming an entry of the list and the checks made before it is copied.
#include "driver/batch_entry.h"

#include <cstdio>
#include <string>

#include "driver/drawing_names.h"
#include "platform/dos.h"
#include "support/text_compare.h"

namespace driver {
namespace {

// A drawing whose backup or temporary name is its own name (or the two side
// names are one name) would lose the drawing or its new copy in the
// replacement; such a drawing is not processed.
bool sideNamesClash(const BatchContext& context) {
  const DrawingNames& n = context.names;
  using support::equalIgnoringCase;
  if (equalIgnoringCase(n.drawingPath, n.tempPath)) return true;
  if (!context.settings.createBackup) return false;
  return equalIgnoringCase(n.drawingPath, n.backupPath) ||
         equalIgnoringCase(n.backupPath, n.tempPath);
}

// Why a drawing is skipped, as the rest of its line.
std::string skipReason(EntrySkip skip, const DrawingNames& names) {
  switch (skip) {
    case EntrySkip::notDosName:
      return std::string("no file has this name, and it is longer than a DOS name (") +
             kDosNameLimit + ")";
    case EntrySkip::namesTooLong:
      return std::string("the name is too long for its backup and temporary names (") +
             kPathLimit + ")";
    case EntrySkip::sideNamesClash:
      return "its backup or temporary name is the drawing's own name";
    case EntrySkip::alreadyRewritten:
      return "already rewritten in this run";
    case EntrySkip::backupTaken:
      return std::string("its backup name ") + names.backupPath +
             " holds the backup of a drawing rewritten earlier in this run";
    case EntrySkip::symbolicLink:
      return "the name is a symbolic link (name the drawing it points to instead)";
    case EntrySkip::readOnly:
      return "the drawing is read-only";
    case EntrySkip::folderHeld:
      return "another run is at work on the drawings of its folder (run again once it has ended)";
    case EntrySkip::none:
      break;
  }
  return {};
}

}  // namespace

bool nameEntry(BatchContext& context, const char* entry) {
  DrawingNames& names = context.names;
  // A name longer than its field is refused whole: a part of it may name
  // another file.
  if (!support::copyText(names.drawingPath, sizeof names.drawingPath, entry)) {
    refuseName(names, NameRefusal::tooLong);
    return true;
  }
  bool named = nameDrawing(names.drawingPath, sizeof names.drawingPath, names,
                           context.settings.backupExtension) == 0;
  if (!named) {
    names.backupPath[0] = '\0';
    names.tempPath[0] = '\0';
  }
  return named;
}

EntrySkip entrySkip(const BatchContext& context, bool named, const RunNames& done) {
  if (!named) return EntrySkip::none;
  const DrawingNames& names = context.names;
  if (platform::folderHeldElsewhere(names.drawingPath)) return EntrySkip::folderHeld;
  if (names.refusal == NameRefusal::notDosName) return EntrySkip::notDosName;
  if (!names.namesWhole) return EntrySkip::namesTooLong;
  if (sideNamesClash(context)) return EntrySkip::sideNamesClash;
  if (done.rewritten.contains(names.drawingPath)) return EntrySkip::alreadyRewritten;
  if (context.settings.createBackup && done.backups.contains(names.backupPath))
    return EntrySkip::backupTaken;
  switch (platform::entryKind(names.drawingPath)) {
    case platform::EntryKind::link:
      return EntrySkip::symbolicLink;
    case platform::EntryKind::readOnly:
      return EntrySkip::readOnly;
    default:
      return EntrySkip::none;
  }
}

void reportSkip(EntrySkip skip, const DrawingNames& names, BatchTotals& totals) {
  if (skip == EntrySkip::none) return;
  std::printf("\nSkipped %s: %s.\n", names.drawingPath, skipReason(skip, names).c_str());
  if (skip == EntrySkip::alreadyRewritten)
    ++totals.rewritten;
  else
    ++totals.skipped;
}

void showProcessing(const BatchContext& context, const DrawingNames& names) {
  if (!context.showProgress) return;
  // On a terminal the next drawing's line overwrites this one; a file or pipe
  // (a log) gets one line per drawing.
  if (platform::outputIsTerminal())
    std::printf("\rProcessing %-60s", names.drawingPath);
  else
    std::printf("Processing %s\n", names.drawingPath);
  std::fflush(stdout);
}

int16_t copyEntry(BatchContext& context, platform::FileVersion& copied) {
  const DrawingNames& names = context.names;
  const bool before = platform::fileVersion(names.drawingPath, copied);
  const int16_t result = context.copyDrawing(names.drawingPath, names.tempPath);
  if (result != 1) return result;
  platform::FileVersion after;
  if (before && platform::fileVersion(names.drawingPath, after) && after == copied) return result;
  const bool deleted = platform::deleteFile(names.tempPath) == 0;
  std::printf("\n%s left as it is: it changed while it was copied (or could not be looked at), "
              "so the copy %s%s.\n",
              names.drawingPath, names.tempPath, deleted ? " is deleted" : " is not used");
  return 0;
}

bool takeFileStamp(const char* path, uint32_t& stamp) {
  int handle = platform::openRead(path);
  if (handle < 0) return false;
  bool ok = platform::getFileStamp(handle, stamp);
  platform::closeHandle(handle);
  return ok;
}

}  // namespace driver
