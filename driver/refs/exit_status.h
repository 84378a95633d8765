// Exit statuses of talviren-refs (the usage text lists them).
#pragma once

namespace refs {

constexpr int kExitOk = 0;          // every name found / every change made
constexpr int kExitMissing = 1;     // a name is missing / a row was bad or stale
constexpr int kExitUnreadable = 2;  // a drawing could not be read or put in place
constexpr int kExitUsage = 64;      // the command line is wrong
constexpr int kExitDataError = 65;  // a plan or a log that is none
constexpr int kExitNoInput = 66;    // a plan, log or list file cannot be read
constexpr int kExitSoftware = 70;   // the drawing library cannot start
constexpr int kExitCannotCreate = 73;  // the plan file cannot be written
constexpr int kExitWriteError = 74;    // a write failed (device full?)

}  // namespace refs
