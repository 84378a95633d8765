// Outputs on a device that refuses every byte (/dev/full): whether the host has
// one, and the release of an output that could not be finished.
#pragma once

#include <cstdio>

#include "frame/library_state.h"
#include "io/allocation.h"
#include "io/paged_file.h"

namespace full_device {

constexpr const char* kPath = "/dev/full";
#ifdef _WIN32
constexpr const char* kMissing = "Windows has no device that refuses every write as full (/dev/full)";
#else
constexpr const char* kMissing = "no /dev/full";
#endif

inline bool available() {
#ifdef _WIN32
  return false;  // Windows has no such device
#endif
  std::FILE* probe = std::fopen(kPath, "w+b");
  if (probe) std::fclose(probe);
  return probe != nullptr;
}

// finishDrawing keeps an output open when its closing sections are refused.
inline void discardOutput(dwg::DrawingHandle h) {
  dwg::LibraryState& L = dwg::lib();
  if (!L.drawings[h]) return;
  if (L.drawings[h]->out.file) std::fclose(L.drawings[h]->out.file);
  dwg::deleteRecord(L.drawings[h]);
  dwg::deleteRecord(L.drawingInfo[h]);
  dwg::bufferRelease(h);
}

}  // namespace full_device
