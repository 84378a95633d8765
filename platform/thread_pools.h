// The layer's thread pools (file syncs, write-behind outputs) brought to an end
// in this process: their work handed over is done and their threads have ended;
// the next use starts them again. A process ends them before it forks its
// workers, so that no thread is starting, ending or holding a lock at the fork:
// a child copies the memory of such a thread's lock but not the thread, and
// would wait for it forever.
#pragma once

namespace platform {

void finishSyncThreads();         // platform/background_sync.cpp
void finishWriteBehindThreads();  // platform/write_behind.cpp

inline void finishThreadPools() {
  finishSyncThreads();
  finishWriteBehindThreads();
}

}  // namespace platform
