// The placeholder definition of an erased BLOCK entry: a BLOCK named FAKEn and
// its ENDBLK, written through the entity writer.
#include <cstdio>
#include <cstring>

#include "blocks/block_definitions.h"
#include "blocks/blocks.h"
#include "entities/entities.h"

namespace dwg::format {
namespace {

constexpr int16_t kByLayer = 0x7FFF;

// The placeholder's entities carry the next handles of the output's handle seed
// when the output writes handles inside block definitions (only "AC1009" does);
// the seed then advances, so finishDrawing stores it past them. Otherwise they
// carry none.
void placeholderHandle(HeaderRecord& header, int16_t version, EntityRecord& e) {
  if (version >= AC1009 && header.handlesEnabled != 0) {
    takeHandle(header.hdr4EE, e.handle, &e.handleLength);
  } else {
    std::memset(e.handle, 0, sizeof e.handle);
    e.handleLength = 0;
  }
}

}  // namespace

int16_t writePlaceholderBlock(DrawingRecord& d, int32_t blockIndex) {
  const DrawingInfo& info = *d.info;
  EntityRecord& e = *d.shared->entity;
  e.type = entity::kBlock;
  e.layerIndex = 0;
  e.linetypeIndex = kByLayer;
  e.thickness = 0.0;
  e.color = 0;
  e.inPaperSpace = 0;
  e.extrusion[0] = e.extrusion[1] = e.extrusion[2] = 0.0;
  e.hasExtrusion = 0;
  e.hasExtendedData = 0;
  e.erased = 0;
  d.shared->currentElevation = 0.0;
  BlockData& block = d.shared->entityData->block;
  block.base[0] = block.base[1] = block.base[2] = 0.0;
  block.xrefPath[0] = 0;
  std::snprintf(block.blockName, sizeof block.blockName, "FAKE%d", static_cast<int>(blockIndex));
  placeholderHandle(*d.shared->header, info.writeVersion, e);
  if (!writeEntity(d)) return 0;
  e.type = entity::kEndblk;
  placeholderHandle(*d.shared->header, info.writeVersion, e);
  return writeEntity(d) ? 1 : 0;
}

}  // namespace dwg::format
