// Operating-system file handles for input drawings.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>

#include "platform/dos.h"
#include "platform/host/host.h"
#include "platform/last_error.h"
#include "platform/open_file.h"

namespace platform {

namespace host {
int openRegularForReading(const char* hostPath) {
  Host& host = currentHost();
  const int fd = host.open(hostPath, kOpenRead | kOpenNoBlock, 0);
  if (fd < 0) {
    noteError(errno);
    return -1;
  }
  HostFileInfo info;
  if (host.infoOf(fd, info) != 0 || info.kind != HostKind::regular || host.setBlocking(fd) != 0) {
    const int error = errno;
    host.close(fd);
    if (info.kind == HostKind::directory)
      noteError(EISDIR);
    else
      noteError(info.kind == HostKind::regular ? error : EINVAL);
    return -1;
  }
  return fd;
}
}  // namespace host

int openRead(const char* dosName) {
  const std::string path = resolveExisting(dosName);
  if (path.empty()) return -1;
  return host::openRegularForReading(path.c_str());
}

namespace {

// Reads of a handle go through buffers of 64 KiB, each filled by one pread, so the
// paged reader's many small reads (4 KiB pages, one after the other) cost few
// system calls. There are two, so that reading that goes back and forth between
// two parts of a file (a table and the records it points to) keeps both at hand;
// a miss refills the one used least lately. A read reaching past the buffered
// bytes asks the system again, so a file that grows is seen; bytes already
// buffered are not read again while the position stays within them, as with the
// pages of the paged reader itself. The handle's own file offset is not used:
// positions are kept here.
constexpr uint32_t kReadBufferSize = 64 * 1024;
constexpr int kReadBuffers = 2;

struct ReadBuffer {
  int64_t start = 0;
  uint32_t length = 0;
  uint64_t used = 0;  // the reader's use count at its last use
  std::unique_ptr<char[]> bytes;
};

struct HandleReader {
  int64_t position = 0;
  uint64_t uses = 0;
  ReadBuffer buffers[kReadBuffers];

  // The buffer that holds the byte at the position, or null.
  ReadBuffer* holding() {
    for (ReadBuffer& b : buffers) {
      const int64_t offset = position - b.start;
      if (offset >= 0 && offset < b.length) return &b;
    }
    return nullptr;
  }
  ReadBuffer& leastUsed() {
    ReadBuffer* pick = &buffers[0];
    for (ReadBuffer& b : buffers)
      if (b.used < pick->used) pick = &b;
    return *pick;
  }
};

std::unordered_map<int, HandleReader>& readers() {
  static std::unordered_map<int, HandleReader> open;
  return open;
}

// pread until n bytes or the end of the file; the count, or -1.
int64_t readAt(int handle, char* into, uint32_t n, int64_t at) {
  uint32_t done = 0;
  while (done < n) {
    const int64_t got = currentHost().readAt(handle, into + done, n - done, at + done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<uint32_t>(got);
  }
  return done;
}

HandleReader& readerOf(int handle) {
  auto found = readers().find(handle);
  if (found != readers().end()) return found->second;
  HandleReader& r = readers()[handle];
  const int64_t at = currentHost().offsetOf(handle);
  r.position = at > 0 ? at : 0;
  return r;
}

}  // namespace

int32_t readHandle(int handle, void* buffer, uint32_t size) {
  constexpr uint32_t kLargest = std::numeric_limits<int32_t>::max();
  if (size > kLargest) size = kLargest;
  HandleReader& r = readerOf(handle);
  auto* bytes = static_cast<char*>(buffer);
  uint32_t done = 0;
  while (done < size) {
    if (ReadBuffer* b = r.holding()) {
      const int64_t offset = r.position - b->start;
      const uint32_t part = std::min(size - done, static_cast<uint32_t>(b->length - offset));
      std::memcpy(bytes + done, b->bytes.get() + offset, part);
      b->used = ++r.uses;
      done += part;
      r.position += part;
      continue;
    }
    const uint32_t rest = size - done;
    if (rest >= kReadBufferSize) {  // a large read goes straight to the caller
      const int64_t got = readAt(handle, bytes + done, rest, r.position);
      if (got < 0) return -1;
      done += static_cast<uint32_t>(got);
      r.position += got;
      break;
    }
    ReadBuffer& b = r.leastUsed();
    if (!b.bytes) b.bytes.reset(new char[kReadBufferSize]);
    const int64_t got = readAt(handle, b.bytes.get(), kReadBufferSize, r.position);
    b.start = r.position;
    b.length = got > 0 ? static_cast<uint32_t>(got) : 0;
    b.used = ++r.uses;
    if (got < 0) return -1;
    if (got == 0) break;
  }
  return static_cast<int32_t>(done);
}

bool seekHandle(int handle, int32_t position) {
  if (position < 0 || !currentHost().isOpen(handle)) return false;
  readerOf(handle).position = position;
  return true;
}

int closeHandle(int handle) {
  readers().erase(handle);
  return currentHost().close(handle) == 0 ? 0 : -1;
}

int64_t handleSize(int handle) {
  HostFileInfo info;
  if (currentHost().infoOf(handle, info) != 0) return -1;
  return info.size;
}

}  // namespace platform
