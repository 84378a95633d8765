// The steps of one list entry that come before its copy, shared by the batch run
// one drawing after the other and the batch run on worker processes: naming the
// entry, the reasons not to copy it, and the drawing's date.
#pragma once

#include <cstdint>

#include "driver/batch.h"
#include "support/name_list.h"

namespace driver {

// Puts the entry's names into context.names; true when the entry has a file
// name. Without one there are no side names: the previous drawing's names must
// not be written, deleted or renamed for it.
bool nameEntry(BatchContext& context, const char* entry);

// Why a named entry is not handed to the copy step. `rewritten` holds the
// drawings already rewritten in this run: the same drawing named again (in
// another spelling) is not copied a second time, which would replace the backup
// of the original with the first new copy.
enum class EntrySkip { none, notDosName, namesTooLong, sideNamesClash, alreadyRewritten };
EntrySkip entrySkip(const BatchContext& context, bool named, const support::NameList& rewritten);

// Says why the drawing is skipped and counts it (a drawing already rewritten
// counts as rewritten).
void reportSkip(EntrySkip skip, const DrawingNames& names, BatchTotals& totals);

// The "Processing" line of an entry, shown before anything else about it (when
// the run shows them): on a terminal it returns the cursor first and ends
// without a line end, so the next drawing's line takes its place; elsewhere it
// ends with a line end.
void showProcessing(const BatchContext& context, const DrawingNames& names);

// The drawing's DOS date and time, when the file can be opened.
bool takeFileStamp(const char* path, uint32_t& stamp);

}  // namespace driver
