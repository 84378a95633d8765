// The file-system syncs shared by the processes of a run: a caller takes the
// result of a sync that began after its ticket, never of one that began before
// it; file systems do not share; the record is shared with forked processes,
// and a process that dies during its sync does not stop the others.
#if defined(__linux__)
#include "platform/host/shared_syncs.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

namespace {

using platform::host::SharedSyncs;

constexpr uint64_t kDevice = 0x801;

// A sync that counts its calls and ends with `result` (errno `error` when it fails).
struct CountedSync {
  int calls = 0;
  int result = 0;
  int error = 0;
  std::function<int()> call() {
    return [this] {
      ++calls;
      errno = error;
      return result;
    };
  }
};

TEST(SharedSyncsTest, ATicketTakesTheResultOfASyncBegunAfterItOnly) {
  const SharedSyncs syncs = SharedSyncs::make();
  ASSERT_TRUE(syncs.shared());
  CountedSync disk;
  const SharedSyncs::Ticket first = syncs.ready(kDevice);
  const SharedSyncs::Ticket second = syncs.ready(kDevice);
  int error = -1;
  EXPECT_EQ(syncs.sync(first, disk.call(), error), 0);
  EXPECT_EQ(disk.calls, 1);
  EXPECT_EQ(error, 0);
  // That sync began after `second` was taken: it covers `second` too.
  EXPECT_EQ(syncs.sync(second, disk.call(), error), 0);
  EXPECT_EQ(disk.calls, 1);
  // One taken after it began needs a sync of its own.
  const SharedSyncs::Ticket third = syncs.ready(kDevice);
  EXPECT_EQ(syncs.sync(third, disk.call(), error), 0);
  EXPECT_EQ(disk.calls, 2);
}

TEST(SharedSyncsTest, AFailedSyncIsTheResultOfEveryTicketItCovers) {
  const SharedSyncs syncs = SharedSyncs::make();
  ASSERT_TRUE(syncs.shared());
  CountedSync disk{0, -1, EIO};
  const SharedSyncs::Ticket first = syncs.ready(kDevice);
  const SharedSyncs::Ticket second = syncs.ready(kDevice);
  int error = 0;
  EXPECT_EQ(syncs.sync(first, disk.call(), error), -1);
  EXPECT_EQ(error, EIO);
  error = 0;
  EXPECT_EQ(syncs.sync(second, disk.call(), error), -1);
  EXPECT_EQ(error, EIO);
  EXPECT_EQ(disk.calls, 1);
  // The next sync is run again, and its own result counts.
  disk.result = 0;
  EXPECT_EQ(syncs.sync(syncs.ready(kDevice), disk.call(), error), 0);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(disk.calls, 2);
}

TEST(SharedSyncsTest, FileSystemsDoNotShareTheirSyncs) {
  const SharedSyncs syncs = SharedSyncs::make();
  ASSERT_TRUE(syncs.shared());
  // Device 0 is a file system like any other (free places are marked apart).
  CountedSync zero, one, other;
  const SharedSyncs::Ticket onZero = syncs.ready(0);
  const SharedSyncs::Ticket onOne = syncs.ready(kDevice);
  const SharedSyncs::Ticket onOther = syncs.ready(kDevice + 1);
  int error = 0;
  syncs.sync(onOne, one.call(), error);
  syncs.sync(onOther, other.call(), error);
  syncs.sync(onZero, zero.call(), error);
  EXPECT_EQ(one.calls, 1);
  EXPECT_EQ(other.calls, 1);
  EXPECT_EQ(zero.calls, 1);
}

TEST(SharedSyncsTest, PastTheRecordsPlacesEachCallerSyncsForItself) {
  const SharedSyncs syncs = SharedSyncs::make();
  ASSERT_TRUE(syncs.shared());
  int error = 0;
  CountedSync others;
  for (uint64_t device = 1; device <= 8; ++device)
    syncs.sync(syncs.ready(device), others.call(), error);
  EXPECT_EQ(others.calls, 8);
  const SharedSyncs::Ticket first = syncs.ready(100);
  const SharedSyncs::Ticket second = syncs.ready(100);
  EXPECT_EQ(first.slot, -1);
  CountedSync disk;
  EXPECT_EQ(syncs.sync(first, disk.call(), error), 0);
  EXPECT_EQ(syncs.sync(second, disk.call(), error), 0);
  EXPECT_EQ(disk.calls, 2);
}

// A sync of `syncs` on kDevice by a forked child, with a new ticket; the child's
// exit status (0 once its sync has ended).
int syncInChild(const SharedSyncs& syncs, const std::function<int()>& syncNow) {
  const pid_t child = fork();
  if (child == 0) {
    int error = 0;
    syncs.sync(syncs.ready(kDevice), syncNow, error);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

TEST(SharedSyncsTest, AProcessForkedAfterTheRecordSharesIt) {
  const SharedSyncs syncs = SharedSyncs::make();
  ASSERT_TRUE(syncs.shared());
  const SharedSyncs::Ticket mine = syncs.ready(kDevice);
  const int status = syncInChild(syncs, [] { return 0; });
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  CountedSync disk;
  int error = 0;
  EXPECT_EQ(syncs.sync(mine, disk.call(), error), 0);
  EXPECT_EQ(disk.calls, 0) << "the child's sync began after this ticket";
}

TEST(SharedSyncsTest, AProcessThatDiesDuringItsSyncLeavesTheTurnToTheNext) {
  const SharedSyncs syncs = SharedSyncs::make();
  ASSERT_TRUE(syncs.shared());
  const SharedSyncs::Ticket mine = syncs.ready(kDevice);
  const int status = syncInChild(syncs, []() -> int { _exit(7); });
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7);
  // The dead process's sync never ended: this one runs its own, and the next
  // ticket is served as usual.
  CountedSync disk;
  int error = 0;
  EXPECT_EQ(syncs.sync(mine, disk.call(), error), 0);
  EXPECT_EQ(disk.calls, 1);
  EXPECT_EQ(syncs.sync(syncs.ready(kDevice), disk.call(), error), 0);
  EXPECT_EQ(disk.calls, 2);
}

}  // namespace
#endif
