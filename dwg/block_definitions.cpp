// Block definitions: positioning the entity reader at a definition's entities and
// bounding it inside the section, starting the section and each definition in the
// output (which records the definition's offset in its BLOCK record), and the
// placeholder definition of an erased BLOCK entry.
#include "dwg/block_definitions.h"

#include <cstdio>
#include <cstring>

#include "dwg/crc.h"
#include "dwg/directory.h"
#include "dwg/format_ops.h"
#include "dwg/library_state.h"
#include "dwg/output_readback.h"
#include "dwg/paged_file.h"
#include "dwg/table_layouts.h"
#include "dwg/writer_frame.h"

namespace dwg {
namespace {

constexpr int kBlockSlot = tableIndex(Table::Block);
constexpr int kSeekSet = 0;
constexpr std::size_t kLargestBlockRecord = 64;
constexpr uint8_t kTypeBlock = 12;
constexpr uint8_t kTypeEndblk = 13;
constexpr int16_t kByLayer = 0x7FFF;

// The placeholder's entities carry the next handles of the output's handle seed
// when the output writes handles inside block definitions (only "AC1009" does);
// the seed then advances, so finishDrawing stores it past them. Otherwise they
// carry none.
void placeholderHandle(int16_t version, EntityRecord& e) {
  HeaderRecord& header = *lib().header;
  if (version >= AC1009 && header.handlesEnabled != 0) {
    takeHandle(header.hdr4EE, e.handle, &e.handleLength);
  } else {
    std::memset(e.handle, 0, sizeof e.handle);
    e.handleLength = 0;
  }
}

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

// A definition whose reading stopped before an ENDBLK did not reach its end: the
// entity reader returned 0 inside it (an end marker, a code that is no entity, a
// record outside the section). seekBlockEntities clears the entity type, so the
// test also catches a definition of which not one entity could be read.
int16_t endBlockEntities(DrawingHandle h) {
  DrawingRecord* d = drawingRecord(h);
  if (!d || !d->reader) return 0;
  if (d->entityReader.inBlockDefinitions && lib().entity->type != kTypeEndblk)
    reportDamage("block definition without ENDBLK", pagedTell(d->input));
  d->entityReader.inBlockDefinitions = 0;
  return 1;
}

namespace format {

int16_t seekBlockEntities(DrawingHandle h) {
  DrawingRecord& d = *drawingRecord(h);
  d.entityReader.inBlockDefinitions = 1;
  d.blockReader.sectionStart = d.dir.blocksStart;
  d.blockReader.sectionEnd =
      d.dir.blocksStart + static_cast<int32_t>(d.dir.blocksSize & kSizeFlagMask);
  d.blockReader.bytesRead = 0;
  lib().entity->type = 0;
  pagedSeek(d.input, d.dir.blocksStart + d.tables.blockEntityOffset, kSeekSet);
  return 1;
}

int16_t beginBlockDefinitions(DrawingHandle h) {
  DrawingRecord& d = *drawingRecord(h);
  if (!writeSectionSentinels(d, Section::BlockDefinitions)) return 0;
  d.out.writingBlockDefinitions = 1;
  d.out.blocksStart = outputTell(d);
  return 1;
}

// An index whose BLOCK record was not written is refused (result 0) and nothing is
// rewritten, since its place would lie in another section. A failed rewrite is
// reported by 0 too: the output then lacks the definition's offset or CRC.
int16_t beginBlockDefinition(DrawingHandle h, int32_t blockIndex) {
  DrawingRecord& d = *drawingRecord(h);
  const DrawingInfo& info = *drawingInfo(h);
  if (blockIndex < 0 || blockIndex >= info.writtenCounts[writtenCountSlot(Table::Block)]) return 0;
  int32_t here = outputTell(d);
  BlockOffsetField field = blockOffsetField(info.writeVersion, here - d.out.blocksStart);
  std::size_t recordSize = d.out.recordSize[kBlockSlot];
  if (field.recordOffset + 4 > recordSize || recordSize > kLargestBlockRecord) return 0;
  int32_t recordAt = d.out.tableStart[kBlockSlot] + blockIndex * static_cast<int32_t>(recordSize);
  uint8_t record[kLargestBlockRecord];
  bool ok;
  if (info.writeVersion < AC1009) {
    WriteCursor value(record, 4);
    value.putLong(field.value);
    ok = outputWriteAt(d, recordAt + static_cast<int32_t>(field.recordOffset), record, 4);
  } else {
    ok = outputReadAt(d, recordAt, record, recordSize);
    if (ok) {
      WriteCursor put(record, recordSize);
      put.seek(field.recordOffset);
      put.putLong(field.value);
      sealRecord(record, recordSize, kSealBlock);
      ok = outputWriteAt(d, recordAt, record, recordSize);
    }
  }
  ok = outputSeek(d, here) && ok;
  return ok ? 1 : 0;
}

int16_t writePlaceholderBlock(DrawingHandle h, int32_t blockIndex) {
  const DrawingInfo& info = *drawingInfo(h);
  EntityRecord& e = *lib().entity;
  e.type = kTypeBlock;
  e.layerIndex = 0;
  e.linetypeIndex = kByLayer;
  e.thickness = 0.0;
  e.color = 0;
  e.inPaperSpace = 0;
  e.extrusion[0] = e.extrusion[1] = e.extrusion[2] = 0.0;
  e.hasExtrusion = 0;
  e.hasExtendedData = 0;
  e.erased = 0;
  lib().currentElevation = 0.0;
  BlockData& block = lib().entityData->block;
  block.base[0] = block.base[1] = block.base[2] = 0.0;
  block.xrefPath[0] = 0;
  std::snprintf(block.blockName, sizeof block.blockName, "FAKE%d", static_cast<int>(blockIndex));
  placeholderHandle(info.writeVersion, e);
  if (!format::writeEntity(h)) return 0;
  e.type = kTypeEndblk;
  placeholderHandle(info.writeVersion, e);
  return format::writeEntity(h) ? 1 : 0;
}

}  // namespace format
}  // namespace dwg
