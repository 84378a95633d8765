// Worker processes on a host that fails a chosen call: an answer's output is
// that of its own request whatever part of the output capture fails (and says
// when some of it was lost); a failed channel is told from a worker that ended;
// and the end of the workers does not wait on a channel whose close did nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "hosts/forwarding_host.h"
#include "platform/workers.h"

namespace {

using platform::WorkerProcesses;
using test_host::Args;
using test_host::Call;

// Fails, in each worker process, the `nth` call of one kind (counted in that
// process from the start of the worker), or, with `closeDoesNothing`, lets every
// close of the calling process keep its descriptor open (a host on which a
// closed channel never reaches the worker).
class WorkerFaultHost : public test_host::ForwardingHost {
 public:
  WorkerFaultHost(Call call, int nth, bool closeDoesNothing = false)
      : call_(call), nth_(nth), closeDoesNothing_(closeDoesNothing), starter_(getpid()) {}

  bool admit(Call call, Args&) override {
    if (getpid() == starter_ || call != call_ || ++seen_ != nth_) return true;
    errno = EIO;
    return false;
  }
  int close(int fd) override {
    if (closeDoesNothing_ && getpid() == starter_) return 0;
    return ForwardingHost::close(fd);
  }

 private:
  Call call_;
  int nth_;
  bool closeDoesNothing_;
  pid_t starter_;
  int seen_ = 0;  // in the worker: its own count
};

// Puts a host in place for one test.
class WorkerFaultsTest : public ::testing::Test {
 protected:
  void use(WorkerFaultHost* host) {
    host_.reset(host);
    platform::useHost(host);
  }
  void TearDown() override { platform::useHost(nullptr); }
  std::unique_ptr<WorkerFaultHost> host_;
};

std::string say(const std::string& request) {
  std::printf("said %s\n", request.c_str());
  return request;
}

// Each failure of the capture's read-back, in the first request of the worker:
// the first answer says its output is not whole; the second answer's output is
// exactly its own, never the first request's.
TEST_F(WorkerFaultsTest, AFailedCaptureNeverGivesARequestAnothersMessages) {
  struct Row {
    const char* name;
    Call call;
    bool firstWhole;
  };
  const Row rows[] = {
      {"read back", Call::readAt, false},
      {"emptying", Call::resize, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    use(new WorkerFaultHost(row.call, 1));
    WorkerProcesses workers;
    ASSERT_TRUE(workers.start(1, say));
    ASSERT_TRUE(workers.send(0, "one"));
    WorkerProcesses::Answer first = workers.next();
    ASSERT_TRUE(first.answered);
    EXPECT_EQ(first.outputWhole, row.firstWhole);
    if (row.firstWhole) {
      EXPECT_EQ(first.output, "said one\n");
    }
    ASSERT_TRUE(workers.send(0, "two"));
    WorkerProcesses::Answer second = workers.next();
    ASSERT_TRUE(second.answered);
    EXPECT_TRUE(second.outputWhole);
    EXPECT_EQ(second.output, "said two\n");
    ASSERT_TRUE(workers.send(0, "three"));
    EXPECT_EQ(workers.next().output, "said three\n");
  }
}

// A worker whose channel fails is reported as such, not as a worker that ended
// normally (status 0); one that cannot capture its output says so.
TEST_F(WorkerFaultsTest, AFailedChannelIsToldFromAnEndedWorker) {
  struct Row {
    const char* name;
    Call call;
    int status;
    bool channelFailed;
  };
  const Row rows[] = {
      {"receive", Call::receive, WorkerProcesses::kChannelFailed, true},
      {"send", Call::send, WorkerProcesses::kChannelFailed, true},
      {"capture", Call::captureStandardOutput, WorkerProcesses::kNoCapture, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    use(new WorkerFaultHost(row.call, 1));
    WorkerProcesses workers;
    ASSERT_TRUE(workers.start(1, say));
    workers.send(0, "one");
    WorkerProcesses::Answer lost = workers.next();
    EXPECT_FALSE(lost.answered);
    EXPECT_EQ(lost.status, row.status);
    EXPECT_EQ(lost.channelFailed, row.channelFailed);
  }
}

// The last (empty) request ends each worker by itself: stop returns even when
// closing the channels reaches no worker.
TEST_F(WorkerFaultsTest, TheLastRequestEndsAWorkerWhoseChannelStaysOpen) {
  use(new WorkerFaultHost(Call::open, 0, true));
  auto done = std::make_shared<std::promise<bool>>();
  std::future<bool> ended = done->get_future();
  std::thread([done] {
    WorkerProcesses workers;
    bool answered = workers.start(3, say);
    for (int w = 0; answered && w < 3; ++w) workers.send(w, "");
    for (int w = 0; answered && w < 3; ++w) answered = workers.next().answered;
    workers.stop();
    done->set_value(answered);
  }).detach();
  // A guard only: a worker left waiting would keep the test from ending.
  ASSERT_EQ(ended.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_TRUE(ended.get());
}

}  // namespace
