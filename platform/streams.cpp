// Buffered streams. Reading modes open an existing regular file; writing modes
// create or truncate the file spelled after its siblings, or write to an existing
// entry of that name (a character device such as \DEV\FULL included).
#include <unistd.h>

#include <cstring>

#include "platform/dos.h"
#include "platform/open_file.h"
#include "platform/resolve.h"

namespace platform {

std::FILE* openStream(const char* dosName, const char* mode) {
  if (dosName == nullptr || mode == nullptr) return nullptr;
  if (mode[0] == 'r') {
    const std::string path = resolveExisting(dosName);
    if (path.empty()) return nullptr;
    const int fd = host::openRegularForReading(path.c_str());
    if (fd < 0) return nullptr;
    // A read-only descriptor suits "r" and "rb"; an update mode needs its own open.
    if (std::strchr(mode, '+') == nullptr) {
      std::FILE* stream = fdopen(fd, mode);
      if (stream == nullptr) close(fd);
      return stream;
    }
    close(fd);
    return std::fopen(path.c_str(), mode);
  }
  if (mode[0] == 'w' || mode[0] == 'a') {
    const std::string path = resolveForCreate(dosName);
    if (path.empty()) return nullptr;
    resolve::beforeChange(path);
    std::FILE* stream = std::fopen(path.c_str(), mode);
    if (stream != nullptr) resolve::noteAdded(path);
    return stream;
  }
  return nullptr;
}

}  // namespace platform
