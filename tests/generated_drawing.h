// Valid drawings made for a test by the project's own writer (tools/lib), and the
// positions of their sections as the file prefix gives them.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "driver/library_start.h"
#include "tools/lib/drawing_maker.h"

namespace generated {

// Writes a drawing of the version index at a host path; of about `targetSize`
// bytes (the whole file) when non-zero, else the maker's default content, with
// `extraBlocks` block definitions beyond the fixed ones. Starts and stops the
// library around the write.
inline bool make(const std::string& hostPath, int16_t version, int64_t targetSize = 0,
                 uint64_t seed = 1, int32_t extraBlocks = 0) {
  if (driver::startLibrary() != 1) {
    driver::stopLibrary();
    return false;
  }
  tools::DrawingPlan plan;
  plan.version = version;
  plan.targetSize = targetSize;
  plan.seed = seed;
  plan.extraBlocks = extraBlocks;
  plan.output = hostPath;
  bool made = tools::makeDrawing(plan);
  driver::stopLibrary();
  return made;
}

inline std::string bytes(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// File offsets of the sections, from the prefix: entities (0x14, 0x18), block
// definitions (start 0x1C, size 0x20 without its two flag bits) and the LAYER and
// STYLE tables (the start in the descriptors at 0x36 and 0x40).
struct Layout {
  int64_t entitiesStart = 0, entitiesEnd = 0;
  int64_t layersStart = 0, stylesStart = 0;
  int64_t blocksStart = 0, blocksEnd = 0;
  int64_t fileSize = 0;
};

inline Layout layoutOf(const std::string& file) {
  auto u32 = [&file](std::size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(file.at(at + i));
    return v;
  };
  Layout l;
  l.entitiesStart = u32(0x14);
  l.entitiesEnd = u32(0x18);
  l.blocksStart = u32(0x1C);
  l.blocksEnd = l.blocksStart + (u32(0x20) & 0x3FFFFFFF);
  l.layersStart = u32(0x36 + 6);
  l.stylesStart = u32(0x40 + 6);
  l.fileSize = static_cast<int64_t>(file.size());
  return l;
}

}  // namespace generated
