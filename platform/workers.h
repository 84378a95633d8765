// Worker processes: copies of this process (made with fork) that serve requests
// side by side. Each worker takes one request at a time from its channel, runs
// the serving function on it, and answers with the function's result and the
// text the worker wrote to its standard output while serving, so the caller can
// show every request's messages in an order of its own choosing. A worker shares
// nothing with the caller or with the other workers after the fork: each keeps
// its own open files, name listings and library state.
//
// A worker ends after answering an empty request (the last one), or when its
// channel is closed (WorkerProcesses::stop), and is killed
// when the calling process dies, so no worker goes on working for a run that is
// over. Workers are started before the caller starts threads of its own: a fork
// copies only the calling thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// The processors this machine has online (at least 1).
int processorCount();

// In a worker, while it serves a request: the text written to its standard output
// since the request began or since the last call, which the request's answer then
// no longer carries (so a request that serves several things can tell whose
// messages are whose). `whole` is false when some of it could not be read back.
struct WorkerOutput {
  std::string text;
  bool whole = true;
};
WorkerOutput takeWorkerOutput();

class WorkerProcesses {
 public:
  // Runs in the worker for each request; its result is the answer's data.
  using Serve = std::function<std::string(const std::string& request)>;

  struct Answer {
    int worker = -1;
    // False when the worker ended without answering (it exited or was killed);
    // `status` then says how: its exit code, or 128 + the signal that ended it.
    bool answered = false;
    int status = 0;
    // The worker's channel failed (a send or a receive on either side), rather
    // than the worker ending.
    bool channelFailed = false;
    std::string data;
    std::string output;
    // False when some of the output could not be read back from the capture.
    bool outputWhole = true;
  };

  // Exit codes of a worker that could not capture its output (it served no
  // request), and of one whose channel failed.
  static constexpr int kNoCapture = 121;
  static constexpr int kChannelFailed = 122;

  WorkerProcesses() = default;
  WorkerProcesses(const WorkerProcesses&) = delete;
  WorkerProcesses& operator=(const WorkerProcesses&) = delete;
  ~WorkerProcesses() { stop(); }

  // Starts `count` workers (standard output is flushed first, so nothing written
  // before is written twice). False when not one could be started; workers that
  // did start are kept.
  bool start(int count, const Serve& serve);
  int count() const { return static_cast<int>(workers_.size()); }
  // Hands a request to a worker that is not serving one. False when the worker
  // has ended or the request could not be sent; next() then reports it as ended.
  bool send(int worker, const std::string& request);
  // Waits for the answer of one of the workers serving a request (or for the end
  // of one of them). Only to be called while some worker serves a request. The
  // first stop signal of this process (platform/stop_signals.h), once seen here,
  // is sent on to every worker, so that a signal sent to this process alone stops
  // the drawings in hand just as a Ctrl-C at the terminal does.
  Answer next();
  // Closes every channel and waits for every worker to end.
  void stop();

 private:
  struct Worker {
    int64_t pid = -1;
    int channel = -1;
    bool busy = false;
    bool broken = false;  // its last request could not be sent
  };
  Answer ended(int index);
  void passStopOn();

  std::vector<Worker> workers_;
  bool stopPassedOn_ = false;
};

}  // namespace platform
