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
  int64_t targetSize = 0;    // bytes of the whole file to aim for; 0 = use entityCount
  int64_t entityCount = 200;  // entities of the entities section (groups count as one)
  uint64_t seed = 1;
  // Block definitions beyond the fixed ones (each a line and its ENDBLK, named
  // B1, B2...). Their bytes come on top of targetSize.
  int32_t extraBlocks = 0;
  // Entities mostly of the smallest records: lines, points and polylines of many
  // vertices.
  bool smallRecords = false;
  // Each extra block definition holds a polyline of a few vertices (closed by its
  // SEQEND) in place of its line.
  bool polylineBlocks = false;
  std::string output;        // DOS name (a host path works as a name on drive C:)
};

// The most extraBlocks: a BLOCK table is counted in 16 bits.
constexpr int32_t kMaxExtraBlocks = 32000;

// The largest targetSize: file addresses are 32-bit signed longs.
constexpr int64_t kMaxDrawingSize = 2000LL << 20;

// True when the drawing was written completely. A drawing with a targetSize is
// at least that large (when the size is above the fixed tables and block
// definitions, about 3 to 6 KB) and larger by at most one entity group.
bool makeDrawing(const DrawingPlan& plan);

}  // namespace tools
