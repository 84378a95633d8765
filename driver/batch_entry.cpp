// Naming an entry of the list and the checks made before it is copied.
#include "driver/batch_entry.h"

#include <cstdio>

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

EntrySkip entrySkip(const BatchContext& context, bool named, const support::NameList& rewritten) {
  if (!named) return EntrySkip::none;
  if (context.names.refusal == NameRefusal::notDosName) return EntrySkip::notDosName;
  if (!context.names.namesWhole) return EntrySkip::namesTooLong;
  if (sideNamesClash(context)) return EntrySkip::sideNamesClash;
  if (rewritten.contains(context.names.drawingPath)) return EntrySkip::alreadyRewritten;
  return EntrySkip::none;
}

void reportSkip(EntrySkip skip, const DrawingNames& names, BatchTotals& totals) {
  switch (skip) {
    case EntrySkip::none:
      return;
    case EntrySkip::notDosName:
      std::printf("\nSkipped %s: no file has this name, and it is longer than a DOS name (%s).\n",
                  names.drawingPath, kDosNameLimit);
      ++totals.skipped;
      return;
    case EntrySkip::namesTooLong:
      std::printf("\nSkipped %s: the name is too long for its backup and temporary names (%s).\n",
                  names.drawingPath, kPathLimit);
      ++totals.skipped;
      return;
    case EntrySkip::sideNamesClash:
      std::printf("\nSkipped %s: its backup or temporary name is the drawing's own name.\n",
                  names.drawingPath);
      ++totals.skipped;
      return;
    case EntrySkip::alreadyRewritten:
      std::printf("\nSkipped %s: already rewritten in this run.\n", names.drawingPath);
      ++totals.rewritten;
      return;
  }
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

bool takeFileStamp(const char* path, uint32_t& stamp) {
  int handle = platform::openRead(path);
  if (handle < 0) return false;
  bool ok = platform::getFileStamp(handle, stamp);
  platform::closeHandle(handle);
  return ok;
}

}  // namespace driver
