// Public interface of the drawing file library: start-up and shutdown, the shared
// record buffers, drawing handles, the operation tables and every operation the
// driver calls. Operations are free functions that take the DrawingHandle first
// and dispatch through the drawing's ReaderOps or WriterOps.
#pragma once

#include <cstdint>

#include "dwg/entity_record.h"
#include "dwg/header_record.h"
#include "dwg/table_entry.h"

namespace dwg {

using DrawingHandle = int16_t;
constexpr int kHandleSlots = 60;  // slot 0 is never used: handles run 1..59

// Codes of LibraryStatus: the step that failed last (0 after success).
enum LibraryStatusCode : int16_t {
  kStatusOk = 0,
  kStatusNoHandle = 1,
  kStatusCannotOpen = 2,
  kStatusHeader = 3,
  kStatusNoHeaderRecord = 4,
  kStatusNoEntityRecord = 5,
  kStatusNoExtendedDataItem = 6,
  kStatusNoTableEntry = 7,
  kStatusNoPagePool = 8,
  kStatusNoDrawingInfo = 9,
  kStatusUnknownVersion = 10,
  kStatusNoOutputExtendedData = 12,
  kStatusNoReadBuffer = 13,
  kStatusNoWriteBuffer = 14,
  kStatusNoStreamBuffer = 15,
  kStatusNoFreeBuffer = 17,
  kStatusNoBufferPool = 18,
};
extern int16_t LibraryStatus;

// Public record of an open drawing.
struct DrawingInfo {
  uint8_t format;
  int16_t sourceHandle;
  int32_t writtenCounts[10];  // BLOCK, LAYER, LTYPE, STYLE, VIEW, UCS, VPORT, DIMSTYLE, APPID, VX
  int32_t entryCounts[10];    // BLOCK, LAYER, STYLE, VIEW, VPORT, VX, UCS, LTYPE, DIMSTYLE, APPID
  int16_t writeVersion;
  int16_t version;
};

using ReaderOp = int16_t (*)(DrawingHandle);
using ReaderAtOp = int16_t (*)(DrawingHandle, int16_t);
using WriterOp = int16_t (*)(DrawingHandle);
using WriterFlagOp = int16_t (*)(DrawingHandle, int16_t);
using WriterLongOp = int16_t (*)(DrawingHandle, int32_t);

struct ReaderOps {
  ReaderOp rewindEntities;     // 0
  ReaderOp rewindLayers;       // 1
  ReaderOp rewindLtypes;       // 2
  ReaderOp rewindBlocks;       // 3
  ReaderOp seekBlockEntities;  // 4
  ReaderOp rewindDimstyles;    // 5
  ReaderOp rewindAppids;       // 6
  ReaderOp rewindStyles;       // 7
  ReaderOp rewindUcss;         // 8
  ReaderOp rewindViews;        // 9
  ReaderOp rewindVports;       // 10
  ReaderOp rewindVxs;          // 11
  ReaderOp readEntity;         // 12
  ReaderOp readHeader;         // 13
  ReaderOp readLayer;          // 14
  ReaderOp readLtype;          // 15
  ReaderOp readBlock;          // 16
  ReaderOp readDimstyle;       // 17
  ReaderOp readAppid;          // 18
  ReaderOp readStyle;          // 19
  ReaderOp readUcs;            // 20
  ReaderOp readView;           // 21
  ReaderOp readVport;          // 22
  ReaderOp readVx;             // 23
  ReaderAtOp readLayerAt;      // 24
  ReaderAtOp readLtypeAt;      // 25
  ReaderAtOp readBlockAt;      // 26
  ReaderAtOp readDimstyleAt;   // 27
  ReaderAtOp readAppidAt;      // 28
  ReaderAtOp readStyleAt;      // 29
  ReaderAtOp readUcsAt;        // 30
  ReaderAtOp readViewAt;       // 31
  ReaderAtOp readVportAt;      // 32
  ReaderAtOp readVxAt;         // 33
  ReaderOp closeDrawing;       // 34
};

struct WriterOps {
  WriterOp writeEntity;                  // 0
  WriterFlagOp writeHeader;              // 1
  WriterOp writeLayer;                   // 2
  WriterOp writeLtype;                   // 3
  WriterOp writeBlock;                   // 4
  WriterOp writeDimstyle;                // 5
  WriterOp writeAppid;                   // 6
  WriterOp writeStyle;                   // 7
  WriterOp writeUcs;                     // 8
  WriterOp writeView;                    // 9
  WriterOp writeVport;                   // 10
  WriterOp writeVx;                      // 11
  WriterOp beginEntities;                // 12
  WriterLongOp beginLayers;              // 13
  WriterLongOp beginLtypes;              // 14
  WriterLongOp beginDimstyles;           // 15
  WriterLongOp beginAppids;              // 16
  WriterLongOp beginStyles;              // 17
  WriterLongOp beginUcss;                // 18
  WriterLongOp beginViews;               // 19
  WriterLongOp beginVports;              // 20
  WriterOp beginBlocks;                  // 21
  WriterOp beginBlockDefinitions;        // 22
  WriterOp beginVxs;                     // 23
  WriterOp finishDrawing;                // 24
  WriterLongOp beginBlockDefinition;     // 25
  WriterLongOp writePlaceholderBlock;    // 26
};
static_assert(sizeof(ReaderOps) == 35 * sizeof(void*));
static_assert(sizeof(WriterOps) == 27 * sizeof(void*));

// Start-up and shutdown.
int16_t initLibrary(int16_t pageCount, int16_t pageSize, int16_t bufferCount, int16_t bufferSize,
                    HeaderRecord** header, EntityRecord** entity, EntityData** entityData,
                    ExtendedDataItem** extendedDataItem, TableEntry** tableEntry,
                    DrawingInfo*** drawingInfoTable);
void shutdownLibrary();
void installReaderOps();
void installWriterOps();

// Drawings.
DrawingHandle openDrawing(const char* path);
DrawingHandle createDrawing(const char* path, int16_t version, uint8_t format);
int16_t lookupVersion(const char* text);

// Direct operations (no operation table).
void resetDrawingDefaults();
int16_t endBlockEntities(DrawingHandle handle);
void copyExtendedData();
void resetExtendedData();
int16_t appendExtendedDataItem(DrawingHandle handle);

// Reader operations.
int16_t rewindEntities(DrawingHandle h);
int16_t rewindLayers(DrawingHandle h);
int16_t rewindLtypes(DrawingHandle h);
int16_t rewindBlocks(DrawingHandle h);
int16_t seekBlockEntities(DrawingHandle h);
int16_t rewindDimstyles(DrawingHandle h);
int16_t rewindAppids(DrawingHandle h);
int16_t rewindStyles(DrawingHandle h);
int16_t rewindUcss(DrawingHandle h);
int16_t rewindViews(DrawingHandle h);
int16_t rewindVports(DrawingHandle h);
int16_t rewindVxs(DrawingHandle h);
int16_t readEntity(DrawingHandle h);
int16_t readHeader(DrawingHandle h);
int16_t readLayer(DrawingHandle h);
int16_t readLtype(DrawingHandle h);
int16_t readBlock(DrawingHandle h);
int16_t readDimstyle(DrawingHandle h);
int16_t readAppid(DrawingHandle h);
int16_t readStyle(DrawingHandle h);
int16_t readUcs(DrawingHandle h);
int16_t readView(DrawingHandle h);
int16_t readVport(DrawingHandle h);
int16_t readVx(DrawingHandle h);
int16_t readLayerAt(DrawingHandle h, int16_t index);
int16_t readLtypeAt(DrawingHandle h, int16_t index);
int16_t readBlockAt(DrawingHandle h, int16_t index);
int16_t readDimstyleAt(DrawingHandle h, int16_t index);
int16_t readAppidAt(DrawingHandle h, int16_t index);
int16_t readStyleAt(DrawingHandle h, int16_t index);
int16_t readUcsAt(DrawingHandle h, int16_t index);
int16_t readViewAt(DrawingHandle h, int16_t index);
int16_t readVportAt(DrawingHandle h, int16_t index);
int16_t readVxAt(DrawingHandle h, int16_t index);
int16_t closeDrawing(DrawingHandle h);

// Writer operations.
int16_t writeEntity(DrawingHandle h);
int16_t writeHeader(DrawingHandle h, int16_t flag);
int16_t writeLayer(DrawingHandle h);
int16_t writeLtype(DrawingHandle h);
int16_t writeBlock(DrawingHandle h);
int16_t writeDimstyle(DrawingHandle h);
int16_t writeAppid(DrawingHandle h);
int16_t writeStyle(DrawingHandle h);
int16_t writeUcs(DrawingHandle h);
int16_t writeView(DrawingHandle h);
int16_t writeVport(DrawingHandle h);
int16_t writeVx(DrawingHandle h);
int16_t beginEntities(DrawingHandle h);
int16_t beginLayers(DrawingHandle h, int32_t value);
int16_t beginLtypes(DrawingHandle h, int32_t value);
int16_t beginDimstyles(DrawingHandle h, int32_t value);
int16_t beginAppids(DrawingHandle h, int32_t value);
int16_t beginStyles(DrawingHandle h, int32_t value);
int16_t beginUcss(DrawingHandle h, int32_t value);
int16_t beginViews(DrawingHandle h, int32_t value);
int16_t beginVports(DrawingHandle h, int32_t value);
int16_t beginBlocks(DrawingHandle h);
int16_t beginBlockDefinitions(DrawingHandle h);
int16_t beginVxs(DrawingHandle h);
int16_t finishDrawing(DrawingHandle h);
int16_t beginBlockDefinition(DrawingHandle h, int32_t blockIndex);
int16_t writePlaceholderBlock(DrawingHandle h, int32_t blockIndex);

// Damage signal: set when an input record could not be decoded or copied
// faithfully (a record that runs past its section or its buffer, a jump chain
// that loops, a block definition without end, ...). The copy pass tests it after
// each drawing and does not replace a drawing whose copy saw damage. Cleared by
// openDrawing. damageReason() says what was found, with the file offset.
bool drawingDamaged();
const char* damageReason();

}  // namespace dwg
