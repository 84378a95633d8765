// Worker processes over one stream socket each: requests go down as a length and
// the bytes, answers come up as two lengths (data, output) and the bytes. A
// worker captures its standard output in an unnamed temporary file, read back and
// emptied after every request.
#include "platform/workers.h"

#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace platform {
namespace {

// Exit codes of a worker that could not set itself up.
constexpr int kNoParent = 120;
constexpr int kNoCapture = 121;

bool sendAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    ssize_t sent = ::send(fd, bytes, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

bool receiveAll(int fd, char* bytes, std::size_t size) {
  while (size > 0) {
    ssize_t got = ::recv(fd, bytes, size, 0);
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
  struct stat info {};
  std::string text;
  if (fstat(STDOUT_FILENO, &info) == 0 && info.st_size > 0) {
    text.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < text.size()) {
      ssize_t got = ::pread(STDOUT_FILENO, text.data() + done, text.size() - done,
                            static_cast<off_t>(done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
    text.resize(done);
  }
  if (ftruncate(STDOUT_FILENO, 0) == 0) std::fseek(stdout, 0, SEEK_SET);
  return text;
}

[[noreturn]] void serveForever(int channel, pid_t parent,
                               const WorkerProcesses::Serve& serve) {
#ifdef __linux__
  prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
  if (getppid() != parent) _exit(kNoParent);
  std::FILE* capture = std::tmpfile();
  if (capture == nullptr || dup2(fileno(capture), STDOUT_FILENO) < 0) _exit(kNoCapture);
  std::string request;
  while (receiveSized(channel, request)) {
    const std::string data = serve(request);
    const std::string output = takeOutput();
    if (!sendSized(channel, data) || !sendSized(channel, output)) break;
  }
  std::fflush(stdout);
  _exit(0);
}

int statusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return 128;
}

}  // namespace

int processorCount() {
#ifdef __linux__
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
#endif
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

bool WorkerProcesses::start(int count, const Serve& serve) {
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t parent = getpid();
  for (int i = 0; i < count; ++i) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) break;
    const pid_t pid = fork();
    if (pid < 0) {
      close(ends[0]);
      close(ends[1]);
      break;
    }
    if (pid == 0) {
      // The channels of the workers started before belong to the caller.
      for (const Worker& w : workers_) close(w.channel);
      close(ends[0]);
      serveForever(ends[1], parent, serve);
    }
    close(ends[1]);
    workers_.push_back(Worker{pid, ends[0], false});
  }
  return !workers_.empty();
}

bool WorkerProcesses::send(int worker, const std::string& request) {
  Worker& w = workers_.at(static_cast<std::size_t>(worker));
  if (w.channel < 0) return false;
  w.busy = true;
  return sendSized(w.channel, request);
}

WorkerProcesses::Answer WorkerProcesses::next() {
  std::vector<pollfd> polled;
  std::vector<int> indexes;
  for (std::size_t i = 0; i < workers_.size(); ++i) {
    if (!workers_[i].busy) continue;
    polled.push_back(pollfd{workers_[i].channel, POLLIN, 0});
    indexes.push_back(static_cast<int>(i));
  }
  if (polled.empty()) return Answer{};
  while (true) {
    int ready = poll(polled.data(), polled.size(), -1);
    if (ready < 0 && errno == EINTR) continue;
    for (std::size_t p = 0; p < polled.size(); ++p) {
      if (ready > 0 && polled[p].revents == 0) continue;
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

WorkerProcesses::Answer WorkerProcesses::ended(int index) {
  Worker& w = workers_[static_cast<std::size_t>(index)];
  close(w.channel);
  w.channel = -1;
  w.busy = false;
  Answer answer;
  answer.worker = index;
  int waitStatus = 0;
  while (waitpid(w.pid, &waitStatus, 0) < 0 && errno == EINTR) {
  }
  w.pid = -1;
  answer.status = statusOf(waitStatus);
  return answer;
}

void WorkerProcesses::stop() {
  for (Worker& w : workers_)
    if (w.channel >= 0) {
      close(w.channel);
      w.channel = -1;
    }
  for (Worker& w : workers_) {
    if (w.pid <= 0) continue;
    int waitStatus = 0;
    while (waitpid(w.pid, &waitStatus, 0) < 0 && errno == EINTR) {
    }
    w.pid = -1;
  }
  workers_.clear();
}

}  // namespace platform
