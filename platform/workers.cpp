// Worker processes over one stream socket each: requests go down as a length and
// the bytes, answers come up as two lengths (data, output) and the bytes. A
// worker captures its standard output in an unnamed temporary file, read back and
// emptied after every request.
#include "platform/workers.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "platform/host/host.h"
#include "platform/stop_signals.h"

namespace platform {
namespace {

// Exit code of a worker that could not set itself up.
constexpr int kNoCapture = 121;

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

bool receiveAll(int fd, char* bytes, std::size_t size) {
  while (size > 0) {
    const int64_t got = currentHost().receive(fd, bytes, size);
    if (got < 0 && errno == EINTR) continue;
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

bool receiveSized(int fd, std::string& text) {
  uint32_t size = 0;
  if (!receiveAll(fd, reinterpret_cast<char*>(&size), sizeof size)) return false;
  text.resize(size);
  return receiveAll(fd, text.data(), size);
}

// What the worker wrote to its standard output since the last call; the capture
// file is emptied for the next request.
std::string takeOutput() {
  std::fflush(stdout);
  Host& host = currentHost();
  const int out = host.standardOutput();
  HostFileInfo info;
  std::string text;
  if (host.infoOf(out, info) == 0 && info.size > 0) {
    text.resize(static_cast<std::size_t>(info.size));
    std::size_t done = 0;
    while (done < text.size()) {
      const int64_t got =
          host.readAt(out, text.data() + done, text.size() - done, static_cast<int64_t>(done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
    text.resize(done);
  }
  if (host.resize(out, 0) == 0) std::fseek(stdout, 0, SEEK_SET);
  return text;
}

int serveForever(int channel, const WorkerProcesses::Serve& serve) {
  if (currentHost().captureStandardOutput() != 0) return kNoCapture;
  std::string request;
  while (receiveSized(channel, request)) {
    const std::string data = serve(request);
    const std::string output = takeOutput();
    if (!sendSized(channel, data) || !sendSized(channel, output)) break;
  }
  std::fflush(stdout);
  return 0;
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
      if (!receiveSized(w.channel, answer.data) || !receiveSized(w.channel, answer.output))
        return ended(index);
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
