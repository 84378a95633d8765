// Worker processes: every request is answered by the worker it went to, with the
// serving function's data and exactly the output written while serving it; a
// worker that dies is reported with how it ended while the others go on; and no
// worker outlives the process that started it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos.h"
#include "platform/workers.h"
#include "platform_fixture.h"

namespace {

using platform::WorkerProcesses;

class WorkerProcessesTest : public TempDirTest {};

// Requests are "text" (answered with its reverse, "said <text>" written out),
// "exit N", "kill", "pid" or "sleep" (for 30 s).
std::string serveTestRequest(const std::string& request) {
  if (request.rfind("exit ", 0) == 0) _exit(std::stoi(request.substr(5)));
  if (request == "kill") raise(SIGKILL);
  if (request == "pid") return std::to_string(getpid());
  if (request == "sleep") std::this_thread::sleep_for(std::chrono::seconds(30));
  std::printf("said %s\n", request.c_str());
  if (request.size() % 3 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return std::string(request.rbegin(), request.rend());
}

TEST_F(WorkerProcessesTest, EveryRequestGetsItsOwnAnswerAndOutput) {
  WorkerProcesses workers;
  ASSERT_TRUE(workers.start(3, serveTestRequest));
  ASSERT_EQ(workers.count(), 3);
  std::map<int, std::string> serving;  // worker -> request
  std::set<std::string> pids;
  for (int w = 0; w < 3; ++w) {
    ASSERT_TRUE(workers.send(w, "pid"));
    WorkerProcesses::Answer answer = workers.next();
    ASSERT_TRUE(answer.answered);
    EXPECT_EQ(answer.output, "");
    pids.insert(answer.data);
  }
  EXPECT_EQ(pids.size(), 3u) << "three separate processes";
  EXPECT_EQ(pids.count(std::to_string(getpid())), 0u);
  int answered = 0;
  for (int i = 0; i < 60 || !serving.empty(); ) {
    if (i < 60 && serving.size() < 3) {
      int idle = 0;
      while (serving.count(idle) != 0) ++idle;
      serving[idle] = "request number " + std::to_string(i) + std::string(i % 7, 'x');
      ++i;
      ASSERT_TRUE(workers.send(idle, serving[idle]));
      continue;
    }
    WorkerProcesses::Answer answer = workers.next();
    ASSERT_TRUE(answer.answered);
    ASSERT_EQ(serving.count(answer.worker), 1u);
    const std::string& request = serving[answer.worker];
    EXPECT_EQ(answer.data, std::string(request.rbegin(), request.rend()));
    EXPECT_EQ(answer.output, "said " + request + "\n");
    serving.erase(answer.worker);
    ++answered;
  }
  EXPECT_EQ(answered, 60);
  workers.stop();
  EXPECT_EQ(workers.count(), 0);
}

TEST_F(WorkerProcessesTest, AWorkerThatEndsIsReportedAndTheOthersGoOn) {
  struct Row {
    const char* request;
    int status;
  };
  const Row rows[] = {{"exit 3", 3}, {"exit 0", 0}, {"kill", 128 + SIGKILL}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.request);
    WorkerProcesses workers;
    ASSERT_TRUE(workers.start(2, serveTestRequest));
    ASSERT_TRUE(workers.send(0, row.request));
    WorkerProcesses::Answer lost = workers.next();
    EXPECT_EQ(lost.worker, 0);
    EXPECT_FALSE(lost.answered);
    EXPECT_EQ(lost.status, row.status);
    EXPECT_FALSE(workers.send(0, "again")) << "an ended worker takes no request";
    ASSERT_TRUE(workers.send(1, "still here"));
    WorkerProcesses::Answer answer = workers.next();
    EXPECT_TRUE(answer.answered);
    EXPECT_EQ(answer.worker, 1);
    EXPECT_EQ(answer.output, "said still here\n");
  }
}

TEST_F(WorkerProcessesTest, StopEndsEveryWorker) {
  std::vector<pid_t> pids;
  {
    WorkerProcesses workers;
    ASSERT_TRUE(workers.start(4, serveTestRequest));
    for (int w = 0; w < 4; ++w) {
      ASSERT_TRUE(workers.send(w, "pid"));
      pids.push_back(std::stoi(workers.next().data));
    }
  }  // the destructor stops them
  for (pid_t pid : pids) {
    errno = 0;
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1) << "already reaped";
    EXPECT_EQ(errno, ECHILD);
  }
}

bool isZombie(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string field;
  for (int i = 0; i < 3 && stat >> field; ++i) {
  }
  return field == "Z";
}

// Killed while every worker is in the middle of a long request: the workers are
// killed with it, not left to finish their work for a run that is over.
TEST_F(WorkerProcessesTest, NoWorkerOutlivesTheProcessThatStartedIt) {
  const std::string pidFile = at("pids");
  pid_t starter = fork();
  ASSERT_GE(starter, 0);
  if (starter == 0) {
    WorkerProcesses workers;
    if (!workers.start(3, serveTestRequest)) _exit(1);
    std::string pids;
    for (int w = 0; w < 3; ++w) {
      workers.send(w, "pid");
      pids += workers.next().data + "\n";
    }
    for (int w = 0; w < 3; ++w) workers.send(w, "sleep");
    std::ofstream(pidFile + ".part") << pids;
    std::rename((pidFile + ".part").c_str(), pidFile.c_str());
    pause();  // until killed, while every worker is busy
    _exit(0);
  }
  std::vector<pid_t> pids;
  for (int wait = 0; wait < 500 && pids.empty(); ++wait) {
    std::ifstream in(pidFile);
    for (pid_t pid; in >> pid;) pids.push_back(pid);
    if (pids.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(pids.size(), 3u);
  for (pid_t pid : pids) EXPECT_EQ(kill(pid, 0), 0) << "worker running";
  kill(starter, SIGKILL);
  waitpid(starter, nullptr, 0);
  for (pid_t pid : pids) {
    bool gone = false;
    for (int wait = 0; wait < 300 && !gone; ++wait) {
      // A killed worker stays a zombie until it is reaped by init: count that as gone.
      gone = (kill(pid, 0) != 0 && errno == ESRCH) || isZombie(pid);
      if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(gone) << "worker " << pid << " still running";
  }
}

// The thread pools of the layer (file syncs, write-behind outputs) already run in
// this process; a worker starts its own instead of waiting for threads the fork
// did not copy.
std::string syncAndWriteBehind(const std::string& name) {
  std::FILE* out = platform::openWriteBehindStream(name.c_str());
  if (out == nullptr) return "not opened";
  const std::string block(1 << 16, 'w');
  for (int i = 0; i < 48; ++i) std::fwrite(block.data(), 1, block.size(), out);  // 3 MiB
  if (std::fclose(out) != 0) return "not written";
  const int ticket = platform::beginSync(name.c_str());
  if (ticket == 0 || platform::endSync(ticket) != 0) return "not synced";
  return "done";
}

TEST_F(WorkerProcessesTest, AWorkerStartsThreadPoolsOfItsOwn) {
  ASSERT_EQ(syncAndWriteBehind("BEFORE.DAT"), "done");
  WorkerProcesses workers;
  ASSERT_TRUE(workers.start(2, [](const std::string& name) {
    alarm(20);  // a worker waiting for threads that are not there fails the test
    return syncAndWriteBehind(name);
  }));
  for (int w = 0; w < 2; ++w) ASSERT_TRUE(workers.send(w, "IN" + std::to_string(w) + ".DAT"));
  for (int w = 0; w < 2; ++w) {
    WorkerProcesses::Answer answer = workers.next();
    EXPECT_TRUE(answer.answered) << "status " << answer.status;
    EXPECT_EQ(answer.data, "done");
  }
  // The host spelling of a new name follows the layer's own rule: match it without case.
  std::map<std::string, std::uintmax_t> sizes;
  for (const std::string& name : entries()) {
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    sizes[upper] = std::filesystem::file_size(at(name));
  }
  EXPECT_EQ(sizes["IN0.DAT"], 3u << 20);
  EXPECT_EQ(sizes["IN1.DAT"], 3u << 20);
}

TEST_F(WorkerProcessesTest, ProcessorCountIsAtLeastOne) {
  EXPECT_GE(platform::processorCount(), 1);
  EXPECT_LE(platform::processorCount(), 4096);
}

}  // namespace
