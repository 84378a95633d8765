// --undo LOG: the drawings of a change log put back from their backups, newest
// run first. A run is taken back when it is in effect: not an undo itself and
// not taken back already by an undo that is in effect (--run ID takes back that
// one run, an undo included, so an undo can be undone). A drawing goes back only
// while it is still what the run wrote and its backup still what the run
// replaced (their checksums match the log); otherwise it is left alone with the
// reason. The backup's content and file date come back through the safe
// replacement, the drawing as it was becomes the backup again, and each name
// put back is logged (action undo, undoes: the run).
#pragma once

#include <string>

namespace refs {

struct UndoRequest {
  std::string logFile;  // host path
  std::string run;      // "" for every run in effect
  std::string newLog;   // host path of the log for the undo's own rows; "" for logFile
};

// Exit status: 0 every drawing put back, 1 some drawing left alone (changed
// since, no backup, nothing to take back for --run), 2 some drawing could not be
// read or put back, 65/66 for a log that is none or cannot be read, 64 for an
// unknown --run.
int undoChanges(const UndoRequest& request);

}  // namespace refs
