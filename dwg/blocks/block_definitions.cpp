// Block definitions: positioning the entity reader at a definition's entities and
// bounding it inside the section, starting the section and each definition in the
// output (which queues the definition's offset for its BLOCK record).
#include "blocks/block_definitions.h"

#include <cstring>

#include "blocks/block_offsets.h"
#include "blocks/blocks.h"
#include "format/table_layouts.h"
#include "io/damage.h"
#include "io/paged_file.h"
#include "writer/writer_frame.h"

namespace dwg {
namespace {

constexpr int kBlockSlot = tableIndex(Table::Block);
constexpr int kSeekSet = 0;
constexpr std::size_t kLargestBlockRecord = 64;

}  // namespace

bool blockRecordInSection(DrawingRecord& d, int32_t position, uint32_t length) {
  BlockReaderState& b = d.blockReader;
  int64_t end = static_cast<int64_t>(position) + length;
  if (position < b.sectionStart || length == 0 || end > b.sectionEnd) {
    reportDamage("block definition runs outside the block-definitions section", position);
    return false;
  }
  b.bytesRead += length;
  if (b.bytesRead > static_cast<int64_t>(b.sectionEnd) - b.sectionStart) {
    reportDamage("block definition loops back over its own entities", position);
    return false;
  }
  return true;
}

BlockOffsetField blockOffsetField(int16_t version, int32_t offset) {
  uint32_t value = static_cast<uint32_t>(offset) & kBlockEntityOffsetMask;
  if (version >= AC1009) value |= kBlockEntityOffsetFlag;
  return {blockEntityOffsetAt(version), value};
}

void takeHandle(uint8_t seed[8], uint8_t handle[8], int16_t* length) {
  std::memcpy(handle, seed, 8);
  int16_t n = 8;
  while (n > 1 && handle[8 - n] == 0) --n;
  *length = n;
  for (int i = 7; i >= 0; --i)
    if (++seed[i] != 0) break;
}

namespace format {

// A definition whose reading stopped before an ENDBLK did not reach its end: the
// entity reader returned 0 inside it (an end marker, a code that is no entity, a
// record outside the section). seekBlockEntities clears the entity type, so the
// test also catches a definition of which not one entity could be read.
int16_t endBlockEntities(DrawingRecord& d) {
  if (!d.reader) return 0;
  if (d.entityReader.inBlockDefinitions && d.shared->entity->type != entity::kEndblk)
    reportDamage("block definition without ENDBLK", pagedTell(d.input));
  d.entityReader.inBlockDefinitions = 0;
  return 1;
}

int16_t seekBlockEntities(DrawingRecord& d) {
  d.entityReader.inBlockDefinitions = 1;
  d.blockReader.sectionStart = d.dir.blocksStart;
  d.blockReader.sectionEnd =
      d.dir.blocksStart + static_cast<int32_t>(d.dir.blocksSize & kSizeFlagMask);
  d.blockReader.bytesRead = 0;
  d.shared->entity->type = 0;
  pagedSeek(d.input, d.dir.blocksStart + d.tables.blockEntityOffset, kSeekSet);
  return 1;
}

int16_t beginBlockDefinitions(DrawingRecord& d) {
  if (!writeSectionSentinels(d, Section::BlockDefinitions)) return 0;
  d.out.writingBlockDefinitions = 1;
  d.out.blocksStart = outputTell(d);
  return 1;
}

// An index whose BLOCK record was not written is refused (result 0) and nothing is
// queued, since its place would lie in another section. The offset is queued and
// lands in the record by the time the drawing is finished; 0 also when the output
// has refused bytes, or a rewrite of the records queued before failed.
int16_t beginBlockDefinition(DrawingRecord& d, int32_t blockIndex) {
  const DrawingInfo& info = *d.info;
  if (blockIndex < 0 || blockIndex >= info.writtenCounts[writtenCountSlot(Table::Block)]) return 0;
  BlockOffsetField field = blockOffsetField(info.writeVersion, outputTell(d) - d.out.blocksStart);
  std::size_t recordSize = d.out.recordSize[kBlockSlot];
  if (field.recordOffset + 4 > recordSize || recordSize > kLargestBlockRecord) return 0;
  return queueBlockOffset(d, blockIndex, field.value) ? 1 : 0;
}

}  // namespace format
}  // namespace dwg
