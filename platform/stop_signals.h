// The signals that ask a run to stop: SIGINT (Ctrl-C), SIGTERM and SIGHUP. The
// host notes the first one (platform/host/host.h, "Stop requests"); the program
// checks the note between its steps and winds the run down in order. In a process
// that catches them:
// - a second stop signal ends the process at once by the signal's own default
//   action (a user who presses Ctrl-C again wants out; what the program writes
//   keeps every drawing whole at every instant, so this loses none);
// - console input is read without a stdio buffer, so that a wait for an answer
//   can be woken (`readConsoleLine` answers false at a stop signal);
// - the first stop signal is passed on to the worker processes
//   (`WorkerProcesses::next`), which catch them as well but never end at a
//   repeated one.
#pragma once

namespace platform {

// Catches the stop signals in this process (the program's entry point does,
// before anything else; tests that run the batch in-process do not).
void catchStopSignals();
// True once catchStopSignals has run in this process (or in the one it was forked from).
bool stopSignalsCaught();

// The first stop signal that reached this process, 0 while none has.
int stopSignal();

// The name of a stop signal ("SIGINT"), or "signal" for another number.
const char* stopSignalName(int signal);

}  // namespace platform
