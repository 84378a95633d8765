// A host for tests that passes every call to the real host (the POSIX host, the
// Windows host in the Windows build), after asking a hook whether the call may go
// ahead (a failing host refuses a chosen one, or lets a write take only part of
// its bytes) and telling a second hook what each call did (a recording host
// keeps it). The DOS layer cannot tell it from the real one.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host/host.h"

namespace test_host {

// Every call of the host, for counting and choosing.
#define TEST_HOST_CALLS(X)                                                                         \
  X(open)                                                                                          \
  X(close)                                                                                         \
  X(setBlocking) X(isOpen) X(offsetOf) X(readAt) X(writeAt) X(writeGatheredAt) X(sync) X(syncData) \
      X(syncFileSystem) X(checkWrittenData)                                                      \
      X(startWriteback) X(resize) X(infoOf) X(infoAt) X(setModified) X(setPermissions) X(setOwner) \
          X(rename) X(renameNoReplace) X(link) X(remove) X(listFolder) X(currentFolder)            \
              X(executablePath) X(localTime) X(fromLocalTime) X(makeStream) X(standardOutput)      \
                  X(isTerminal) X(captureStandardOutput) X(processorCount) X(startWorker) X(send) X(receive)     \
                      X(waitForChannels) X(waitForWorker) X(onEveryFork) X(exitNow) X(lockExclusive) X(unlock) \
                          X(duplicate) X(lockAlone) X(lockFolder) X(mayWrite) \
                          X(catchStopRequests) X(stopRequest) X(passStopRequest)               \
                              X(waitForConsoleInput)

// The enumerators take the order of TEST_HOST_CALLS, the same list that yields kCallNames, so a
// Call cast to int indexes its own name. A call added to or moved within that list changes both
// together; an entry written by hand into one of them would shift the names against the values.
enum class Call {
#define TEST_HOST_ENUM(name) name,
  TEST_HOST_CALLS(TEST_HOST_ENUM)
#undef TEST_HOST_ENUM
};
// Each entry is spelled exactly as in the list, since parsePlan and parsePause match the text of a
// plan against it and turn the matching index back into a call.
constexpr const char* kCallNames[] = {
#define TEST_HOST_NAME(name) #name,
    TEST_HOST_CALLS(TEST_HOST_NAME)
#undef TEST_HOST_NAME
};
// Taken from the array, so it follows the list; it also sizes the per-call counters in
// SharedCounts.
constexpr int kCallCount = sizeof kCallNames / sizeof kCallNames[0];

// What a call is about; `size` may be lowered by the admitting hook (a write that
// takes only part of its bytes).
struct Args {
  // Stays -1 for calls made on a path or on nothing; FailingHost::onFolder tests for that before
  // it asks what the descriptor is.
  int fd = -1;
  // Points at the caller's own string, as does `to`, and stays null where a call has no path. It
  // is good only until the call returns, so a hook that keeps a path must copy the text.
  const std::string* path = nullptr;
  const std::string* to = nullptr;
  // Filled by writeAt and writeGatheredAt alone. send gives its size but leaves this null, so a
  // hook must check it before reading bytes.
  const void* data = nullptr;
  // Bytes asked for by a read, write, send or receive, and 0 for other calls. These calls read it
  // again after admit, so a lowered value reaches the real host; it must not be raised, as the
  // caller's buffer is no longer than the first value.
  std::size_t size = 0;
  // The file position of a read or write; resize puts the new length here instead.
  int64_t offset = 0;
  unsigned how = 0;
};

// An override packs what the hooks may want to know into an Args and hands it to pass() with a
// lambda that makes the real call. The lambdas use the caller's own arguments, so changing the
// descriptor or a path in Args has no effect; `size` is the one field read back. Methods that go
// straight to real() reach neither hook, and so can be neither failed nor recorded.
class ForwardingHost : public platform::Host {
 public:
  // False: the call fails with the errno the hook set.
  virtual bool admit(Call, Args&) { return true; }
  // After a call that went ahead: its result (count, 0, -1, descriptor).
  virtual void done(Call, const Args&, int64_t) {}

  // The permissions are not shown to the hooks. A refused open never reaches the real host, so it
  // neither creates nor truncates the file.
  int open(const std::string& path, unsigned how, uint32_t permissions) override {
    Args a;
    a.path = &path;
    a.how = how;
    return static_cast<int>(
        pass(Call::open, a, [&] { return real().open(path, how, permissions); }));
  }
  // A close that fails still releases the descriptor, as on Linux (and as
  // POSIX has it for EIO): the failure only says that data may be lost.
  int close(int fd) override {
    Args a;
    a.fd = fd;
    // This does not go through pass(), which would skip the real close on a refusal and leave the
    // descriptor open for the rest of the run.
    if (admit(Call::close, a)) return onDone(Call::close, a, real().close(fd));
    // The errno of the refusal is kept across the real close, which may set its own. The caller
    // then sees the chosen error, and done() is not told of this close.
    const int error = errno;
    real().close(fd);
    errno = error;
    return -1;
  }
  int setBlocking(int fd) override {
    return onFd(Call::setBlocking, fd, [&] { return real().setBlocking(fd); });
  }
  bool isOpen(int fd) override {
    // The answer is mapped to 1 or -1 rather than 1 or 0, so that a refused call, which gives -1,
    // reads as "not open".
    return onFd(Call::isOpen, fd, [&] { return real().isOpen(fd) ? 1 : -1; }) == 1;
  }
  int64_t offsetOf(int fd) override {
    Args a;
    a.fd = fd;
    return pass(Call::offsetOf, a, [&] { return real().offsetOf(fd); });
  }
  int64_t readAt(int fd, void* into, std::size_t size, int64_t offset) override {
    Args a;
    a.fd = fd;
    a.size = size;
    a.offset = offset;
    // a.size is read inside the lambda, which runs after admit, so a size lowered by the hook
    // takes effect here. Passing `size` would ignore it.
    return pass(Call::readAt, a, [&] { return real().readAt(fd, into, a.size, offset); });
  }
  int64_t writeAt(int fd, const void* data, std::size_t size, int64_t offset) override {
    Args a;
    a.fd = fd;
    a.data = data;
    a.size = size;
    a.offset = offset;
    // With the fault `part`, a write of 8192 bytes is sent on as 4096, and the caller gets the
    // real host's count for that shorter write. A write of 1 byte cannot be halved, so FailingHost
    // refuses it with EIO instead.
    return pass(Call::writeAt, a, [&] { return real().writeAt(fd, data, a.size, offset); });
  }
  int64_t writeGatheredAt(int fd, const platform::HostSlice* slices, int count,
                          int64_t offset) override {
    Args a;
    a.fd = fd;
    a.offset = offset;
    // The slices are joined so that the hooks see one run of bytes, as for writeAt. The buffer
    // must outlive pass(), because done() may still read it through a.data.
    std::vector<char> joined;
    for (int i = 0; i < count; ++i) {
      const char* bytes = static_cast<const char*>(slices[i].data);
      joined.insert(joined.end(), bytes, bytes + slices[i].size);
    }
    a.data = joined.data();
    a.size = joined.size();
    return pass(Call::writeGatheredAt, a, [&] {
      // An untouched size keeps the real gathered write under test. A lowered one may end inside a
      // slice, so the joined bytes are written instead: slices of 4096 and 1000 bytes make 5096,
      // halved to 2548, which ends within the first slice.
      if (a.size == joined.size()) return real().writeGatheredAt(fd, slices, count, offset);
      return real().writeAt(fd, joined.data(), a.size, offset);  // a part only
    });
  }
  int sync(int fd) override {
    return onFd(Call::sync, fd, [&] { return real().sync(fd); });
  }
  int lockExclusive(int fd) override {
    return onFd(Call::lockExclusive, fd, [&] { return real().lockExclusive(fd); });
  }
  int unlock(int fd) override { return onFd(Call::unlock, fd, [&] { return real().unlock(fd); }); }
  int syncData(int fd) override {
    return onFd(Call::syncData, fd, [&] { return real().syncData(fd); });
  }
  int syncFileSystem(int fd) override {
    return onFd(Call::syncFileSystem, fd, [&] { return real().syncFileSystem(fd); });
  }
  int checkWrittenData(int fd) override {
    return onFd(Call::checkWrittenData, fd, [&] { return real().checkWrittenData(fd); });
  }
  void startWriteback(int fd) override {
    // The call returns nothing, so the lambda supplies a 0 for done(), and the -1 of a refusal is
    // dropped: the writeback is then not started and the caller is not told.
    onFd(Call::startWriteback, fd, [&] {
      real().startWriteback(fd);
      return 0;
    });
  }
  int resize(int fd, int64_t size) override {
    Args a;
    a.fd = fd;
    // The new length travels in `offset`; Replay in crash_model.h reads it from there when it
    // resizes a file.
    a.offset = size;
    return static_cast<int>(pass(Call::resize, a, [&] { return real().resize(fd, size); }));
  }
  int infoOf(int fd, platform::HostFileInfo& info) override {
    return onFd(Call::infoOf, fd, [&] { return real().infoOf(fd, info); });
  }
  int infoAt(const std::string& path, platform::HostFileInfo& info, bool followLinks) override {
    // The hooks see the path but not followLinks, so they cannot tell a question about a link from
    // one about its target.
    return onPath(Call::infoAt, path, [&] { return real().infoAt(path, info, followLinks); });
  }
  int setModified(int fd, int64_t seconds) override {
    return onFd(Call::setModified, fd, [&] { return real().setModified(fd, seconds); });
  }
  int setPermissions(int fd, uint32_t permissions) override {
    return onFd(Call::setPermissions, fd, [&] { return real().setPermissions(fd, permissions); });
  }
  int setOwner(int fd, uint32_t owner, uint32_t group) override {
    return onFd(Call::setOwner, fd, [&] { return real().setOwner(fd, owner, group); });
  }
  int duplicate(int fd) override {
    return onFd(Call::duplicate, fd, [&] { return real().duplicate(fd); });
  }
  int lockAlone(int fd) override {
    return onFd(Call::lockAlone, fd, [&] { return real().lockAlone(fd); });
  }
  int lockFolder(int fd, bool shared) override {
    return onFd(Call::lockFolder, fd, [&] { return real().lockFolder(fd, shared); });
  }
  int mayWrite(const std::string& path) override {
    return onPath(Call::mayWrite, path, [&] { return real().mayWrite(path); });
  }
  int rename(const std::string& from, const std::string& to) override {
    return onPaths(Call::rename, from, to, [&] { return real().rename(from, to); });
  }
  int renameNoReplace(const std::string& from, const std::string& to) override {
    return onPaths(Call::renameNoReplace, from, to,
                   [&] { return real().renameNoReplace(from, to); });
  }
  int link(const std::string& from, const std::string& to) override {
    return onPaths(Call::link, from, to, [&] { return real().link(from, to); });
  }
  int remove(const std::string& path) override {
    return onPath(Call::remove, path, [&] { return real().remove(path); });
  }
  int listFolder(const std::string& dir, std::vector<std::string>& names) override {
    return onPath(Call::listFolder, dir, [&] { return real().listFolder(dir, names); });
  }
  std::string currentFolder() override {
    std::string folder;
    Args a;
    // An empty name counts as failure and is reported to done() as -1. A refusal leaves `folder`
    // empty too, so the caller handles both in the same way.
    pass(Call::currentFolder, a, [&] {
      folder = real().currentFolder();
      return folder.empty() ? -1 : 0;
    });
    return folder;
  }
  std::string executablePath(const char* argv0) override {
    std::string path;
    Args a;
    pass(Call::executablePath, a, [&] {
      path = real().executablePath(argv0);
      return path.empty() ? -1 : 0;
    });
    return path;
  }
  bool localTime(int64_t seconds, std::tm& local) override {
    Args a;
    // The bool becomes 0 or -1 for the hooks and is turned back by the comparison. On a refusal
    // the result is false and `local` is left untouched.
    return pass(Call::localTime, a, [&] { return real().localTime(seconds, local) ? 0 : -1; }) == 0;
  }
  bool fromLocalTime(std::tm& local, int64_t& seconds) override {
    Args a;
    return pass(Call::fromLocalTime, a,
                [&] { return real().fromLocalTime(local, seconds) ? 0 : -1; }) == 0;
  }
  std::FILE* makeStream(void* cookie, const platform::HostStreamCalls& calls, const char* mode,
                        bool singleThread) override {
    std::FILE* stream = nullptr;
    Args a;
    // After a refusal the stream is still null, the same answer as when the real host makes none.
    pass(Call::makeStream, a, [&] {
      stream = real().makeStream(cookie, calls, mode, singleThread);
      return stream ? 0 : -1;
    });
    return stream;
  }
  // Like isTerminal and processorCount below, this skips the hooks; counted() in failing_host.h
  // leaves out the same calls, and the two must agree.
  int standardOutput() override { return real().standardOutput(); }
  bool isTerminal(int fd) override { return real().isTerminal(fd); }
  int captureStandardOutput() override {
    Args a;
    return static_cast<int>(
        pass(Call::captureStandardOutput, a, [&] { return real().captureStandardOutput(); }));
  }
  int processorCount() override { return real().processorCount(); }
  int startWorker(const std::function<int(int channel)>& body, const std::vector<int>& closeInChild,
                  platform::HostWorker& started) override {
    Args a;
    return static_cast<int>(pass(Call::startWorker, a,
                                 [&] { return real().startWorker(body, closeInChild, started); }));
  }
  int64_t send(int channel, const void* data, std::size_t size) override {
    Args a;
    a.fd = channel;
    a.size = size;
    // `part` applies to send as well as to file writes, so a message may go out cut in half and
    // the sender has to cope with a short count.
    return pass(Call::send, a, [&] { return real().send(channel, data, a.size); });
  }
  int64_t receive(int channel, void* into, std::size_t size) override {
    Args a;
    a.fd = channel;
    a.size = size;
    return pass(Call::receive, a, [&] { return real().receive(channel, into, a.size); });
  }
  int waitForChannels(const std::vector<int>& channels, std::vector<bool>& ready) override {
    Args a;
    return static_cast<int>(
        pass(Call::waitForChannels, a, [&] { return real().waitForChannels(channels, ready); }));
  }
  int waitForWorker(int64_t id, int& status) override {
    Args a;
    return static_cast<int>(
        pass(Call::waitForWorker, a, [&] { return real().waitForWorker(id, status); }));
  }
  void onEveryFork(void (*handler)()) override { real().onEveryFork(handler); }
  // What the host tells the layer about itself, passed on without counting.
  bool hasDriveLetters() override { return real().hasDriveLetters(); }
  std::string shortNameOf(const std::string& path) override { return real().shortNameOf(path); }
  std::string storedNameOf(const std::string& path) override { return real().storedNameOf(path); }
  std::string shareWithWorkers(const std::string& name, const std::string& made) override {
    return real().shareWithWorkers(name, made);
  }
  // A host whose C library makes no streams over calls (Windows) gives streams
  // of its own over the descriptor: the hooks see their open and close, not
  // their reads and writes.
  std::FILE* descriptorStream(int fd, const char* mode, bool singleThread) override {
    return real().descriptorStream(fd, mode, singleThread);
  }
  void catchStopRequests() override {
    Args a;
    pass(Call::catchStopRequests, a, [&] {
      real().catchStopRequests();
      return 0;
    });
  }
  // Asked between the records of a copy: passed on without counting.
  int stopRequest() override { return real().stopRequest(); }
  int passStopRequest(int64_t worker, int signal) override {
    Args a;
    return static_cast<int>(
        pass(Call::passStopRequest, a, [&] { return real().passStopRequest(worker, signal); }));
  }
  int waitForConsoleInput() override {
    Args a;
    return static_cast<int>(
        pass(Call::waitForConsoleInput, a, [&] { return real().waitForConsoleInput(); }));
  }
  [[noreturn]] void exitNow(int status) override {
    // The hooks are passed by, since done() could not run after a call that does not return.
    real().exitNow(status);
    std::abort();  // not reached: the real host's exitNow does not return
  }

 protected:
#ifdef _WIN32
  static platform::Host& real() { return platform::windowsHost(); }
#else
  // Static and outside the hooks, so a derived host can ask the real one something from within
  // admit without being counted or failed itself, as FailingHost::onFolder does.
  static platform::Host& real() { return platform::posixHost(); }
#endif

  // The common path: admit, the real call, then done. The result is widened to 64 bits so that
  // byte counts and offsets fit; callers that return int narrow it again.
  template <typename F>
  int64_t pass(Call call, Args& a, F&& f) {
    // A refusal returns at once with the errno that admit set, and done() is not called, so a
    // recording holds only calls that went ahead.
    if (!admit(call, a)) return -1;
    const int64_t result = static_cast<int64_t>(f());
    // Saved directly after the real call, because done() may do work that changes errno, and the
    // caller must see the value the real host left.
    const int error = errno;
    done(call, a, result);
    errno = error;
    return result;
  }
  // The second half of pass() for close, which asks admit on its own; errno is kept around the
  // hook for the same reason.
  int onDone(Call call, const Args& a, int result) {
    const int error = errno;
    done(call, a, result);
    errno = error;
    return result;
  }
  template <typename F>
  int onFd(Call call, int fd, F&& f) {
    // The Args lives on this stack frame, so a hook must not keep a pointer to it; the same holds
    // for onPath and onPaths.
    Args a;
    a.fd = fd;
    return static_cast<int>(pass(call, a, f));
  }
  template <typename F>
  int onPath(Call call, const std::string& path, F&& f) {
    Args a;
    a.path = &path;
    return static_cast<int>(pass(call, a, f));
  }
  template <typename F>
  int onPaths(Call call, const std::string& from, const std::string& to, F&& f) {
    Args a;
    a.path = &from;
    a.to = &to;
    return static_cast<int>(pass(call, a, f));
  }
};

}  // namespace test_host
