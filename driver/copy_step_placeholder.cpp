// PLACEHOLDER copy step, until the copy pass of the drawing library is built:
// it makes no new drawing and reports every drawing as not copied, so the batch
// leaves every drawing untouched. The copy pass replaces this file with its own
// makeCopyStep.
#include <cstdio>

#include "driver/copy_step.h"

namespace driver {

CopyStep makeCopyStep(const Settings&, const BatchOptions&) {
  return [](const char* drawingPath, const char*) -> int16_t {
    std::printf("\nCopy pass not available: %s left unchanged\n", drawingPath);
    return 0;
  };
}

}  // namespace driver
