// The entity writer of output drawings: writeEntity builds the record whole in
// writeBuffer, records the position of every VIEWPORT for the VX table, and
// writes the record with one write.
#include "entities/entities.h"
#include "entities/entity_common.h"
#include "format/entity_format.h"
#include "io/damage.h"
#include "writer/writer_frame.h"

namespace dwg::format {
namespace {

constexpr int kViewportListSize =
    static_cast<int>(sizeof(VxState::viewportPositions) / sizeof(VxState::viewportPositions[0]));

// The VX table of the output takes the positions of the VIEWPORTs of the entities
// section in order. One beyond the list could not get its VX entry's address, so
// the copy would not be faithful: the drawing is marked damaged. VIEWPORTs inside
// block definitions come after the VX table and are not needed by it.
void recordViewport(DrawingRecord& d, int32_t position) {
  VxState& vx = d.vx;
  if (vx.viewportCount >= 0 && vx.viewportCount < kViewportListSize) {
    vx.viewportPositions[vx.viewportCount++] = position;
  } else if (!d.out.writingBlockDefinitions) {
    reportDamage("more VIEWPORT entities than the VX table can take", position);
  }
}

}  // namespace

int16_t writeEntity(DrawingRecord& d) {
  DrawingInfo* info = d.info;
  SharedRecords& L = *d.shared;
  if (!info || !L.writeBuffer || !L.entity || !L.entityData || !L.header) return 0;
  const EntityRecord& e = *L.entity;
  const EntityEncoding how{info->writeVersion,
                           L.header->handlesEnabled != 0,
                           d.out.writingBlockDefinitions != 0,
                           outputTell(d),
                           L.outputExtendedData,
                           L.outputExtendedData ? L.outputExtendedDataEnd : uint16_t{0}};
  WriteCursor out(L.writeBuffer, kWriteBufferSize);
  if (!encodeEntityRecord(out, d, how, e, *L.entityData)) {
    reportDamage("entity record cannot be written", how.recordPosition);
    return 0;
  }
  if (how.version == AC1009 && e.type == entity::kViewport && !e.erased)
    recordViewport(d, how.recordPosition);
  return outputWriteCursor(d, out) ? 1 : 0;
}

}  // namespace dwg::format
