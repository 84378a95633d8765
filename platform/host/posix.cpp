// The POSIX host: the one file of the DOS layer that calls the operating system.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdio_ext.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#include <sys/vfs.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <memory>

#include "platform/host/host.h"
#include "platform/host/shared_syncs.h"

namespace platform {
namespace {

// Exit codes of a worker that could not set itself up.
constexpr int kNoParent = 120;

int openFlags(unsigned how) {
  int flags = O_CLOEXEC | ((how & kOpenReadWrite) ? O_RDWR
                           : (how & kOpenWrite)   ? O_WRONLY
                                                  : O_RDONLY);
  if (how & kOpenCreate) flags |= O_CREAT;
  if (how & kOpenTruncate) flags |= O_TRUNC;
  if (how & kOpenExclusive) flags |= O_EXCL;
  if (how & kOpenNoFollow) flags |= O_NOFOLLOW;
  if (how & kOpenDirectory) flags |= O_DIRECTORY;
  if (how & kOpenNoBlock) flags |= O_NONBLOCK;
  if (how & kOpenAppend) flags |= O_APPEND;
  return flags;
}

HostKind kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return HostKind::directory;
  if (S_ISREG(mode)) return HostKind::regular;
  if (S_ISLNK(mode)) return HostKind::link;
  return HostKind::other;
}

void fill(const struct stat& s, HostFileInfo& info) {
  info.kind = kindOf(s.st_mode);
  info.device = static_cast<uint64_t>(s.st_dev);
  info.inode = static_cast<uint64_t>(s.st_ino);
  info.size = static_cast<int64_t>(s.st_size);
  info.permissions = static_cast<uint32_t>(s.st_mode & 07777);
  info.owner = static_cast<uint32_t>(s.st_uid);
  info.group = static_cast<uint32_t>(s.st_gid);
  info.links = static_cast<uint64_t>(s.st_nlink);
  info.modified = HostTime{s.st_mtim.tv_sec, s.st_mtim.tv_nsec};
  info.changed = HostTime{s.st_ctim.tv_sec, s.st_ctim.tv_nsec};
}

// A stream's cookie for the C library: the caller's cookie and its calls.
struct StreamCookie {
  void* cookie;
  HostStreamCalls calls;
};

ssize_t streamRead(void* c, char* into, size_t size) {
  auto* s = static_cast<StreamCookie*>(c);
  return static_cast<ssize_t>(s->calls.read(s->cookie, into, size));
}
// A failed write answers 0, never -1: the C library would take -1 as a count
// and copy past the end of the caller's data (fopencookie's contract).
ssize_t streamWrite(void* c, const char* data, size_t size) {
  auto* s = static_cast<StreamCookie*>(c);
  const int64_t written = s->calls.write(s->cookie, data, size);
  return written < 0 ? 0 : static_cast<ssize_t>(written);
}
int streamSeek(void* c, off64_t* position, int whence) {
  auto* s = static_cast<StreamCookie*>(c);
  int64_t at = *position;
  const int result = s->calls.seek(s->cookie, &at, whence);
  *position = static_cast<off64_t>(at);
  return result;
}
int streamClose(void* c) {
  std::unique_ptr<StreamCookie> s(static_cast<StreamCookie*>(c));
  return s->calls.close(s->cookie);
}

// Stop requests. The handler notes the first signal and writes a byte to a pipe
// of this process, which wakes the waits (both async-signal-safe); the waits
// empty the pipe. A second signal ends the process by the default action unless
// the process is a worker.
namespace stop {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<int> gFirst{0};
std::atomic<int> gCount{0};
std::atomic<bool> gEndOnSecond{true};
std::atomic<int> gWakeWrite{-1};  // -1 while no handler is installed
int gWakeRead = -1;

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the handler may only touch lock-free atomics");

void onSignal(int signal) {
  const int savedErrno = errno;
  int none = 0;
  gFirst.compare_exchange_strong(none, signal);
  if (gCount.fetch_add(1) > 0 && gEndOnSecond.load()) {
    // The signal is blocked while its handler runs: its default action ends the
    // process as soon as the handler returns.
    ::signal(signal, SIG_DFL);
    raise(signal);
  }
  const int wake = gWakeWrite.load();
  if (wake >= 0) {
    const char byte = 1;
    // A full pipe is readable already: nothing is lost when the write fails.
    [[maybe_unused]] const ssize_t written = ::write(wake, &byte, 1);
  }
  errno = savedErrno;
}

bool caught() { return gWakeWrite.load() >= 0; }

// A pipe closed at exec whose ends never block.
bool openWakePipe() {
  int ends[2];
  if (pipe(ends) != 0) return false;
  for (int fd : ends) {
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  gWakeRead = ends[0];
  gWakeWrite.store(ends[1]);
  return true;
}

void install() {
  if (caught() || !openWakePipe()) return;
  struct sigaction action {};
  action.sa_handler = onSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int s : kSignals) sigaddset(&action.sa_mask, s);
  for (int s : kSignals) {
    struct sigaction before {};
    if (sigaction(s, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(s, &action, nullptr);
  }
}

// Empties the pipe; true when it held a wake.
bool takeWake() {
  char bytes[64];
  bool woken = false;
  while (::read(gWakeRead, bytes, sizeof bytes) > 0) woken = true;
  return woken;
}

// Held back around a fork, until the child has a pipe of its own (the parent's
// would wake the parent).
class Held {
 public:
  Held() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kSignals) sigaddset(&set, s);
    pthread_sigmask(SIG_BLOCK, &set, &before_);
  }
  ~Held() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

 private:
  sigset_t before_;
};

void inWorker() {
  const int write = gWakeWrite.load();
  if (write < 0) return;
  gEndOnSecond.store(false);
  gWakeWrite.store(-1);
  ::close(write);
  ::close(gWakeRead);
  gWakeRead = -1;
  openWakePipe();
}

// Polls the descriptors and, when stop requests are caught, the wake pipe (last);
// 0 when woken by a stop request.
int pollOrWake(std::vector<pollfd>& polled) {
  const bool wakes = caught();
  if (wakes) polled.push_back(pollfd{gWakeRead, POLLIN, 0});
  const int count = poll(polled.data(), polled.size(), -1);
  if (!wakes) return count;
  const bool woken = polled.back().revents != 0 && takeWake();
  polled.pop_back();
  if (count < 0) return -1;
  return woken ? 0 : count;
}

}  // namespace stop

constexpr int kNotMadeUnnamed = -2;

// A new file made without a name in its folder, then given its name (O_TMPFILE,
// then linkat, which fails when the name exists, as O_EXCL does): the file's
// inode is allocated outside the folder's lock, which a create holds for the
// whole allocation, so processes that make files side by side in one folder do
// not wait for each other's allocations. kNotMadeUnnamed where the system, the
// file system or /proc lacks a step (the caller then creates the usual way).
int createUnnamedThenName(const std::string& path, unsigned how, uint32_t permissions) {
#if defined(O_TMPFILE) && defined(__linux__)
  const std::size_t slash = path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : path.substr(0, slash);
  const int access = (how & kOpenReadWrite) ? O_RDWR : O_WRONLY;
  const int fd =
      ::open(dir.c_str(), O_TMPFILE | access | O_CLOEXEC, static_cast<mode_t>(permissions));
  if (fd < 0) return kNotMadeUnnamed;
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return fd;
  const int error = errno;
  ::close(fd);
  errno = error;
  return error == EEXIST ? -1 : kNotMadeUnnamed;
#else
  static_cast<void>(path);
  static_cast<void>(how);
  static_cast<void>(permissions);
  return kNotMadeUnnamed;
#endif
}

#if defined(__linux__)
// The file systems whose whole-file-system sync (syncfs) writes out and waits
// for the data of every file, its details and every folder's entries, and
// reports what failed: ext2/3/4, XFS and Btrfs. Elsewhere (network and user-space
// file systems, which may only pass the data on to a server that keeps it in
// memory) each file is synced on its own.
constexpr uint32_t kWholeSyncFileSystems[] = {
    0xEF53,      // ext2, ext3, ext4
    0x58465342,  // XFS
    0x9123683E,  // Btrfs
};

// The record of the syncs shared by the workers of a run, made before the first
// worker is forked; not shared in a process that has not started workers.
host::SharedSyncs gSharedSyncs;

int syncWholeFileSystem(int fd) {
  struct statfs fs;
  if (fstatfs(fd, &fs) != 0) return -1;
  const auto type = static_cast<uint32_t>(fs.f_type);
  if (std::find(std::begin(kWholeSyncFileSystems), std::end(kWholeSyncFileSystems), type) ==
      std::end(kWholeSyncFileSystems)) {
    errno = ENOSYS;
    return -1;
  }
  struct stat file {};
  if (!gSharedSyncs.shared() || fstat(fd, &file) != 0) return ::syncfs(fd);
  // Every file this sync must cover was handed over before the ticket is taken.
  const host::SharedSyncs::Ticket ticket = gSharedSyncs.ready(static_cast<uint64_t>(file.st_dev));
  int error = 0;
  const int result = gSharedSyncs.sync(ticket, [fd] { return ::syncfs(fd); }, error);
  if (result != 0) errno = error;
  return result;
}

int waitForWrittenData(int fd) {
  return sync_file_range(fd, 0, 0,
                         SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                             SYNC_FILE_RANGE_WAIT_AFTER);
}
#else
int syncWholeFileSystem(int) {
  errno = ENOSYS;
  return -1;
}
int waitForWrittenData(int) {
  errno = ENOSYS;
  return -1;
}
#endif

class PosixHost final : public Host {
 public:
  int open(const std::string& path, unsigned how, uint32_t permissions) override {
    if ((how & kOpenCreate) && (how & kOpenExclusive) && (how & (kOpenReadWrite | kOpenWrite))) {
      const int made = createUnnamedThenName(path, how, permissions);
      if (made != kNotMadeUnnamed) return made;
    }
    return ::open(path.c_str(), openFlags(how), static_cast<mode_t>(permissions));
  }
  int close(int fd) override { return ::close(fd); }
  int setBlocking(int fd) override {
    const int flags = fcntl(fd, F_GETFL);
    return flags < 0 ? -1 : fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  }
  bool isOpen(int fd) override { return fcntl(fd, F_GETFD) >= 0; }
  int64_t offsetOf(int fd) override { return lseek(fd, 0, SEEK_CUR); }
  int64_t readAt(int fd, void* into, std::size_t size, int64_t offset) override {
    if (offset < 0) return ::read(fd, into, size);
    return pread(fd, into, size, static_cast<off_t>(offset));
  }
  int64_t writeAt(int fd, const void* data, std::size_t size, int64_t offset) override {
    if (offset < 0) return ::write(fd, data, size);
    return pwrite(fd, data, size, static_cast<off_t>(offset));
  }
  int64_t writeGatheredAt(int fd, const HostSlice* slices, int count, int64_t offset) override {
    std::vector<iovec> parts(static_cast<std::size_t>(count > 0 ? count : 0));
    for (std::size_t i = 0; i < parts.size(); ++i)
      parts[i] = iovec{const_cast<void*>(slices[i].data), slices[i].size};
    if (offset < 0) return writev(fd, parts.data(), count);
    return pwritev(fd, parts.data(), count, static_cast<off_t>(offset));
  }
  int sync(int fd) override { return fsync(fd); }
  int syncData(int fd) override { return fdatasync(fd); }
  int syncFileSystem(int fd) override { return syncWholeFileSystem(fd); }
  int checkWrittenData(int fd) override { return waitForWrittenData(fd); }
  int lockExclusive(int fd) override { return flock(fd, LOCK_EX); }
  int unlock(int fd) override { return flock(fd, LOCK_UN); }
  void startWriteback(int fd) override {
#ifdef SYNC_FILE_RANGE_WRITE
    sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    static_cast<void>(fd);
#endif
  }
  int resize(int fd, int64_t size) override { return ftruncate(fd, static_cast<off_t>(size)); }
  int infoOf(int fd, HostFileInfo& info) override {
    struct stat s {};
    if (fstat(fd, &s) != 0) return -1;
    fill(s, info);
    return 0;
  }
  int infoAt(const std::string& path, HostFileInfo& info, bool followLinks) override {
    struct stat s {};
    if ((followLinks ? ::stat(path.c_str(), &s) : lstat(path.c_str(), &s)) != 0) return -1;
    fill(s, info);
    return 0;
  }
  int setModified(int fd, int64_t seconds) override {
    const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), 0}};
    return futimens(fd, times);
  }
  int setPermissions(int fd, uint32_t permissions) override {
    return fchmod(fd, static_cast<mode_t>(permissions));
  }
  int setOwner(int fd, uint32_t owner, uint32_t group) override {
    return fchown(fd, static_cast<uid_t>(owner), static_cast<gid_t>(group));
  }
  int duplicate(int fd) override { return fcntl(fd, F_DUPFD_CLOEXEC, 0); }
  int lockAlone(int fd) override { return flock(fd, LOCK_EX | LOCK_NB); }
  int lockFolder(int fd, bool shared) override {
    return flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB);
  }
  int mayWrite(const std::string& path) override {
    return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS);
  }

  int rename(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str());
  }
  // Without a window in which another process could slip a file in (Linux's
  // RENAME_NOREPLACE); where the system or the file system lacks it, a check just
  // before the rename.
  int renameNoReplace(const std::string& from, const std::string& to) override {
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
#endif
    struct stat s {};
    if (lstat(to.c_str(), &s) == 0) {
      errno = EEXIST;
      return -1;
    }
    return ::rename(from.c_str(), to.c_str());
  }
  // Flags 0: a symbolic link gets a second name itself, as a rename would move it.
  int link(const std::string& from, const std::string& to) override {
    return linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0);
  }
  int remove(const std::string& path) override { return unlink(path.c_str()); }
  int listFolder(const std::string& dir, std::vector<std::string>& names) override {
    DIR* handle = opendir(dir.c_str());
    if (handle == nullptr) return -1;
    errno = 0;
    while (const dirent* entry = readdir(handle)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    const int error = errno;
    closedir(handle);
    errno = error;
    return error == 0 ? 0 : -1;
  }
  std::string currentFolder() override {
    std::string buffer(256, '\0');
    for (;;) {
      if (getcwd(buffer.data(), buffer.size()) != nullptr) {
        buffer.resize(buffer.find('\0'));
        return buffer;
      }
      if (errno != ERANGE || buffer.size() > (1u << 20)) return {};
      buffer.resize(buffer.size() * 2);
    }
  }
  std::string executablePath(const char* argv0) override {
    std::string path(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length > 0) {
      path.resize(static_cast<std::size_t>(length));
      return path;
    }
    if (argv0 == nullptr) return {};
    char* full = realpath(argv0, nullptr);
    if (full == nullptr) return {};
    path = full;
    std::free(full);
    return path;
  }

  bool localTime(int64_t seconds, std::tm& local) override {
    tzset();
    const time_t when = static_cast<time_t>(seconds);
    return localtime_r(&when, &local) != nullptr;
  }
  bool fromLocalTime(std::tm& local, int64_t& seconds) override {
    const time_t when = std::mktime(&local);
    if (when == static_cast<time_t>(-1)) return false;
    seconds = when;
    return true;
  }

  std::FILE* makeStream(void* cookie, const HostStreamCalls& calls, const char* mode,
                        bool singleThread) override {
    auto* c = new StreamCookie{cookie, calls};
    std::FILE* stream = fopencookie(
        c, mode, cookie_io_functions_t{streamRead, streamWrite, streamSeek, streamClose});
    if (stream == nullptr) {
      delete c;
      return nullptr;
    }
    if (singleThread) __fsetlocking(stream, FSETLOCKING_BYCALLER);
    return stream;
  }
  int standardOutput() override { return STDOUT_FILENO; }
  bool isTerminal(int fd) override { return isatty(fd) == 1; }
  int captureStandardOutput() override {
    std::FILE* capture = std::tmpfile();
    if (capture == nullptr) return -1;
    return dup2(fileno(capture), STDOUT_FILENO) < 0 ? -1 : 0;
  }

  int processorCount() override {
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
#endif
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
  }
  int startWorker(const std::function<int(int channel)>& body, const std::vector<int>& closeInChild,
                  HostWorker& started) override {
#if defined(__linux__)
    if (!gSharedSyncs.shared()) gSharedSyncs = host::SharedSyncs::make();
#endif
    const pid_t parent = getpid();
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return -1;
    std::unique_ptr<stop::Held> held(new stop::Held);
    const pid_t pid = fork();
    if (pid < 0) {
      ::close(ends[0]);
      ::close(ends[1]);
      return -1;
    }
    if (pid == 0) {
      stop::inWorker();
      held.reset();
#ifdef __linux__
      prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
      if (getppid() != parent) _exit(kNoParent);
      for (int fd : closeInChild) ::close(fd);
      ::close(ends[0]);
      _exit(body(ends[1]));
    }
    ::close(ends[1]);
    started = HostWorker{pid, ends[0]};
    return 0;
  }
  int64_t send(int channel, const void* data, std::size_t size) override {
    return ::send(channel, data, size, MSG_NOSIGNAL);
  }
  int64_t receive(int channel, void* into, std::size_t size) override {
    return ::recv(channel, into, size, 0);
  }
  int waitForChannels(const std::vector<int>& channels, std::vector<bool>& ready) override {
    std::vector<pollfd> polled;
    for (int channel : channels) polled.push_back(pollfd{channel, POLLIN, 0});
    ready.assign(channels.size(), false);
    const int count = stop::pollOrWake(polled);
    if (count <= 0) return count;
    for (std::size_t i = 0; i < polled.size(); ++i) ready[i] = polled[i].revents != 0;
    return count;
  }
  int waitForWorker(int64_t id, int& status) override {
    int waitStatus = 0;
    if (waitpid(static_cast<pid_t>(id), &waitStatus, 0) < 0) return -1;
    if (WIFEXITED(waitStatus))
      status = WEXITSTATUS(waitStatus);
    else if (WIFSIGNALED(waitStatus))
      status = 128 + WTERMSIG(waitStatus);
    else
      status = 128;
    return 0;
  }
  void onEveryFork(void (*handler)()) override { pthread_atfork(nullptr, nullptr, handler); }
  void catchStopRequests() override { stop::install(); }
  int stopRequest() override { return stop::gFirst.load(); }
  int passStopRequest(int64_t worker, int signal) override {
    return kill(static_cast<pid_t>(worker), signal);
  }
  int waitForConsoleInput() override {
    std::vector<pollfd> polled{pollfd{STDIN_FILENO, POLLIN, 0}};
    const int count = stop::pollOrWake(polled);
    return count > 0 ? 1 : count;
  }
  [[noreturn]] void exitNow(int status) override { _exit(status); }
};

std::atomic<Host*>& hostInUse() {
  static std::atomic<Host*> host{&posixHost()};
  return host;
}

}  // namespace

// Never destroyed: streams the C library flushes at the very end still reach it.
Host& posixHost() {
  static PosixHost* const host = new PosixHost;
  return *host;
}

Host& currentHost() { return *hostInUse().load(std::memory_order_acquire); }

Host* useHost(Host* host) {
  return hostInUse().exchange(host != nullptr ? host : &posixHost(), std::memory_order_acq_rel);
}

}  // namespace platform
