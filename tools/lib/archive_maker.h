// Makes a folder of drawings like an office archive: drawings of every version in
// a random mix, each of a random size in a range, named d00001.dwg, d00002.dwg,
// ... Deterministic from the seed. The library must be started.
#pragma once

#include <cstdint>
#include <string>

namespace tools {

struct ArchivePlan {
  int64_t count = 5000;
  int64_t minSize = 20 << 10;
  int64_t maxSize = 200 << 10;
  uint64_t seed = 1;
  std::string folder;  // an existing host folder (absolute, or relative to the current one)
};

// Name of the drawing number `index` (from 0) inside the folder: "d00001.dwg".
std::string archiveDrawingName(int64_t index);

// True when every drawing was written.
bool makeArchive(const ArchivePlan& plan);

}  // namespace tools
