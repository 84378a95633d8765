// The reason of the layer's last failed call, kept per thread for `lastError`.
// Internal to platform/.
#pragma once

namespace platform {

// Keeps `error` (an errno value) as the reason of the failure being reported.
void noteError(int error);

}  // namespace platform
