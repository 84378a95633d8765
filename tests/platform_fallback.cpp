// Host file calls for the tests while the DOS-services layer is not in the tree:
// weak definitions that take the name as a host path. The layer's own definitions
// replace them as soon as it is linked in.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos.h"

namespace platform {

__attribute__((weak)) int openRead(const char* dosName) { return ::open(dosName, O_RDONLY); }

__attribute__((weak)) int32_t readHandle(int handle, void* buffer, uint32_t size) {
  return static_cast<int32_t>(::read(handle, buffer, size));
}

__attribute__((weak)) bool seekHandle(int handle, int32_t position) {
  return position >= 0 && ::lseek(handle, position, SEEK_SET) == position;
}

__attribute__((weak)) int closeHandle(int handle) { return ::close(handle); }

__attribute__((weak)) int64_t handleSize(int handle) {
  struct stat st {};
  return ::fstat(handle, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

__attribute__((weak)) std::FILE* openStream(const char* dosName, const char* mode) {
  return std::fopen(dosName, mode);
}

}  // namespace platform
