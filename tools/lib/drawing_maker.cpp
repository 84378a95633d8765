// The drawing maker: tables and block definitions of a fixed, realistic shape, and
// an entities section of random entities streamed one by one to the writer.
#include "tools/lib/drawing_maker.h"

#include <cstdio>
#include <cstring>

#include "driver/library_start.h"
#include "dwg/library.h"
#include "tools/lib/random.h"

namespace tools {
namespace {

using namespace dwg::entity;  // the entity type codes

// Also the range from which startEntity draws a layer index. writeTables writes exactly this many
// layers, so every index 0 to 7 has an entry; change both uses together.
constexpr int kLayerCount = 8;
constexpr int kLtypeCount = 3;
constexpr const char* kFonts[] = {"C:\\ACAD\\FONTS\\ROMANS.SHX", "TXT", "F:\\FONTS\\ITALIC.SHX",
                                  "D:GOTHIC.SHX"};
// Must not exceed the number of kFonts entries, since writeStyles reads kFonts[i] for each style
// and text() picks a style index below this count.
constexpr int kStyleCount = 4;
// Block definitions: DOOR (geometry), TITLE (attribute definitions), NEST (an
// insert of DOOR), *D0 (the block of the dimensions), and in "AC1009" the xref BASE.
enum BlockIndex { kDoor, kTitle, kNest, kDimBlock, kXref, kBlockSlots };
constexpr const char* kBlockNames[] = {"DOOR", "TITLE", "NEST", "*D0", "BASE"};
// Bytes that follow the entities section (tables, block definitions, and in
// "AC1009" the sentinels and the trailer), per version: the entities stop this
// far before the requested size so that the whole file comes out at that size.
constexpr int32_t kTailBytes[] = {2298, 2298, 2282, 2742, 4037};
// plan_.version indexes kTailBytes directly, so a version added after "AC1009" needs its own entry
// here.
static_assert(sizeof kTailBytes / sizeof kTailBytes[0] == dwg::AC1009 + 1);

// Writes one drawing through the library's shared records: each method clears a record, fills it
// and hands it to a writer call. The first failure clears ok_, which nothing sets again; from then
// on put() writes nothing and the later stages return early. The random draws come from the plan's
// seed in call order, so adding, removing or moving a draw changes every drawing made from a given
// seed.
class Maker {
 public:
  // Keeps a reference to the plan, which must therefore outlive the Maker.
  Maker(const DrawingPlan& plan, dwg::DrawingHandle out)
      : plan_(plan), out_(out), random_(plan.seed), rec_(driver::sharedRecords()) {}

  // The stages follow the order of the file. The entities come first and settle viewports_, which
  // the tables need. The handle seed comes last because the block definitions take handles too.
  bool run() {
    std::snprintf(rec_.header->menuName, sizeof rec_.header->menuName, "C:\\ACAD\\SUPPORT\\ACAD");
    rec_.header->handlesEnabled = plan_.version >= dwg::AC1006 ? 1 : 0;
    ok_ = dwg::writeHeader(out_, 1) && dwg::beginEntities(out_);
    writeEntities();
    writeTables();
    writeBlockDefinitions();
    storeHandleSeed();
    return ok_ && dwg::finishDrawing(out_);
  }

 private:
  bool later(int16_t version) const { return plan_.version >= version; }
  // kXref doubles as the count for versions without the xref: indexes 0 to 3 before "AC1009", 0 to
  // 4 in it. The first extra block takes the index after these.
  int blockCount() const { return later(dwg::AC1009) ? kBlockSlots : kXref; }
  int32_t written() { return dwg::outputPosition(out_); }

  // --- entities -------------------------------------------------------------
  void startEntity(uint8_t type) {
    dwg::EntityRecord& e = *rec_.entity;
    std::memset(&e, 0, sizeof e);
    std::memset(rec_.entityData, 0, sizeof *rec_.entityData);
    e.type = type;
    e.layerIndex = static_cast<int16_t>(random_.below(kLayerCount));
    e.linetypeIndex = random_.chance(70) ? 0x7FFF : static_cast<int16_t>(random_.below(kLtypeCount));
    e.color = random_.chance(60) ? 0 : static_cast<int16_t>(1 + random_.below(255));
    if (random_.chance(10)) e.thickness = random_.real(0, 10);
    if (later(dwg::AC1006)) assignHandle(e);
  }
  // Stores the handle right-aligned with its high byte first, and its length without leading zero
  // bytes. The first handle is 0x21: length 1, handle[7] = 0x21. Handle 0x100 has length 2,
  // handle[6] = 1 and handle[7] = 0.
  void assignHandle(dwg::EntityRecord& e) {
    uint64_t h = ++handle_;
    int length = 0;
    for (uint64_t v = h; v; v >>= 8) ++length;
    e.handleLength = static_cast<int16_t>(length);
    for (int i = 0; i < 8; ++i) e.handle[7 - i] = static_cast<uint8_t>(h >> (8 * i));
  }
  // Counts the entity even when the write is skipped or fails; ok_, not the count, tells whether
  // it reached the file.
  void put() {
    if (ok_ && !dwg::writeEntity(out_)) ok_ = false;
    ++entitiesWritten_;
  }
  void point3(double* p, double range) {
    p[0] = random_.real(-range, range);
    p[1] = random_.real(-range, range);
    // Before "AC1006" the test stops at later() and draws no random number, so the same seed gives
    // different drawings in different versions, beyond the flat z.
    p[2] = later(dwg::AC1006) && random_.chance(20) ? random_.real(-10, 10) : 0;
  }

  void line() {
    startEntity(kLine);
    point3(rec_.entityData->line.start, 1000);
    point3(rec_.entityData->line.end, 1000);
    put();
  }
  void circle() {
    startEntity(kCircle);
    point3(rec_.entityData->circle.center, 1000);
    rec_.entityData->circle.radius = random_.real(1, 100);
    put();
  }
  void arc() {
    startEntity(kArc);
    dwg::ArcData& a = rec_.entityData->arc;
    point3(a.center, 1000);
    a.radius = random_.real(1, 100);
    // The two ranges meet at 3, so the end angle is never below the start angle.
    a.startAngle = random_.real(0, 3);
    a.endAngle = random_.real(3, 6);
    put();
  }
  void point() {
    startEntity(kPoint);
    point3(rec_.entityData->point.point, 1000);
    put();
  }
  void text() {
    startEntity(kText);
    dwg::TextData& t = rec_.entityData->text;
    point3(t.insertion, 1000);
    t.options.height = random_.real(1, 5);
    t.options.widthFactor = 1;
    t.options.styleIndex = static_cast<uint8_t>(random_.below(kStyleCount));
    std::snprintf(t.text, sizeof t.text, "ROOM %d", random_.below(1000));
    put();
  }
  void polyline(int mostVertices = 7) {
    startEntity(kPolyline);
    rec_.entityData->polyline.flags = random_.chance(50) ? 1 : 0;
    put();
    // Gives 2 to mostVertices vertices: with the default 7, below(6) adds 0 to 5. mostVertices
    // must be at least 2.
    int vertices = 2 + random_.below(mostVertices - 1);
    for (int i = 0; i < vertices; ++i) {
      startEntity(kVertex);
      point3(rec_.entityData->vertex.location, 1000);
      // Flattens the vertex after point3 has made its draws, so z is 0 in every version.
      rec_.entityData->vertex.location[2] = 0;
      if (random_.chance(30)) rec_.entityData->vertex.bulge = random_.real(-1, 1);
      put();
    }
    startEntity(kSeqend);
    put();
  }
  // Only TITLE carries attributes; any other block gives a single INSERT. The tags repeat those of
  // the attribute definitions that writeBlockDefinitions puts in TITLE, so keep the two lists
  // alike.
  void attributedInsert(BlockIndex block) {
    startEntity(kInsert);
    dwg::InsertData& in = rec_.entityData->insert;
    in.hasAttributes = block == kTitle ? 0x80 : 0;
    in.blockIndex = static_cast<int16_t>(block);
    point3(in.insertion, 1000);
    in.xScale = in.yScale = in.zScale = random_.chance(50) ? 1 : random_.real(0.5, 2);
    in.rowCount = in.colCount = 1;
    put();
    // Reads the shared record through the reference, so it has to come before startEntity clears
    // that record for the first ATTRIB.
    if (!in.hasAttributes) return;
    for (const char* tag : {"NUMBER", "DATE"}) {
      startEntity(kAttrib);
      dwg::AttribData& a = rec_.entityData->attrib;
      point3(a.insertion, 1000);
      a.options.height = 2.5;
      a.options.widthFactor = 1;
      std::snprintf(a.tag, sizeof a.tag, "%s", tag);
      std::snprintf(a.value, sizeof a.value, "%d", random_.below(100000));
      put();
    }
    startEntity(kSeqend);
    put();
  }
  void dimension() {
    startEntity(kDimension);
    dwg::DimensionData& d = rec_.entityData->dimension;
    d.blockIndex = kDimBlock;
    // Index 0 is the STANDARD entry from writeLateTables; older versions get no DIMSTYLE table
    // here, hence -1.
    d.dimStyle = later(dwg::AC1009) ? 0 : -1;
    point3(d.p1, 1000);
    point3(d.p2, 1000);
    point3(d.p3, 1000);
    point3(d.dimLine, 1000);
    d.textMid[0] = random_.real(-1000, 1000);
    d.textMid[1] = random_.real(-1000, 1000);
    put();
  }
  void viewport() {
    startEntity(kViewport);
    dwg::ViewportData& v = rec_.entityData->viewport;
    rec_.entity->inPaperSpace = 1;
    point3(v.center, 100);
    v.width = random_.real(10, 100);
    v.height = random_.real(10, 100);
    // The ids start at 2: the two viewports get 2 and 3. viewports_ itself stays the plain count,
    // which writeLateTables uses for the VX entries.
    v.viewportId = static_cast<int16_t>(++viewports_ + 1);
    put();
  }

  void smallEntity() {
    int pick = random_.below(100);
    if (pick < 40) return line();
    if (pick < 65) return point();
    polyline(40);
  }

  // The thresholds are cumulative percentages: 35 lines, 15 arcs, 10 circles, 12 texts and so on.
  // Picks that reach the end become lines: 97 to 99 normally, 92 to 99 in versions before
  // "AC1003", which get no dimensions.
  void randomEntity() {
    if (plan_.smallRecords) return smallEntity();
    int pick = random_.below(100);
    if (pick < 35) return line();
    if (pick < 50) return arc();
    if (pick < 60) return circle();
    if (pick < 72) return text();
    if (pick < 84) return polyline();
    if (pick < 91) return attributedInsert(random_.chance(50) ? kTitle : kNest);
    if (pick < 92) return attributedInsert(later(dwg::AC1009) ? kXref : kDoor);
    if (later(dwg::AC1003) && pick < 97) return dimension();
    line();
  }

  bool moreEntities() {
    // Also ends the loop after a failure: skipped writes no longer advance the output, so the size
    // test alone might never be met.
    if (!ok_) return false;
    // For "AC1009" and a target of 20480 the entities stop once the position reaches 20480 - 4037
    // = 16443. A target below the tail gives a negative limit and no random entities. Extra blocks
    // are not in the tail and add to the size.
    if (plan_.targetSize > 0) return written() < plan_.targetSize - kTailBytes[plan_.version];
    // Vertices, attributes and SEQENDs count too, and the test runs only between whole entities.
    // With a count of 10 and 9 written, a polyline of two vertices ends at 13.
    return entitiesWritten_ < plan_.entityCount;
  }
  void writeEntities() {
    if (later(dwg::AC1009))
      for (int i = 0; i < 2; ++i) viewport();
    while (moreEntities()) randomEntity();
  }

  // --- tables -----------------------------------------------------------------
  void clearEntry() { std::memset(rec_.tableEntry, 0, sizeof *rec_.tableEntry); }
  void check(int16_t result) {
    if (!result) ok_ = false;
  }
  // The order of the block entries fixes their indexes: inserts and dimensions refer to blocks by
  // BlockIndex value, and writeBlockDefinitions goes through the same order.
  void writeTables() {
    if (!ok_) return;
    dwg::beginBlocks(out_);
    for (int i = 0; i < blockCount(); ++i) {
      clearEntry();
      std::snprintf(rec_.tableEntry->block.name, sizeof rec_.tableEntry->block.name, "%s",
                    kBlockNames[i]);
      if (i == kXref) rec_.tableEntry->block.flag = 0x04;
      check(dwg::writeBlock(out_));
    }
    for (int32_t i = 1; i <= plan_.extraBlocks; ++i) {
      clearEntry();
      std::snprintf(rec_.tableEntry->block.name, sizeof rec_.tableEntry->block.name, "B%d",
                    static_cast<int>(i));
      check(dwg::writeBlock(out_));
    }
    dwg::beginLayers(out_, 0);
    for (int i = 0; i < kLayerCount; ++i) {
      clearEntry();
      // Entry 0 gets a plain name; its format has no conversion, so the spare argument is ignored.
      // Styles and linetypes are named the same way.
      std::snprintf(rec_.tableEntry->layer.name, sizeof rec_.tableEntry->layer.name,
                    i ? "LAYER-%d" : "0", i);
      rec_.tableEntry->layer.color = static_cast<int16_t>(1 + i);
      check(dwg::writeLayer(out_));
    }
    writeStyles();
    writeLtypes();
    dwg::beginViews(out_, 0);
    clearEntry();
    std::snprintf(rec_.tableEntry->view.name, sizeof rec_.tableEntry->view.name, "PLAN");
    rec_.tableEntry->view.real1 = 100;
    check(dwg::writeView(out_));
    if (later(dwg::AC1006)) writeUcsAndVports();
    if (later(dwg::AC1009)) writeLateTables();
  }
  void writeStyles() {
    dwg::beginStyles(out_, 0);
    for (int i = 0; i < kStyleCount; ++i) {
      clearEntry();
      dwg::StyleEntry& s = rec_.tableEntry->style;
      std::snprintf(s.name, sizeof s.name, i ? "STYLE%d" : "STANDARD", i);
      std::snprintf(s.fontName, sizeof s.fontName, "%s", kFonts[i]);
      s.widthFactor = 1;
      s.lastHeight = 2.5;
      check(dwg::writeStyle(out_));
    }
  }
  void writeLtypes() {
    dwg::beginLtypes(out_, 0);
    for (int i = 0; i < kLtypeCount; ++i) {
      clearEntry();
      dwg::LtypeEntry& l = rec_.tableEntry->ltype;
      std::snprintf(l.name, sizeof l.name, i ? "DASHED%d" : "CONTINUOUS", i);
      l.alignment = 'A';
      l.dashCount = static_cast<int16_t>(i * 2);
      for (int d = 0; d < l.dashCount; ++d) l.dashLengths[d] = d % 2 ? -0.25 : 0.5;
      // Equals the sum of the dash lengths without their signs: for i = 2, 0.5 + 0.25 + 0.5 + 0.25
      // = 1.5 = 2 * 0.75.
      l.patternLength = i * 0.75;
      check(dwg::writeLtype(out_));
    }
  }
  void writeUcsAndVports() {
    dwg::beginUcss(out_, 0);
    clearEntry();
    std::snprintf(rec_.tableEntry->ucs.name, sizeof rec_.tableEntry->ucs.name, "WORKPLANE");
    rec_.tableEntry->ucs.xAxis[0] = rec_.tableEntry->ucs.yAxis[1] = 1;
    check(dwg::writeUcs(out_));
    dwg::beginVports(out_, 0);
    clearEntry();
    std::snprintf(rec_.tableEntry->vport.name, sizeof rec_.tableEntry->vport.name, "*ACTIVE");
    rec_.tableEntry->vport.point2[0] = rec_.tableEntry->vport.point2[1] = 1;
    check(dwg::writeVport(out_));
  }
  void writeLateTables() {
    dwg::beginAppids(out_, 0);
    for (const char* name : {"ACAD", "TALVIREN"}) {
      clearEntry();
      std::snprintf(rec_.tableEntry->appid.name, sizeof rec_.tableEntry->appid.name, "%s", name);
      check(dwg::writeAppid(out_));
    }
    dwg::beginDimstyles(out_, 0);
    clearEntry();
    std::snprintf(rec_.tableEntry->dimstyle.name, sizeof rec_.tableEntry->dimstyle.name, "STANDARD");
    check(dwg::writeDimstyle(out_));
    dwg::beginVxs(out_);
    // One VX entry per viewport entity. The entry is filled in entityData, not tableEntry, so
    // clearEntry would not clear it.
    for (int i = 0; i < viewports_; ++i) {
      std::memset(rec_.entityData, 0, sizeof *rec_.entityData);
      rec_.entityData->vx.flag = 1;
      check(dwg::writeVx(out_));
    }
  }

  // --- block definitions ------------------------------------------------------
  void openDefinition(int index) {
    dwg::beginBlockDefinition(out_, index);
    startEntity(kBlock);
    char extraName[16];
    // Must give the name that writeTables gave the same index: with five fixed blocks, index 5 is
    // "B1" in both.
    std::snprintf(extraName, sizeof extraName, "B%d", index - blockCount() + 1);
    const char* name = index < blockCount() ? kBlockNames[index] : extraName;
    std::snprintf(rec_.entityData->block.blockName, sizeof rec_.entityData->block.blockName,
                  "%s", later(dwg::AC1009) ? name : "");
    // The second test matters before "AC1009", where index 4 is the extra block B1 and must get no
    // xref path.
    if (index == kXref && index < blockCount())
      std::snprintf(rec_.entityData->block.xrefPath, sizeof rec_.entityData->block.xrefPath,
                    "F:\\PROJ\\BASE.DWG");
    put();
  }
  void closeDefinition() {
    startEntity(kEndblk);
    put();
  }
  void attributeDefinition(const char* tag) {
    startEntity(kAttdef);
    dwg::AttdefData& a = rec_.entityData->attdef;
    point3(a.insertion, 10);
    a.options.height = 2.5;
    a.options.widthFactor = 1;
    std::snprintf(a.tag, sizeof a.tag, "%s", tag);
    std::snprintf(a.prompt, sizeof a.prompt, "Enter %s", tag);
    put();
  }
  // The xref falls through every branch, so its definition is only a BLOCK and an ENDBLK. NEST
  // inserts DOOR to give a nested reference.
  void writeBlockDefinitions() {
    if (!ok_) return;
    dwg::beginBlockDefinitions(out_);
    for (int i = 0; i < blockCount(); ++i) {
      openDefinition(i);
      if (i == kDoor) {
        line();
        arc();
      } else if (i == kTitle) {
        attributeDefinition("NUMBER");
        attributeDefinition("DATE");
      } else if (i == kNest) {
        attributedInsert(kDoor);
      } else if (i == kDimBlock) {
        line();
      }
      closeDefinition();
    }
    for (int32_t i = 0; i < plan_.extraBlocks && ok_; ++i) {
      openDefinition(blockCount() + i);
      if (plan_.polylineBlocks) {
        polyline(3);
      } else {
        line();
      }
      closeDefinition();
    }
  }

  // Stores the first unused handle, high byte first as in assignHandle. After 300 handles handle_
  // is 0x14C, so the last two bytes become 0x01 and 0x4D. Versions without handles store 0x21.
  void storeHandleSeed() {
    uint64_t next = handle_ + 1;
    for (int i = 0; i < 8; ++i) rec_.header->hdr4EE[7 - i] = static_cast<uint8_t>(next >> (8 * i));
  }

  const DrawingPlan& plan_;
  dwg::DrawingHandle out_;
  Random random_;
  const driver::SharedRecords& rec_;
  bool ok_ = true;
  int64_t entitiesWritten_ = 0;
  // The last handle given; assignHandle increments it before use.
  uint64_t handle_ = 0x20;
  int viewports_ = 0;
};

}  // namespace

// Checks the plan before createDrawing, so a refused plan leaves an existing file at the output
// path untouched. The version check also keeps the kTailBytes index in range.
bool makeDrawing(const DrawingPlan& plan) {
  if (plan.version < dwg::AC1002 || plan.version > dwg::AC1009) return false;
  if (plan.targetSize < 0 || plan.targetSize > kMaxDrawingSize) return false;
  if (plan.extraBlocks < 0 || plan.extraBlocks > kMaxExtraBlocks) return false;
  dwg::resetDrawingDefaults();
  dwg::DrawingHandle out = dwg::createDrawing(plan.output.c_str(), plan.version, 0);
  if (out == 0) return false;
  return Maker(plan, out).run();
}

}  // namespace tools
