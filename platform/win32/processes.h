// Worker processes on Windows, which makes no copies of a running process: a
// worker is this program started again, with the same command line and one end
// of a two-way pipe handed over through an environment variable. It runs as the
// first process did up to its own start of a worker, and there it serves its pipe
// instead; until then it changes no file (the host refuses every change). It is
// killed when the process that started it ends (a job object). Compiled in
// Windows builds only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::win32 {

// True in a worker that has not yet come to serve: the host changes no file then.
bool workerBeforeServing();
// In a worker: the descriptor of its end of the pipe, from now on serving; -1 in
// a process that is no worker (or whose pipe is gone).
int takeWorkerChannel();

// Starts this program again as a worker: its process (`id`) and this process's
// end of its pipe (a descriptor). False with errno set when it cannot.
bool startWorkerProcess(int64_t& id, int& channel);

// The pipe's calls: a count, 0 at the end (the other side closed), or -1.
int64_t sendOn(int channel, const void* data, std::size_t size);
int64_t receiveOn(int channel, void* into, std::size_t size);
// Waits until one of the pipes can be read or has ended; ready[i] says which.
int waitForPipes(const std::vector<int>& channels, std::vector<bool>& ready);
// Waits for a worker's end: its exit code.
int waitForProcess(int64_t id, int& status);

// A value of the run for its workers: in a worker, the one its starter handed
// it (through the environment the worker inherits), else `made`; in the
// starter, `made`, handed to every worker it starts from now on.
std::string sharedWithWorkers(const std::string& name, const std::string& made);

}  // namespace platform::win32
