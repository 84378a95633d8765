// Whole appends to a shared text file (a change log): every append is one write
// on a descriptor opened for appending, made under an exclusive advisory lock
// that every writer of the file takes, so the rows of runs and worker processes
// appending at once never mix and a header is written only once.
#include <cerrno>

#include "platform/dos.h"
#include "platform/host/host.h"
#include "platform/host_fs.h"
#include "platform/resolve.h"

namespace platform {
namespace {

bool writeAll(Host& host, int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const int64_t n = host.writeAt(fd, text.data() + done, text.size() - done, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool lockExclusive(Host& host, int fd) {
  while (host.lockExclusive(fd) != 0)
    if (errno != EINTR) return false;
  return true;
}

}  // namespace

int appendWhole(const char* dosName, const std::string& header, const std::string& text) {
  Host& host = currentHost();
  bool exists = false;
  const std::string path = resolve::resolveTarget(dosName, exists);
  if (path.empty()) return -1;
  if (!exists) resolve::beforeChange(path);
  const int fd = host.open(path, kOpenWrite | kOpenAppend | kOpenCreate, 0666);
  if (fd < 0) return -1;
  if (!exists) resolve::noteAdded(path);
  bool ok = lockExclusive(host, fd);
  HostFileInfo info;
  if (ok && host.infoOf(fd, info) != 0) ok = false;
  if (ok && info.size == 0 && !header.empty()) ok = writeAll(host, fd, header);
  // The whole text in one write: a reader never sees a part of another
  // writer's text inside it, and a writer that does not lock still appends whole.
  if (ok) ok = writeAll(host, fd, text);
  host.unlock(fd);
  if (ok) ok = host::syncDescriptorData(fd);
  if (host.close(fd) != 0) ok = false;
  return ok ? 0 : -1;
}

}  // namespace platform
