// The batch loop: one entry after the other, each copied and put in place.
#include "driver/batch.h"

#include <cstdio>
#include <cstring>

#include "driver/arguments.h"
#include "driver/batch_entry.h"
#include "driver/console_prompt.h"
#include "driver/drawing_list.h"
#include "driver/interrupted_replacement.h"
#include "driver/parallel_batch.h"
#include "driver/drawing_names.h"
#include "driver/program_exit.h"
#include "driver/replacement_queue.h"
#include "platform/dos.h"
#include "platform/stop_signals.h"
#include "support/name_list.h"
#include "support/text_compare.h"

namespace driver {
namespace {

// The folders a run holds, given up at its end however it ends.
struct FoldersOfTheRun {
  FoldersOfTheRun() = default;
  FoldersOfTheRun(const FoldersOfTheRun&) = delete;
  FoldersOfTheRun& operator=(const FoldersOfTheRun&) = delete;
  ~FoldersOfTheRun() { platform::releaseFolders(); }
};

// One entry of the list. A copied drawing joins the queue, which puts it in place
// and counts it.
void processEntry(BatchContext& context, const char* entry, const RunNames& done,
                  ReplacementQueue& queue) {
  DrawingNames& names = context.names;
  const bool named = nameEntry(context, entry);
  showProcessing(context, names);
  ++context.totals.reached;
  // A drawing that shares a name with one still waiting is taken as if each
  // drawing were finished before the next one starts.
  if (queue.meets(names)) queue.finishAll();
  bool haveStamp = takeFileStamp(names.drawingPath, names.fileStamp);
  if (EntrySkip skip = entrySkip(context, named, done); skip != EntrySkip::none) {
    reportSkip(skip, names, context.totals);
    return;
  }
  platform::FileVersion copied;
  if (copyEntry(context, copied) != 1 || !named) return;
  queue.add(names, haveStamp, copied);
}

// The first argument names the drawings when no list file does. A name or
// wildcard that does not fit a DOS name's parts as it stands would be cut into
// one that names other files, so the run stops instead.
void checkFirstName(const DrawingNames& names, const std::string& asGiven) {
  switch (names.refusal) {
    case NameRefusal::none:
      return;
    case NameRefusal::notDosName:
      if (asGiven.find_first_of("*?") != std::string::npos)
        std::printf("\nThe wildcard %s is longer than a DOS name (%s).\n", asGiven.c_str(),
                    kDosNameLimit);
      else
        std::printf("\nNo file is named %s, and it is longer than a DOS name (%s).\n",
                    asGiven.c_str(), kDosNameLimit);
      break;
    case NameRefusal::tooLong:
      std::printf("\nThe name %s is too long (%s).\n", asGiven.c_str(), kPathLimit);
      break;
  }
  endProgram(kExitError);
}

// The end of a run that a signal stopped: what was done, and the first entry not
// reached (the entries after it were not reached either).
int reportStop(BatchContext& context, const support::NameList& list) {
  const BatchTotals totals = context.totals;
  std::printf("\nRun stopped by %s: %d of %d drawings rewritten", platform::stopSignalName(totals.stopSignal),
              totals.rewritten, totals.listed);
  const int left = totals.listed - totals.reached;
  if (left > 0) {
    nameEntry(context, list.get(static_cast<int16_t>(totals.reached)));
    if (left == 1)
      std::printf("; %s was not processed", context.names.drawingPath);
    else
      std::printf("; %s and the %d after it were not processed", context.names.drawingPath, left - 1);
  }
  std::printf(".\n\nTotal number of drawings processed: %d\n", totals.reached);
  std::fflush(stdout);
  return kExitStopSignalBase + totals.stopSignal;
}

}  // namespace

// Every entry of the list in turn, until a stop signal; whatever ends the run,
// the drawings copied so far are put in place first. Before a question is asked,
// the drawings copied before are put in place, so the answers given to a drawing
// never wait in a temporary file while the user reads the next question.
void processDrawingList(BatchContext& context, const support::NameList& list) {
  if (runsOnWorkers(context, list) && processListOnWorkers(context, list)) return;
  RunNames done;
  ReplacementQueue queue(context, done);
  BeforeEachQuestion putInPlace([&queue] { queue.finishAll(); });
  try {
    for (int16_t i = 0; i < list.count() && platform::stopSignal() == 0; ++i)
      processEntry(context, list.get(i), done, queue);
  } catch (...) {
    queue.finishRun();
    throw;
  }
  context.totals.stopSignal = platform::stopSignal();
  queue.finishRun();
}

int runBatch(BatchContext& context, const std::vector<std::string>& arguments) {
  DrawingNames& names = context.names;
  const std::string& first = arguments.at(0);
  if (support::copyText(names.drawingPath, sizeof names.drawingPath, first.c_str()))
    nameDrawing(names.drawingPath, sizeof names.drawingPath, names,
                context.settings.backupExtension);
  else
    refuseName(names, NameRefusal::tooLong);
  for (const std::string& argument : arguments) {
    std::string text = argument;
    parseArgument(text.data(), context.options);
  }
  const bool fromList = context.options.listFileName[0] != '\0';
  if (!fromList) checkFirstName(names, first);
  // The run's folders are held before any name in them is touched (see
  // holdFolderOf): a run over a wildcard or a name holds its folder alone, runs
  // over parts of a list share theirs. They are given up when the run ends.
  FoldersOfTheRun folders;
  const bool folderFree =
      fromList || platform::holdFolderOf(names.drawingPath, false) != platform::FolderHold::held;
  // Drawings an interrupted replacement left without their name are put back first,
  // so that the wildcard finds them.
  const int unrestored =
      !fromList && folderFree
          ? restoreInterruptedReplacements(names.drawingPath, context.settings.backupExtension)
          : 0;
  support::NameList list;
  buildDrawingList(context.options, names.drawingPath, list);
  if (fromList)
    for (int16_t i = 0; i < list.count(); ++i) platform::holdFolderOf(list.get(i), true);
  context.totals = BatchTotals{list.count(), 0, 0, 0};
  processDrawingList(context, list);
  if (context.totals.stopSignal != 0) return reportStop(context, list);
  if (list.count() > 0) {
    std::printf("\nTotal number of drawings processed: %d\n", list.count());
  } else {
    std::fputs("\nNo matching files found!\n", stdout);
  }
  std::fflush(stdout);
  bool complete = list.count() > 0 && context.totals.rewritten == list.count() &&
                  context.totals.unsynced == 0 && unrestored == 0;
  return complete ? kExitDone : kExitIncomplete;
}

}  // namespace driver
