// Buffered streams. Reading modes open an existing regular file; writing modes
// create or truncate the file spelled after its siblings, or write to an existing
// entry of that name (a character device such as \DEV\FULL included); a file
// this process owns is written through the descriptor it keeps.
#include <cerrno>
#include <cstring>

#include "platform/dos.h"
#include "platform/host/host.h"
#include "platform/last_error.h"
#include "platform/open_file.h"
#include "platform/owned_files.h"
#include "platform/resolve.h"

namespace platform {
namespace {

bool updates(const char* mode) { return std::strchr(mode, '+') != nullptr; }

// A stream over an open descriptor; its failure noted as the last error.
std::FILE* noted(std::FILE* stream) {
  if (stream == nullptr) noteError(errno);
  return stream;
}

}  // namespace

std::FILE* openStream(const char* dosName, const char* mode) {
  if (dosName == nullptr || mode == nullptr) return nullptr;
  Host& host = currentHost();
  if (mode[0] == 'r') {
    const std::string path = resolveExisting(dosName);
    if (path.empty()) return nullptr;
    int fd = host::openRegularForReading(path.c_str());
    if (fd < 0) return nullptr;
    // A read-only descriptor suits "r" and "rb"; an update mode needs its own open.
    if (updates(mode)) {
      host.close(fd);
      fd = host.open(path, kOpenReadWrite, 0);
      if (fd < 0) return noted(nullptr);
    }
    return noted(host::streamOver(fd, mode, false));
  }
  if (mode[0] == 'w' || mode[0] == 'a') {
    const std::string path = resolveForCreate(dosName);
    if (path.empty()) return nullptr;
    // A file this process owns is written through its own descriptor.
    if (const int fd = owned::duplicate(path); fd >= 0) {
      if (mode[0] != 'w' || host.resize(fd, 0) == 0) return noted(host::streamOver(fd, mode, false));
      noteError(errno);
      host.close(fd);
      return nullptr;
    }
    resolve::beforeChange(path);
    const unsigned access = updates(mode) ? kOpenReadWrite : kOpenWrite;
    const unsigned how = access | kOpenCreate | (mode[0] == 'w' ? kOpenTruncate : kOpenAppend);
    const int fd = host.open(path, how, 0666);
    if (fd < 0) return noted(nullptr);
    resolve::noteAdded(path);
    return noted(host::streamOver(fd, mode, false));
  }
  noteError(EINVAL);
  return nullptr;
}

}  // namespace platform
