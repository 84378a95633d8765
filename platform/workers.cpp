// Worker processes over one stream socket each: requests go down as a length and
// the bytes, answers come up as two lengths (data, output) and the bytes; the
// output's first byte says whether it is whole. A worker captures its standard
// output in an unnamed temporary file, read back and emptied after every request.
// An empty request is the last one: the worker answers it and ends by itself, so
// the end of a run never depends on a closed channel reaching the worker.
#include "platform/workers.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "platform/host/host.h"
#include "platform/stop_signals.h"
#include "platform/thread_pools.h"

namespace platform {
namespace {

// First byte of an answer's output.
constexpr char kOutputWhole = 'w';
constexpr char kOutputCut = 'c';

bool sendAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const int64_t sent = currentHost().send(fd, bytes, size);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

// `closed` (when given) tells a channel that the other end closed from one that
// failed.
bool receiveAll(int fd, char* bytes, std::size_t size, bool* closed = nullptr) {
  while (size > 0) {
    const int64_t got = currentHost().receive(fd, bytes, size);
    if (got < 0 && errno == EINTR) continue;
    if (closed != nullptr) *closed = got == 0;
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

bool sendSized(int fd, const std::string& text) {
  const uint32_t size = static_cast<uint32_t>(text.size());
  return sendAll(fd, reinterpret_cast<const char*>(&size), sizeof size) &&
         sendAll(fd, text.data(), text.size());
}

bool receiveSized(int fd, std::string& text, bool* closed = nullptr) {
  uint32_t size = 0;
  if (!receiveAll(fd, reinterpret_cast<char*>(&size), sizeof size, closed)) return false;
  text.resize(size);
  return receiveAll(fd, text.data(), size, closed);
}

// Where the output of the request in hand starts in the capture file: 0 when the
// file was emptied after the last request; where it could not be, the end of the
// last request's output, so that no request's answer carries another's messages.
int64_t gOutputStart = 0;

// Reads `size` bytes at `offset` of a descriptor; false when not all could be.
bool readWhole(Host& host, int fd, char* into, std::size_t size, int64_t offset) {
  std::size_t done = 0;
  while (done < size) {
    const int64_t got = host.readAt(fd, into + done, size - done, offset + static_cast<int64_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

// What the worker wrote to its standard output since the last take; the capture
// is emptied after it where it can be.
WorkerOutput takeWorkerOutput() {
  WorkerOutput output;
  output.whole = std::fflush(stdout) == 0;
  Host& host = currentHost();
  const int out = host.standardOutput();
  // The C library knows where its last write ended; the file's size is asked
  // only when it does not.
  int64_t end = std::ftell(stdout);
  HostFileInfo info;
  if (end < 0) end = host.infoOf(out, info) == 0 ? info.size : -1;
  if (end < 0) {
    output.whole = false;
  } else if (end > gOutputStart) {
    output.text.resize(static_cast<std::size_t>(end - gOutputStart));
    if (!readWhole(host, out, output.text.data(), output.text.size(), gOutputStart)) {
      output.whole = false;
      output.text.clear();
    }
  }
  if (host.resize(out, 0) == 0 && std::fseek(stdout, 0, SEEK_SET) == 0)
    gOutputStart = 0;
  else if (end >= 0)
    gOutputStart = end;
  return output;
}

namespace {

// What the worker wrote to its standard output while serving the request in
// hand (since its last take), after a byte that says whether it is whole
// (kOutputWhole) or some of it could not be read back (kOutputCut).
std::string takeOutput() {
  WorkerOutput output = takeWorkerOutput();
  return (output.whole ? kOutputWhole : kOutputCut) + output.text;
}

int serveForever(int channel, const WorkerProcesses::Serve& serve) {
  if (currentHost().captureStandardOutput() != 0) return WorkerProcesses::kNoCapture;
  std::string request;
  while (true) {
    // A channel closed between requests ends the worker as a last request would.
    bool closed = false;
    if (!receiveSized(channel, request, &closed)) return closed ? 0 : WorkerProcesses::kChannelFailed;
    const std::string data = serve(request);
    const std::string output = takeOutput();
    if (!sendSized(channel, data) || !sendSized(channel, output))
      return WorkerProcesses::kChannelFailed;
    if (request.empty()) return 0;
  }
}

// Waits for a worker's end: its status (exit code, or 128 + signal).
int waitFor(int64_t id) {
  int status = 128;
  while (currentHost().waitForWorker(id, status) < 0 && errno == EINTR) {
  }
  return status;
}

}  // namespace

int processorCount() {
  const int count = currentHost().processorCount();
  return count > 0 ? count : 1;
}

bool WorkerProcesses::start(int count, const Serve& serve) {
  std::fflush(stdout);
  std::fflush(stderr);
  finishThreadPools();
  for (int i = 0; i < count; ++i) {
    // The channels of the workers started before belong to the caller.
    std::vector<int> others;
    for (const Worker& w : workers_) others.push_back(w.channel);
    HostWorker started;
    if (currentHost().startWorker([&serve](int channel) { return serveForever(channel, serve); },
                                  others, started) != 0)
      break;
    workers_.push_back(Worker{started.id, started.channel, false});
  }
  return !workers_.empty();
}

bool WorkerProcesses::send(int worker, const std::string& request) {
  Worker& w = workers_.at(static_cast<std::size_t>(worker));
  if (w.channel < 0) return false;
  w.busy = true;
  // A request that did not reach the worker is never answered: next() reports the
  // worker as ended instead of waiting for it.
  w.broken = !sendSized(w.channel, request);
  return !w.broken;
}

WorkerProcesses::Answer WorkerProcesses::next() {
  std::vector<int> channels;
  std::vector<int> indexes;
  for (std::size_t i = 0; i < workers_.size(); ++i) {
    if (!workers_[i].busy) continue;
    channels.push_back(workers_[i].channel);
    indexes.push_back(static_cast<int>(i));
  }
  if (channels.empty()) return Answer{};
  for (int index : indexes)
    if (workers_[static_cast<std::size_t>(index)].broken) return ended(index);
  std::vector<bool> ready;
  while (true) {
    // A stop signal wakes the wait, is passed on, and the answers are awaited as before.
    if (!stopPassedOn_ && stopSignal() != 0) passStopOn();
    const int count = currentHost().waitForChannels(channels, ready);
    if (count < 0 && errno == EINTR) continue;
    if (count == 0) continue;
    for (std::size_t p = 0; p < channels.size(); ++p) {
      if (count > 0 && !ready[p]) continue;
      const int index = indexes[p];
      Worker& w = workers_[static_cast<std::size_t>(index)];
      Answer answer;
      answer.worker = index;
      bool closed = false;
      if (!receiveSized(w.channel, answer.data, &closed) ||
          !receiveSized(w.channel, answer.output, &closed) || answer.output.empty()) {
        Answer lost = ended(index);
        lost.channelFailed = lost.channelFailed || (!closed && lost.status == 0);
        return lost;
      }
      answer.outputWhole = answer.output[0] == kOutputWhole;
      answer.output.erase(0, 1);
      answer.answered = true;
      w.busy = false;
      return answer;
    }
  }
}

void WorkerProcesses::passStopOn() {
  stopPassedOn_ = true;
  for (const Worker& w : workers_)
    if (w.pid > 0) currentHost().passStopRequest(w.pid, stopSignal());
}

WorkerProcesses::Answer WorkerProcesses::ended(int index) {
  Worker& w = workers_[static_cast<std::size_t>(index)];
  currentHost().close(w.channel);
  w.channel = -1;
  w.busy = false;
  Answer answer;
  answer.worker = index;
  answer.status = waitFor(w.pid);
  // A worker that ended by itself (an exit code of its own, a signal) is no
  // channel failure, even when a request then could not reach it.
  answer.channelFailed = answer.status == kChannelFailed || (answer.status == 0 && w.broken);
  w.pid = -1;
  return answer;
}

void WorkerProcesses::stop() {
  for (Worker& w : workers_)
    if (w.channel >= 0) {
      currentHost().close(w.channel);
      w.channel = -1;
    }
  for (Worker& w : workers_) {
    if (w.pid <= 0) continue;
    waitFor(w.pid);
    w.pid = -1;
  }
  workers_.clear();
}

}  // namespace platform
