// The process side of the DOS services: current drive, environment, program path
// and console input.
#include <unistd.h>

#include <cstdlib>

#include "platform/dos.h"
#include "platform/resolve.h"

namespace platform {

char currentDrive() { return 'C'; }

const char* getEnv(const char* name) { return name == nullptr ? nullptr : std::getenv(name); }

std::string programPath(const char* argv0) {
  std::string host(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", host.data(), host.size() - 1);
  if (length > 0) {
    host.resize(static_cast<std::size_t>(length));
  } else {
    if (argv0 == nullptr) return {};
    char* full = realpath(argv0, nullptr);
    if (full == nullptr) return argv0;
    host = full;
    std::free(full);
  }
  return resolve::dosPathOf(host);
}

bool readConsoleLine(char* buffer, std::size_t size) {
  std::fflush(stdout);
  std::size_t kept = 0;
  bool any = false;
  bool lastKept = false;  // the character read last went into the buffer
  int c = 0;
  while ((c = std::fgetc(stdin)) != EOF) {
    any = true;
    if (c == '\n') break;
    lastKept = kept + 1 < size;
    if (lastKept) buffer[kept++] = static_cast<char>(c);
  }
  // A line from a DOS-style terminal or a CRLF file ends in "\r\n": drop the '\r'.
  if (c == '\n' && lastKept && buffer[kept - 1] == '\r') --kept;
  if (size > 0) buffer[kept] = '\0';
  return any;
}

}  // namespace platform
