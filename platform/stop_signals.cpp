// The stop signals as the DOS layer and the program see them: caught by the host,
// noted there, named here.
#include "platform/stop_signals.h"

#include <csignal>
#include <cstdio>

#include "platform/host/host.h"
#ifdef _WIN32
#include "platform/win32/stop_requests.h"
#endif

namespace platform {
namespace {

bool gCaught = false;

}  // namespace

void catchStopSignals() {
  if (gCaught) return;
  gCaught = true;
  // Without a buffer a wait for console input can be woken before each read.
  std::setvbuf(stdin, nullptr, _IONBF, 0);
  currentHost().catchStopRequests();
}

bool stopSignalsCaught() { return gCaught; }

int stopSignal() { return gCaught ? currentHost().stopRequest() : 0; }

const char* stopSignalName(int signal) {
#ifdef _WIN32
  if (const char* name = win32::consoleStopName(signal)) return name;
#endif
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
#ifdef SIGHUP
    case SIGHUP:
      return "SIGHUP";
#endif
    default:
      return "signal";
  }
}

}  // namespace platform
