// The archive maker: one drawing plan per drawing, drawn from the archive's seed.
#include "tools/lib/archive_maker.h"

#include <algorithm>
#include <cstdio>

#include "dwg/tables.h"
#include "tools/lib/drawing_maker.h"
#include "tools/lib/random.h"

namespace tools {

std::string archiveDrawingName(int64_t index) {
  char name[32];
  std::snprintf(name, sizeof name, "d%05lld.dwg", static_cast<long long>(index + 1));
  return name;
}

bool makeArchive(const ArchivePlan& plan) {
  if (plan.minSize > plan.maxSize || plan.count < 0 || plan.count > 99999) return false;
  Random random(plan.seed);
  const uint64_t span = static_cast<uint64_t>(plan.maxSize - plan.minSize) + 1;
  for (int64_t i = 0; i < plan.count; ++i) {
    DrawingPlan drawing;
    drawing.version = static_cast<int16_t>(random.below(dwg::AC1009 + 1));
    // At least 1, since a targetSize of 0 would ask for an entity count instead.
    drawing.targetSize = std::max<int64_t>(1, plan.minSize + static_cast<int64_t>(random.next() % span));
    drawing.seed = random.next();
    drawing.output = plan.folder + "/" + archiveDrawingName(i);
    if (!makeDrawing(drawing)) return false;
  }
  return true;
}

}  // namespace tools
