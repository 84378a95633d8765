// Operating-system file handles for input drawings.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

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

int32_t readHandle(int handle, void* buffer, uint32_t size) {
  constexpr uint32_t kLargest = std::numeric_limits<int32_t>::max();
  if (size > kLargest) size = kLargest;
  auto* bytes = static_cast<char*>(buffer);
  uint32_t done = 0;
  while (done < size) {
    const ssize_t got = read(handle, bytes + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<uint32_t>(got);
  }
  return static_cast<int32_t>(done);
}

bool seekHandle(int handle, int32_t position) {
  if (position < 0) return false;
  return lseek(handle, position, SEEK_SET) == static_cast<off_t>(position);
}

int closeHandle(int handle) { return close(handle) == 0 ? 0 : -1; }

int64_t handleSize(int handle) {
  struct stat info {};
  if (fstat(handle, &info) != 0) return -1;
  return static_cast<int64_t>(info.st_size);
}

}  // namespace platform
