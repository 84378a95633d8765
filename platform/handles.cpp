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

// Reads of a handle go through a buffer of 64 KiB filled by one pread, so the
// paged reader's many small reads (4 KiB pages, one after the other) cost few
// system calls. A read reaching past the buffered bytes asks the system again, so
// a file that grows is seen; bytes already buffered are not read again while
// the position stays within them, as with the pages of the paged reader itself.
// The handle's own file offset is not used: positions are kept here.
constexpr uint32_t kReadBufferSize = 64 * 1024;

struct HandleReader {
  int64_t position = 0;
  int64_t bufferStart = 0;
  uint32_t buffered = 0;
  std::unique_ptr<char[]> buffer;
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
    const int64_t offset = r.position - r.bufferStart;
    if (offset >= 0 && offset < r.buffered) {
      const uint32_t part = std::min(size - done, static_cast<uint32_t>(r.buffered - offset));
      std::memcpy(bytes + done, r.buffer.get() + offset, part);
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
    if (!r.buffer) r.buffer.reset(new char[kReadBufferSize]);
    const int64_t got = readAt(handle, r.buffer.get(), kReadBufferSize, r.position);
    r.bufferStart = r.position;
    r.buffered = got > 0 ? static_cast<uint32_t>(got) : 0;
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
