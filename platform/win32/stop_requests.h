// Stop requests on Windows: the console's control events, as the stop signals of
// POSIX. Ctrl-C is SIGINT, Ctrl-Break SIGBREAK and the closing of the console
// window SIGHUP's number (1); the first one is noted and the program winds the run
// down as on POSIX, a second one ends the process at once (except in a worker).
//
// Workers share the console, so an event at the console reaches each of them
// directly, as the terminal's signal reaches every worker on POSIX. A request
// that reaches the starting process alone is passed on through a stop word that
// the workers inherit (a small shared mapping): each worker reads it between the
// records of its drawing, beside its own requests. Compiled in Windows builds only.
#pragma once

#include <windows.h>

namespace platform::win32 {

// The signal number of a console event, 0 for one that is no stop request (the
// log-off and shut-down events, which only services see).
int signalOfConsoleEvent(DWORD event);
// The name of such a signal number as the messages show it ("Ctrl-C").
const char* consoleStopName(int signal);

// Starts taking the console's events (SetConsoleCtrlHandler). Ctrl-C stays
// ignored when the process was started with it ignored: the system then sends it
// to no handler.
void catchConsoleEvents();
// What the handler does with an event (the system's call of it, and tests): TRUE
// when it is taken as a stop request. A second request ends the process with
// 128 + its signal, unless `endOnSecond` was turned off (a worker). The console's
// close is held here until the process ends (the system ends it when the
// handler returns).
BOOL takeConsoleEvent(DWORD event);

// The first stop request of this process, or the one its starter passed on;
// 0 while there is none.
int stopRequest();
// True once when a request came since the last call (a wait that is woken).
bool takeStopWake();
// An event object that is set at the first request (for waits on handles).
HANDLE stopEvent();

// In the starting process: the stop word its workers inherit (an inheritable
// handle, null when none could be made), and the passing of a request into it.
HANDLE stopWordForWorkers();
bool passStopToWorkers(int signal);
// The name of the environment variable that hands the stop word to a worker.
constexpr const wchar_t* kStopWordVariable = L"TALVIREN_WORKER_STOP";

// Tests: forgets every request (and a stop word passed on) and lets the
// next request end the process again.
void forgetStopRequests();
// A worker notes repeated requests and never ends on one.
void keepRunningOnRepeats();

}  // namespace platform::win32
