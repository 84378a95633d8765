// The process side of the DOS services: current drive, environment, program path
// and console input.
#include <cstdlib>

#include "platform/dos.h"
#include "platform/host/host.h"
#include "platform/resolve.h"
#include "platform/stop_signals.h"

namespace platform {
namespace {

// Waits until standard input has something to read (or its end, or an error: the
// read then says which); false when a stop signal has come. Without caught stop
// signals there is nothing to wait for but the read itself.
bool inputOrNoStop() {
  if (!stopSignalsCaught()) return true;
  while (stopSignal() == 0) {
    const int ready = currentHost().waitForConsoleInput();
    if (ready != 0) return stopSignal() == 0;  // readable, or a failure the read reports
  }
  return false;
}

}  // namespace

// The drive of the current folder on a host with drive letters ("X:/..."), else C:.
char currentDrive() {
  Host& host = currentHost();
  if (!host.hasDriveLetters()) return 'C';
  const std::string cwd = host.currentFolder();
  return cwd.size() >= 2 && cwd[1] == ':' ? cwd[0] : 'C';
}

const char* getEnv(const char* name) { return name == nullptr ? nullptr : std::getenv(name); }

std::string sharedWithWorkers(const char* name, const std::string& made) {
  return currentHost().shareWithWorkers(name, made);
}

std::string programPath(const char* argv0) {
  const std::string host = currentHost().executablePath(argv0);
  if (host.empty()) return argv0 != nullptr ? argv0 : std::string();
  return resolve::dosPathOf(host);
}

bool readConsoleLine(char* buffer, std::size_t size) {
  std::fflush(stdout);
  std::size_t kept = 0;
  bool any = false;
  bool lastKept = false;  // the character read last went into the buffer
  int c = 0;
  while (inputOrNoStop() && (c = std::fgetc(stdin)) != EOF) {
    any = true;
    if (c == '\n') break;
    lastKept = kept + 1 < size;
    if (lastKept) buffer[kept++] = static_cast<char>(c);
  }
  // A line cut short by a stop signal is no answer.
  if (c != '\n' && stopSignal() != 0) {
    kept = 0;
    any = false;
  }
  // A line from a DOS-style terminal or a CRLF file ends in "\r\n": drop the '\r'.
  if (c == '\n' && lastKept && buffer[kept - 1] == '\r') --kept;
  if (size > 0) buffer[kept] = '\0';
  return any;
}

}  // namespace platform
