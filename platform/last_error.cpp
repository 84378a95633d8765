// The last error of the DOS layer (the host's errno of the call that failed),
// and whether standard output is a terminal.
#include "platform/last_error.h"

#include "platform/dos.h"
#include "platform/host/host.h"

namespace platform {
namespace {

thread_local int gLastError = 0;

}  // namespace

void noteError(int error) { gLastError = error; }

int lastError() { return gLastError; }

bool outputIsTerminal() {
  Host& host = currentHost();
  return host.isTerminal(host.standardOutput());
}

}  // namespace platform
