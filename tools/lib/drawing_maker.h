// Makes a valid drawing of any version through the library's writer: layers,
// linetypes, styles with font paths, views (and UCS, viewports, APPIDs, a
// dimension style in later versions), block definitions with nested and
// attributed inserts and, in "AC1009", xref blocks and viewports with their VX
// entries; the entities section is filled with a mix of lines, arcs, circles,
// text, polylines, attributed inserts and dimensions up to a size or a count.
// The library must be started (driver::startLibrary).
#pragma once

#include <cstdint>
#include <string>

namespace tools {

struct DrawingPlan {
  int16_t version = 4;       // version index
  int64_t targetSize = 0;    // bytes of the entities section to aim for; 0 = use entityCount
  int64_t entityCount = 200;  // entities of the entities section (groups count as one)
  uint64_t seed = 1;
  std::string output;        // DOS name (a host path works as a name on drive C:)
};

// True when the drawing was written completely.
bool makeDrawing(const DrawingPlan& plan);

}  // namespace tools
