// Streams over a descriptor of the host: the C library's buffer in front, the
// host's reads and writes at a position kept here behind. A descriptor without
// positions (a pipe, a terminal) is read and written where it stands.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/host/host.h"
#include "platform/open_file.h"

namespace platform::host {
namespace {

struct HostStream {
  int fd;
  bool positioned;  // the descriptor has positions
  bool append;
  int64_t position = 0;
};

int64_t readStream(void* cookie, char* into, std::size_t size) {
  auto& s = *static_cast<HostStream*>(cookie);
  for (;;) {
    const int64_t got = currentHost().readAt(s.fd, into, size, s.positioned ? s.position : -1);
    if (got < 0 && errno == EINTR) continue;
    if (got > 0) s.position += got;
    return got;
  }
}

int64_t writeStream(void* cookie, const char* data, std::size_t size) {
  auto& s = *static_cast<HostStream*>(cookie);
  Host& host = currentHost();
  if (s.append && s.positioned) {
    HostFileInfo info;
    if (host.infoOf(s.fd, info) != 0) return -1;
    s.position = info.size;
  }
  std::size_t done = 0;
  while (done < size) {
    const int64_t written =
        host.writeAt(s.fd, data + done, size - done, s.positioned ? s.position : -1);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = EIO;
      return done > 0 ? static_cast<int64_t>(done) : -1;
    }
    done += static_cast<std::size_t>(written);
    s.position += written;
  }
  return static_cast<int64_t>(done);
}

int seekStream(void* cookie, int64_t* position, int whence) {
  auto& s = *static_cast<HostStream*>(cookie);
  if (!s.positioned) {
    errno = ESPIPE;
    return -1;
  }
  int64_t base = 0;
  if (whence == SEEK_CUR) {
    base = s.position;
  } else if (whence == SEEK_END) {
    HostFileInfo info;
    if (currentHost().infoOf(s.fd, info) != 0) return -1;
    base = info.size;
  } else if (whence != SEEK_SET) {
    errno = EINVAL;
    return -1;
  }
  const int64_t target = base + *position;
  if (target < 0) {
    errno = EINVAL;
    return -1;
  }
  s.position = target;
  *position = target;
  return 0;
}

int closeStream(void* cookie) {
  auto* s = static_cast<HostStream*>(cookie);
  const int closed = currentHost().close(s->fd);
  delete s;
  return closed == 0 ? 0 : -1;
}

}  // namespace

std::FILE* streamOver(int fd, const char* mode, bool singleThread) {
  Host& host = currentHost();
  if (std::FILE* own = host.descriptorStream(fd, mode, singleThread)) return own;
  const int64_t at = host.offsetOf(fd);
  // A descriptor without positions says so (ESPIPE); any other failure is one.
  if (at < 0 && errno != ESPIPE) {
    host.close(fd);
    return nullptr;
  }
  auto* s = new HostStream{fd, at >= 0, std::strchr(mode, 'a') != nullptr, at > 0 ? at : 0};
  std::FILE* stream = host.makeStream(
      s, HostStreamCalls{readStream, writeStream, seekStream, closeStream}, mode, singleThread);
  if (stream == nullptr) {
    delete s;
    host.close(fd);
  }
  return stream;
}

}  // namespace platform::host
