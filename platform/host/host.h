// The host beneath the DOS layer: every service the layer takes from the operating
// system (files, names, folders, times, streams, processes) goes through one
// object of this class, so that the layer above is the same code on every host
// and tests can put a host of their own beneath it (one that fails a chosen call,
// or one that records what a power cut would leave). `platform/host/posix.cpp` is
// the host of POSIX systems.
//
// Paths are host paths (on POSIX absolute or relative file system paths); the DOS
// layer has already mapped DOS names onto them. Descriptors are small integers the
// host hands out. A call that fails returns -1 (or false, or nullptr) and leaves
// a POSIX error number in errno (EIO, ENOSPC, ENOENT, EEXIST, EINTR ...); a host
// of another system maps its own error codes onto these, so the layer tells
// failures apart the same way everywhere.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// How a file is opened: one access mode, then any of the other bits.
enum HostOpen : unsigned {
  kOpenRead = 0,
  kOpenReadWrite = 1u << 0,
  kOpenCreate = 1u << 1,     // create when missing
  kOpenTruncate = 1u << 2,   // empty an existing file
  kOpenExclusive = 1u << 3,  // with kOpenCreate: fail when the name exists
  kOpenNoFollow = 1u << 4,   // fail when the last component is a symbolic link
  kOpenDirectory = 1u << 5,  // a folder, opened to sync its entries
  kOpenNoBlock = 1u << 6,    // never wait in the open itself (a pipe, a device)
  kOpenAppend = 1u << 7,     // every write goes to the end
  kOpenWrite = 1u << 8,      // write only (instead of kOpenRead or kOpenReadWrite)
};

enum class HostKind { directory, regular, link, other };

struct HostTime {
  int64_t seconds = 0;
  int64_t nanoseconds = 0;
  bool operator==(const HostTime&) const = default;
};

// What the host knows of a file (stat).
struct HostFileInfo {
  HostKind kind = HostKind::other;
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  uint32_t permissions = 0;  // the mode's permission bits
  uint32_t owner = 0;
  uint32_t group = 0;
  uint64_t links = 0;
  HostTime modified;
  HostTime changed;
};

// One piece of a gathered write.
struct HostSlice {
  const void* data;
  std::size_t size;
};

// The calls behind a stream the layer makes over a descriptor of its own (the
// C library's buffer in front, the layer's code behind): read and write return
// the count or -1, seek moves *position per whence (SEEK_SET, SEEK_CUR, SEEK_END)
// and returns 0 or -1, close returns 0 or -1.
struct HostStreamCalls {
  int64_t (*read)(void* cookie, char* into, std::size_t size);
  int64_t (*write)(void* cookie, const char* data, std::size_t size);
  int (*seek)(void* cookie, int64_t* position, int whence);
  int (*close)(void* cookie);
};

// A worker process as started: its id and this process's end of its channel.
struct HostWorker {
  int64_t id = -1;
  int channel = -1;
};

class Host {
 public:
  virtual ~Host() = default;

  // Files and descriptors.
  virtual int open(const std::string& path, unsigned how, uint32_t permissions) = 0;
  virtual int close(int fd) = 0;
  // Lets later reads and writes of a descriptor opened with kOpenNoBlock wait.
  virtual int setBlocking(int fd) = 0;
  virtual bool isOpen(int fd) = 0;
  // The descriptor's own offset (where a read without a position would start).
  virtual int64_t offsetOf(int fd) = 0;
  // One read or write at an offset: the count (0 at the end of the file), or -1.
  // A write may take fewer bytes than asked; the caller writes the rest. An
  // offset below 0 reads or writes at the descriptor's own offset and moves it
  // (a pipe or a terminal, which have no positions).
  virtual int64_t readAt(int fd, void* into, std::size_t size, int64_t offset) = 0;
  virtual int64_t writeAt(int fd, const void* data, std::size_t size, int64_t offset) = 0;
  virtual int64_t writeGatheredAt(int fd, const HostSlice* slices, int count, int64_t offset) = 0;
  // Makes the file's data and its size (syncData), or all of it (sync), durable;
  // on a folder, its entries.
  virtual int sync(int fd) = 0;
  virtual int syncData(int fd) = 0;
  // Makes every change made so far to the file system that holds the descriptor's
  // file durable in one call: the data and details of all its files and the
  // entries of all its folders. -1 with ENOSYS where the host has no such call,
  // or does not know this file system to make every file's data durable by it;
  // the caller then syncs each file on its own.
  virtual int syncFileSystem(int /*fd*/) {
    errno = ENOSYS;
    return -1;
  }
  // Waits for the writing of the file's data to the disk to end and reports an
  // error that writing met since the descriptor was opened (or one nobody was
  // told of yet): 0 when there was none. No sync: after syncFileSystem it tells
  // whether this file's data came through. -1 with ENOSYS where the host has no
  // such call.
  virtual int checkWrittenData(int /*fd*/) {
    errno = ENOSYS;
    return -1;
  }
  // Asks the host to start writing the file to the disk without waiting (a hint).
  virtual void startWriteback(int fd) = 0;
  virtual int resize(int fd, int64_t size) = 0;
  virtual int infoOf(int fd, HostFileInfo& info) = 0;
  // followLinks false: a symbolic link itself (lstat).
  virtual int infoAt(const std::string& path, HostFileInfo& info, bool followLinks) = 0;
  virtual int setModified(int fd, int64_t seconds) = 0;  // the access time stays
  virtual int setPermissions(int fd, uint32_t permissions) = 0;
  virtual int setOwner(int fd, uint32_t owner, uint32_t group) = 0;

  // Names and folders.
  virtual int rename(const std::string& from, const std::string& to) = 0;  // replaces `to`
  virtual int renameNoReplace(const std::string& from, const std::string& to) = 0;
  virtual int link(const std::string& from, const std::string& to) = 0;  // never replaces
  virtual int remove(const std::string& path) = 0;
  // The names of a folder's entries (any order, without "." and ".."); -1 when
  // the folder cannot be read.
  virtual int listFolder(const std::string& dir, std::vector<std::string>& names) = 0;
  virtual std::string currentFolder() = 0;
  // The running executable's full host path (from the system, else argv0 made
  // absolute); empty when unknown.
  virtual std::string executablePath(const char* argv0) = 0;

  // Drive letters of the host's own (Windows). A host without them (POSIX) says
  // false: the layer then makes C: the root folder "/" and maps other letters
  // through TALVIREN_DRIVES. With them, drive X: is the host folder "X:/" (every
  // host path is "X:/..."); the host's current folder, for names without a drive,
  // is on the current drive.
  virtual bool hasDriveLetters() { return false; }
  // The short (8.3) name the file system keeps for the entry at a host path, when
  // it differs from the entry's own name; empty when it keeps none (short names
  // turned off, a file system without them, POSIX), and the layer's alias rule
  // names the entry.
  virtual std::string shortNameOf(const std::string& /*path*/) { return {}; }
  // The spelling under which the folder holds the entry at a host path, on a host
  // whose file system finds an entry whatever the case of the name asked
  // (Windows): the layer keeps its listings and its own files by that spelling.
  // Empty when the entry is missing, and on a host that matches names exactly
  // (POSIX), where the path's own name is the entry's.
  virtual std::string storedNameOf(const std::string& /*path*/) { return {}; }

  // Local time of the calendar (false when the host cannot show the time).
  virtual bool localTime(int64_t seconds, std::tm& local) = 0;
  // Seconds of a local time (tm_isdst -1: as the zone has it then); false when none.
  virtual bool fromLocalTime(std::tm& local, int64_t& seconds) = 0;

  // Streams: a C library stream over the calls given; nullptr when none can be made.
  // `singleThread`: only one thread uses it, so it need not be locked.
  virtual std::FILE* makeStream(void* cookie, const HostStreamCalls& calls, const char* mode,
                                bool singleThread) = 0;
  // A stream of the host's own C library over one of its descriptors, which it
  // then owns; for a host whose C library makes no streams over calls (Windows),
  // and the layer then makes every stream this way. nullptr on a host whose
  // makeStream serves (POSIX), and the layer's streams go through makeStream.
  virtual std::FILE* descriptorStream(int /*fd*/, const char* /*mode*/, bool /*singleThread*/) {
    return nullptr;
  }
  virtual int standardOutput() = 0;
  // True when the descriptor is a terminal (a line on it can be overwritten).
  virtual bool isTerminal(int fd) = 0;
  // Sends the process's standard output into an unnamed temporary file from now on.
  virtual int captureStandardOutput() = 0;

  // Processes.
  virtual int processorCount() = 0;
  // Starts a worker process: a copy of this one that runs `body` with its end of
  // a new two-way channel and ends with body's result; it is killed when this
  // process dies. In the worker, `closeInChild` lists descriptors it must not keep.
  // A host that cannot copy a process (Windows) starts the program again instead,
  // which runs as this one did (changing nothing) up to its own call of
  // startWorker, and runs `body` there.
  virtual int startWorker(const std::function<int(int channel)>& body,
                          const std::vector<int>& closeInChild, HostWorker& started) = 0;
  virtual int64_t send(int channel, const void* data, std::size_t size) = 0;
  virtual int64_t receive(int channel, void* into, std::size_t size) = 0;
  // Waits until at least one channel can be read (or has ended); ready[i] tells
  // which. -1 on failure (EINTR included). 0, nothing ready, when a stop request
  // came during the wait or since the last wait.
  virtual int waitForChannels(const std::vector<int>& channels, std::vector<bool>& ready) = 0;
  // Waits for a worker's end: its exit code, or 128 + the signal that ended it.
  virtual int waitForWorker(int64_t id, int& status) = 0;
  // Runs `handler` in every child process made by a fork, in the child.
  virtual void onEveryFork(void (*handler)()) = 0;
  // A value the program made before it starts workers, for its workers to share:
  // `made` in the program itself. A host whose workers are copies of the process
  // (POSIX) has nothing to do; a host that starts the program again (Windows)
  // hands the value to the workers it starts later, and answers a worker with
  // the value it was handed.
  virtual std::string shareWithWorkers(const std::string& /*name*/, const std::string& made) {
    return made;
  }
  [[noreturn]] virtual void exitNow(int status) = 0;

  // An advisory lock of the whole file that every process appending to it takes
  // (flock): lockExclusive waits for it, unlock gives it back.
  virtual int lockExclusive(int fd) = 0;
  virtual int unlock(int fd) = 0;

  // A second descriptor of the same open file (its lock and offset shared).
  virtual int duplicate(int fd) = 0;
  // Takes the advisory lock that marks the open file as one process's own, without
  // waiting; it holds until every descriptor of that open file is closed. -1 with
  // EWOULDBLOCK when another open file of it holds the lock (in any process),
  // with another errno when the file system keeps no locks.
  virtual int lockAlone(int fd) = 0;
  // Takes the advisory lock that marks a folder (a descriptor opened with
  // kOpenDirectory) as worked in by one run, without waiting: alone, or shared
  // with others that take it shared. It holds until every descriptor of that
  // open folder is closed, in every process that shares one. -1 with
  // EWOULDBLOCK when another holds it in a way that excludes this one, with
  // another errno (ENOLCK: a host that keeps no such locks) when it cannot be had.
  virtual int lockFolder(int /*fd*/, bool /*shared*/) {
    errno = ENOLCK;
    return -1;
  }
  // 0 when this process may write the file (its effective user and groups), -1
  // with errno (EACCES, EPERM for an immutable file, EROFS) when not.
  virtual int mayWrite(const std::string& path) = 0;
  // Stop requests: the signals that ask the program to stop (SIGINT, SIGTERM and
  // SIGHUP on POSIX). From catchStopRequests on, the first one is noted and no
  // other system call fails with EINTR because of them; a second one ends the
  // process by its default action, except in a worker process, which only notes
  // them (the terminal sends Ctrl-C to the workers too, and the program passes
  // its own request on: neither may end a worker in the middle of its drawing).
  // A worker started later catches them too. A signal ignored when the program
  // started stays ignored.
  virtual void catchStopRequests() = 0;
  // The first stop request's signal number, 0 while none has come. Safe to call
  // often (between records of a copy).
  virtual int stopRequest() = 0;
  // Sends a stop request (its signal number) on to a worker process.
  virtual int passStopRequest(int64_t worker, int signal) = 0;
  // Waits until standard input can be read (or has ended): 1; 0 when a stop
  // request came during the wait or since the last wait; -1 on failure.
  virtual int waitForConsoleInput() = 0;
};

// The host in use: the POSIX host (the Windows host on Windows) unless useHost
// has put another in its place.
Host& currentHost();
// Puts a host in place (nullptr: the POSIX host again) and returns the one before.
// To be called while no other thread uses the layer.
Host* useHost(Host* host);
// The POSIX host itself, for hosts that wrap it.
Host& posixHost();
#ifdef _WIN32
// The Windows host (platform/host/win32.cpp), in place of the POSIX host there.
Host& windowsHost();
#endif

}  // namespace platform
