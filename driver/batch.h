// The drawing batch: from the command-line arguments to the list of drawings,
// one copy per drawing, the replacement of each copied drawing, and the totals.
#pragma once

#include <string>
#include <vector>

#include "driver/batch_options.h"
#include "driver/copy_step.h"
#include "driver/settings.h"
#include "support/name_list.h"

namespace driver {

class ChangeLog;

struct BatchTotals {
  int listed = 0;     // entries of the list (each one counts, copied or not)
  int rewritten = 0;  // drawings whose new copy took their place
  int skipped = 0;    // drawings not handed to the copy step because of their names
  // Entries whose "Processing" line was shown; fewer than `listed` only when a
  // stop signal ended the run early.
  int reached = 0;
  int stopSignal = 0;  // the signal that stopped the run, 0 when none did
  // Drawings put in place whose folder could not be synced at the end: not
  // done, as their new names may not be on the disk.
  int unsynced = 0;
};

// The names a run has settled so far: the drawings it rewrote (the same drawing
// named again is not copied again) and the backups it made, which no later
// drawing of the run may replace (two drawings that share a backup name, such as
// PLAN.DWG and PLAN.OLD, would otherwise leave the first one's original nowhere).
struct RunNames {
  support::NameList rewritten;
  support::NameList backups;
};

struct BatchContext {
  Settings settings;
  BatchOptions options;
  DrawingNames names;
  CopyStep copyDrawing;
  BatchTotals totals;
  // How many worker processes a run that asks no questions may copy its drawings
  // on side by side; 1 keeps every drawing in this process.
  int workers = 1;
  // The copy step asks nothing on the console whatever the options say (a plan
  // of changes), so the list may go to worker processes.
  bool copyAsksNothing = false;
  // Each entry's "Processing" line is shown.
  bool showProgress = true;
  // Where the rows of the names changed go once a drawing is in place; none
  // when null. The copy step notes each copy's changes in it.
  ChangeLog* changeLog = nullptr;
};

// Steps 5 to 7 of a run for the arguments after the program name (at least
// one): names the wildcard, parses every argument, builds the list, processes
// each entry and prints the total. Returns the exit status of the normal end:
// kExitDone when every listed drawing was rewritten, kExitIncomplete otherwise
// (nothing matched, or some drawing was not copied, skipped or not put in
// place). Stops of the run throw ProgramExit. A stop signal (SIGINT, SIGTERM,
// SIGHUP) makes the run take no further entry; the copy in hand is abandoned
// and its partial file removed, every complete copy is put in place, and the
// run reports what was and was not done and returns kExitStopSignalBase + the
// signal.
int runBatch(BatchContext& context, const std::vector<std::string>& arguments);

// Step 5 for a list already built: each entry named, copied and put in place as
// runBatch does (on worker processes where the run may), counted in
// context.totals, which the caller sets first.
void processDrawingList(BatchContext& context, const support::NameList& list);

// Puts the new drawing under tempPath, already synced to the disk, in the
// drawing's place, keeping the old one under backupPath when createBackup is on
// (driver/replace_drawing.cpp): the drawing's name holds a complete drawing at
// every instant. True when the new drawing now has the drawing's name; otherwise
// one line has said what failed and where each file is.
bool replaceDrawing(const DrawingNames& names, bool createBackup);

}  // namespace driver
