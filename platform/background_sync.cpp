// Syncing files in groups (one sync of their whole file system) or on worker
// threads while the caller goes on, syncing a folder, and the identity and
// version of a file (to tell whether two names are one file, and whether another
// program changed it). The workers only ever call fsync on descriptors opened
// here, so the name resolution and the kept listings stay on the caller's thread.
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/dos.h"
#include "platform/host/host.h"
#include "platform/host_fs.h"
#include "platform/per_process.h"
#include "platform/resolve.h"
#include "platform/thread_pools.h"

namespace platform {
namespace {

// Threads that sync descriptors in the order they are handed over. Many syncs in
// flight let the file system and the disk commit them together: a group of small
// new files synced side by side by sixteen threads takes about the time of one
// sync of the whole file system, a quarter of one sync after another.
class SyncWorkers {
 public:
  static constexpr int kThreads = 16;

  std::future<bool> submit(int fd) {
    std::packaged_task<bool()> task([fd] { return host::syncDescriptor(fd); });
    std::future<bool> result = task.get_future();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (threads_.empty())
        for (int i = 0; i < kThreads; ++i) threads_.emplace_back([this] { work(); });
      queue_.push_back(std::move(task));
    }
    ready_.notify_one();
    return result;
  }

  // Every sync handed over is done and the threads have ended; a later submit
  // starts them again.
  void finish() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    ready_.notify_all();
    for (std::thread& t : threads_) t.join();
    std::lock_guard<std::mutex> lock(mutex_);
    threads_.clear();
    stopping_ = false;
  }

 private:
  void work() {
    for (;;) {
      std::packaged_task<bool()> task;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;
        task = std::move(queue_.front());
        queue_.pop_front();
      }
      task();
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::packaged_task<bool()>> queue_;
  std::vector<std::thread> threads_;
  bool stopping_ = false;
};

// The pool of this process; at the exit it waits for the syncs still running.
PerProcess<SyncWorkers>& pool() {
  static PerProcess<SyncWorkers> instance;
  return instance;
}
SyncWorkers& workers() { return pool().get(); }

// A file handed over for its sync. A held one waits for the sync of its whole
// file system, which the first endSync among the held files on it makes once for
// them all.
struct Ticket {
  int fd;
  uint64_t device;
  bool held;
  std::future<bool> synced;
};

std::map<int, Ticket>& tickets() {
  static std::map<int, Ticket> open;
  return open;
}
int gLastTicket = 0;

// The file systems (by device) the host cannot sync whole: their files are
// synced each on its own as they are handed over.
std::set<uint64_t>& syncedApart() {
  static std::set<uint64_t> devices;
  return devices;
}

std::future<bool> decided(bool synced) {
  std::promise<bool> result;
  result.set_value(synced);
  return result.get_future();
}

// After the sync of its file system: the file's own data came through (a write
// error belongs to the file it struck). Where the host cannot tell, the file is
// synced on its own.
bool dataCameThrough(int fd) {
  if (currentHost().checkWrittenData(fd) == 0) return true;
  return errno == ENOSYS && host::syncDescriptor(fd);
}

// One sync of the whole file system of `asking` for every held file on it: the
// file systems that commit many files at once do that faster than one sync per
// file, and much faster than syncs of new files in one folder side by side, which
// wait for each other on the folder. Every held file was closed by its writer
// before it was handed over, so this sync covers all it holds. Where the host
// cannot sync the file system whole, or that sync fails (which may be another
// program's file), each file is synced on its own and tells its own result. A
// file held alone is synced on its own too: the sync of the whole file system
// also writes out what other programs wrote there, which only pays for a group.
void syncTogether(const Ticket& asking) {
  const uint64_t device = asking.device;
  std::size_t held = 0;
  for (const auto& [number, ticket] : tickets()) held += ticket.held && ticket.device == device;
  bool whole = false;
  if (held > 1) {
    whole = currentHost().syncFileSystem(asking.fd) == 0;
    if (!whole && errno == ENOSYS) syncedApart().insert(device);
  }
  for (auto& [number, ticket] : tickets()) {
    if (!ticket.held || ticket.device != device) continue;
    ticket.held = false;
    ticket.synced = whole ? decided(dataCameThrough(ticket.fd)) : workers().submit(ticket.fd);
  }
}

}  // namespace

void finishSyncThreads() { pool().finishOwn(); }

int beginSync(const char* dosName) {
  const std::string path = resolveExisting(dosName);
  if (path.empty()) return 0;
  const int fd = currentHost().open(path, kOpenRead | kOpenNoBlock, 0);
  if (fd < 0) return 0;
  if (++gLastTicket <= 0) gLastTicket = 1;
  // A regular file waits for the sync of its file system; anything else (which
  // may have no sync at all) is synced on its own.
  HostFileInfo info;
  const bool held = currentHost().infoOf(fd, info) == 0 && info.kind == HostKind::regular &&
                    syncedApart().count(info.device) == 0;
  Ticket ticket{fd, held ? info.device : 0, held, {}};
  if (!held) ticket.synced = workers().submit(fd);
  // The system starts writing a held file's data now, while the caller goes on
  // with the next files of the group: by the sync of the file system much of it
  // is on the disk already, instead of all of the group's data waiting for it.
  if (held) currentHost().startWriteback(fd);
  tickets().emplace(gLastTicket, std::move(ticket));
  return gLastTicket;
}

int endSync(int ticket) {
  auto found = tickets().find(ticket);
  if (found == tickets().end()) return -1;
  if (found->second.held) syncTogether(found->second);
  const bool synced = found->second.synced.get();
  currentHost().close(found->second.fd);
  tickets().erase(found);
  return synced ? 0 : -1;
}

int syncFolderOf(const char* dosName) {
  const std::string path = resolveExisting(dosName);
  if (path.empty()) return -1;
  Host& host = currentHost();
  const int fd = host.open(host::parentOf(path), kOpenRead | kOpenDirectory, 0);
  if (fd < 0) return -1;
  const bool synced = host::syncDescriptor(fd);
  host.close(fd);
  return synced ? 0 : -1;
}

bool fileIdentity(const char* dosName, FileIdentity& identity) {
  const std::string path = resolveExisting(dosName);
  HostFileInfo info;
  if (path.empty() || currentHost().infoAt(path, info, true) != 0) return false;
  identity = FileIdentity{info.device, info.inode};
  return true;
}

bool fileVersion(const char* dosName, FileVersion& version) {
  const std::string path = resolveExisting(dosName);
  if (path.empty()) return false;
  HostFileInfo info;
  int result;
  do {
    result = currentHost().infoAt(path, info, true);
  } while (result != 0 && errno == EINTR);
  if (result != 0) return false;
  version = FileVersion{FileIdentity{info.device, info.inode}, info.size,
                        info.modified.seconds,                  info.modified.nanoseconds,
                        info.changed.seconds,                   info.changed.nanoseconds};
  return true;
}

}  // namespace platform
