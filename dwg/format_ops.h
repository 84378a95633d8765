// The DWG implementations behind the ReaderOps and WriterOps slots, and the few
// internal calls between the library's concerns. The public functions of
// library.h dispatch to these through the operation tables.
#pragma once

#include <cstdint>

#include "dwg/library.h"

namespace dwg {
struct DrawingRecord;
struct DrawingInfo;
}

namespace dwg::format {

// Frame and directory.
int16_t readHeader(DrawingHandle h);
int16_t closeDrawing(DrawingHandle h);
int16_t beginEntities(DrawingHandle h);
int16_t finishDrawing(DrawingHandle h);

// Header variables: the variables part of readHeader (the first 879 bytes of the
// file are in readBuffer), and the header image writer.
int16_t readHeaderVariables(DrawingRecord& d, DrawingInfo& info);
int16_t writeHeader(DrawingHandle h, int16_t flag);

// Entities.
int16_t rewindEntities(DrawingHandle h);
int16_t readEntity(DrawingHandle h);
int16_t writeEntity(DrawingHandle h);

// Tables.
int16_t rewindBlocks(DrawingHandle h);
int16_t rewindLayers(DrawingHandle h);
int16_t rewindStyles(DrawingHandle h);
int16_t rewindLtypes(DrawingHandle h);
int16_t rewindViews(DrawingHandle h);
int16_t rewindUcss(DrawingHandle h);
int16_t rewindVports(DrawingHandle h);
int16_t rewindAppids(DrawingHandle h);
int16_t rewindDimstyles(DrawingHandle h);
int16_t readBlock(DrawingHandle h);
int16_t readLayer(DrawingHandle h);
int16_t readStyle(DrawingHandle h);
int16_t readLtype(DrawingHandle h);
int16_t readView(DrawingHandle h);
int16_t readUcs(DrawingHandle h);
int16_t readVport(DrawingHandle h);
int16_t readAppid(DrawingHandle h);
int16_t readDimstyle(DrawingHandle h);
int16_t readBlockAt(DrawingHandle h, int16_t index);
int16_t readLayerAt(DrawingHandle h, int16_t index);
int16_t readStyleAt(DrawingHandle h, int16_t index);
int16_t readLtypeAt(DrawingHandle h, int16_t index);
int16_t readViewAt(DrawingHandle h, int16_t index);
int16_t readUcsAt(DrawingHandle h, int16_t index);
int16_t readVportAt(DrawingHandle h, int16_t index);
int16_t readAppidAt(DrawingHandle h, int16_t index);
int16_t readDimstyleAt(DrawingHandle h, int16_t index);
int16_t beginBlocks(DrawingHandle h);
int16_t beginLayers(DrawingHandle h, int32_t value);
int16_t beginStyles(DrawingHandle h, int32_t value);
int16_t beginLtypes(DrawingHandle h, int32_t value);
int16_t beginViews(DrawingHandle h, int32_t value);
int16_t beginUcss(DrawingHandle h, int32_t value);
int16_t beginVports(DrawingHandle h, int32_t value);
int16_t beginAppids(DrawingHandle h, int32_t value);
int16_t beginDimstyles(DrawingHandle h, int32_t value);
int16_t writeBlock(DrawingHandle h);
int16_t writeLayer(DrawingHandle h);
int16_t writeStyle(DrawingHandle h);
int16_t writeLtype(DrawingHandle h);
int16_t writeView(DrawingHandle h);
int16_t writeUcs(DrawingHandle h);
int16_t writeVport(DrawingHandle h);
int16_t writeAppid(DrawingHandle h);
int16_t writeDimstyle(DrawingHandle h);

// Block definitions and the VX table.
int16_t seekBlockEntities(DrawingHandle h);
int16_t beginBlockDefinitions(DrawingHandle h);
int16_t beginBlockDefinition(DrawingHandle h, int32_t blockIndex);
int16_t writePlaceholderBlock(DrawingHandle h, int32_t blockIndex);
int16_t rewindVxs(DrawingHandle h);
int16_t readVx(DrawingHandle h);
int16_t readVxAt(DrawingHandle h, int16_t index);
int16_t beginVxs(DrawingHandle h);
int16_t writeVx(DrawingHandle h);
// finishDrawing's VX chain fix-up of an "AC1009" output (also writes the first VX
// index at offset 1589); false when the output refuses the bytes.
bool finishVxChain(DrawingRecord& d);
// The VX entry index whose viewport address is the given file position of the
// input, or -1 (the VIEWPORT entity's vxLink).
int16_t lookupVxLink(DrawingRecord& d, int32_t viewportAddress);

}  // namespace dwg::format
