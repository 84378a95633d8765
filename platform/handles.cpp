// Operating-system file handles for input drawings.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>

#include "platform/dos.h"
#include "platform/open_file.h"

namespace platform {

namespace host {
int openRegularForReading(const char* hostPath) {
  const int fd = open(hostPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return -1;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(fd);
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
    const ssize_t got = pread(handle, into + done, n - done, static_cast<off_t>(at + done));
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
  const off_t at = lseek(handle, 0, SEEK_CUR);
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
  if (position < 0 || fcntl(handle, F_GETFD) < 0) return false;
  readerOf(handle).position = position;
  return true;
}

int closeHandle(int handle) {
  readers().erase(handle);
  return close(handle) == 0 ? 0 : -1;
}

int64_t handleSize(int handle) {
  struct stat info {};
  if (fstat(handle, &info) != 0) return -1;
  return static_cast<int64_t>(info.st_size);
}

}  // namespace platform
