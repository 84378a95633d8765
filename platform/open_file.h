// Opening an existing regular file for reading, and streams over descriptors.
// Internal to platform/.
#pragma once

#include <cstdio>

namespace platform::host {

// Descriptor of the existing regular file at a host path opened read-only, or -1.
// A directory, a device or a pipe is refused (and a pipe never blocks the open).
int openRegularForReading(const char* hostPath);

// A stream in `mode` over a descriptor of the host, which it then owns (closed
// with the stream, or at once when no stream can be made). `singleThread`: only
// one thread uses the stream, so it takes no lock.
std::FILE* streamOver(int fd, const char* mode, bool singleThread);

}  // namespace platform::host
