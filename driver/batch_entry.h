// The steps of one list entry that come before its copy, shared by the batch run
// one drawing after the other and the batch run on worker processes: naming the
// entry, the reasons not to copy it, and the drawing's date.
#pragma once

#include <cstdint>

#include "driver/batch.h"
#include "platform/dos.h"

namespace driver {

// Puts the entry's names into context.names; true when the entry has a file
// name. Without one there are no side names: the previous drawing's names must
// not be written, deleted or renamed for it.
bool nameEntry(BatchContext& context, const char* entry);

// Why a named entry is not handed to the copy step. `done` holds what this run
// has settled: the same drawing named again (in another spelling) is not copied
// a second time, which would replace the backup of the original with the first
// new copy, and a drawing whose backup name holds the backup of another drawing
// of the run is not copied, which would delete that backup. A drawing whose name
// is a symbolic link is left alone (its replacement would put a plain file in
// the link's place and leave the file it points to as it was), and so is a
// read-only drawing, as DOS leaves a read-only file.
enum class EntrySkip {
  none,
  notDosName,
  namesTooLong,
  sideNamesClash,
  alreadyRewritten,
  backupTaken,
  symbolicLink,
  readOnly,
  folderHeld
};
EntrySkip entrySkip(const BatchContext& context, bool named, const RunNames& done);

// Says why the drawing is skipped and counts it (a drawing already rewritten
// counts as rewritten).
void reportSkip(EntrySkip skip, const DrawingNames& names, BatchTotals& totals);

// The "Processing" line of an entry, shown before anything else about it (when
// the run shows them): on a terminal it returns the cursor first and ends
// without a line end, so the next drawing's line takes its place; elsewhere it
// ends with a line end.
void showProcessing(const BatchContext& context, const DrawingNames& names);

// Copies the drawing in hand to its temporary name through the copy step and
// returns the step's result, unless another program changed the drawing during
// the copy (its size, times or file differ before and after, or cannot be
// looked at): the torn copy is then deleted, one line names the drawing, and 0
// is returned. `copied` is the version of the drawing that was copied.
int16_t copyEntry(BatchContext& context, platform::FileVersion& copied);

// The drawing's DOS date and time, when the file can be opened.
bool takeFileStamp(const char* path, uint32_t& stamp);

}  // namespace driver
