// The batch loop: one entry after the other, each copied and put in place.
#include "driver/batch.h"

#include <cstdio>
#include <cstring>

#include "driver/arguments.h"
#include "driver/drawing_list.h"
#include "driver/drawing_names.h"
#include "driver/program_exit.h"
#include "driver/replacement_queue.h"
#include "platform/dos.h"
#include "support/name_list.h"
#include "support/text_compare.h"

namespace driver {
namespace {

// The drawing's DOS date and time, when the file can be opened.
bool takeFileStamp(const char* path, uint32_t& stamp) {
  int handle = platform::openRead(path);
  if (handle < 0) return false;
  bool ok = platform::getFileStamp(handle, stamp);
  platform::closeHandle(handle);
  return ok;
}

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

// One entry of the list. `rewritten` holds the drawings already rewritten in
// this run: the same drawing named again (in another spelling) is not copied a
// second time, which would replace the backup of the original with the first new
// copy. A copied drawing joins the queue, which puts it in place and counts it.
void processEntry(BatchContext& context, const char* entry, support::NameList& rewritten,
                  ReplacementQueue& queue) {
  DrawingNames& names = context.names;
  support::copyText(names.drawingPath, sizeof names.drawingPath, entry);
  bool named = nameDrawing(names.drawingPath, sizeof names.drawingPath, names,
                           context.settings.backupExtension) == 0;
  if (!named) {
    // Without a file name there are no side names of this entry: the previous
    // drawing's names must not be written, deleted or renamed for it.
    names.backupPath[0] = '\0';
    names.tempPath[0] = '\0';
  }
  std::printf("\rProcessing %-60s", names.drawingPath);
  std::fflush(stdout);
  // A drawing that shares a name with one still waiting is taken as if each
  // drawing were finished before the next one starts.
  if (queue.meets(names)) queue.finishAll();
  bool haveStamp = takeFileStamp(names.drawingPath, names.fileStamp);
  if (named && !names.namesWhole) {
    std::printf("\nSkipped %s: the name is too long for its backup and temporary names.\n",
                names.drawingPath);
    ++context.totals.skipped;
    return;
  }
  if (named && sideNamesClash(context)) {
    std::printf("\nSkipped %s: its backup or temporary name is the drawing's own name.\n",
                names.drawingPath);
    ++context.totals.skipped;
    return;
  }
  if (named && rewritten.contains(names.drawingPath)) {
    std::printf("\nSkipped %s: already rewritten in this run.\n", names.drawingPath);
    ++context.totals.rewritten;
    return;
  }
  if (context.copyDrawing(names.drawingPath, names.tempPath) != 1 || !named) return;
  queue.add(names, haveStamp);
}

// Every entry of the list in turn; whatever ends the run, the drawings copied so
// far are put in place first.
void processList(BatchContext& context, const support::NameList& list) {
  support::NameList rewritten;
  ReplacementQueue queue(context, rewritten);
  try {
    for (int16_t i = 0; i < list.count(); ++i) processEntry(context, list.get(i), rewritten, queue);
  } catch (...) {
    queue.finishRun();
    throw;
  }
  queue.finishRun();
}

}  // namespace

int runBatch(BatchContext& context, const std::vector<std::string>& arguments) {
  DrawingNames& names = context.names;
  support::copyText(names.drawingPath, sizeof names.drawingPath, arguments.at(0).c_str());
  nameDrawing(names.drawingPath, sizeof names.drawingPath, names,
              context.settings.backupExtension);
  for (const std::string& argument : arguments) {
    std::string text = argument;
    parseArgument(text.data(), context.options);
  }
  support::NameList list;
  buildDrawingList(context.options, names.drawingPath, list);
  context.totals = BatchTotals{list.count(), 0, 0};
  processList(context, list);
  if (list.count() > 0) {
    std::printf("\nTotal number of drawings processed: %d\n", list.count());
  } else {
    std::fputs("\nNo matching files found!\n", stdout);
  }
  std::fflush(stdout);
  bool complete = list.count() > 0 && context.totals.rewritten == list.count();
  return complete ? kExitDone : kExitIncomplete;
}

}  // namespace driver
