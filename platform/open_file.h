// Opening an existing regular file for reading. Internal to platform/.
#pragma once

namespace platform::host {

// Descriptor of the existing regular file at a host path opened read-only, or -1.
// A directory, a device or a pipe is refused (and a pipe never blocks the open).
int openRegularForReading(const char* hostPath);

}  // namespace platform::host
