// The batch on worker processes: drawings are independent, so a run that asks no
// questions copies several of them side by side, each worker copying a drawing
// and putting it in place while this process names the entries, keeps drawings
// that share a name from running side by side, and shows every entry's messages
// in list order.
#pragma once

#include "driver/batch.h"
#include "support/name_list.h"

namespace driver {

// True when the list goes to worker processes: the run may have more than one,
// the list has more than one entry, and no rule of the run can ask a question
// (the console serves one drawing at a time).
bool runsOnWorkers(const BatchContext& context, const support::NameList& list);

// Processes the list as the batch does one drawing after the other, with the
// same messages in the same order and the same totals: an entry whose names meet
// those of an entry still in hand (the same drawing in another spelling, a shared
// temporary or backup name, the same file) waits until every entry before it is
// done. A stop of the run (a failed write) lets the drawings already in hand on
// other workers finish, shows them, and then ends the run (ProgramExit). A stop
// signal takes no further entry; the workers finish or abandon the entries in
// hand, which are shown, and context.totals says how far the run got. False,
// with nothing done, when not one worker could be started.
bool processListOnWorkers(BatchContext& context, const support::NameList& list);

}  // namespace driver
