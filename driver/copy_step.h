// The copy step of the batch: copyDrawing(drawingPath, tempPath) turns one
// drawing into a complete new drawing under the temporary name. The batch calls
// it only through a CopyStep, so tests supply a stand-in and the copy pass of the
// drawing library is bound in by makeCopyStep without any change to the batch.
#pragma once

#include <cstdint>
#include <functional>

namespace driver {

struct Settings;
struct BatchOptions;

// 1 when the new drawing under tempPath is complete, 0 when it was not made (the
// step has then reported why). A failed write ends the program (ProgramExit).
using CopyStep = std::function<int16_t(const char* drawingPath, const char* tempPath)>;

// The program's copy step, reading the run-wide settings and options.
CopyStep makeCopyStep(const Settings& settings, const BatchOptions& options);

}  // namespace driver
