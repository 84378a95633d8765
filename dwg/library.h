// Public interface of the drawing file library: start-up and shutdown, the shared
// record buffers, drawing handles, the operation tables and every operation the
// driver calls. Operations are free functions that take the DrawingHandle first
// and dispatch through the drawing's ReaderOps or WriterOps. The other public
// headers are the shared records (dwg/header_record.h, dwg/entity_record.h,
// dwg/entity_data.h, dwg/table_entry.h), the list of tables (dwg/tables.h), the
// entity type codes (dwg/entity_types.h) and the list of operations
// (dwg/operations.h); this header includes them all.
//
// Inside, the library is cut by part of the format, and includes run one way,
// from the top down: frame/ (this interface) -> entities/ -> blocks/, header/,
// tables/ -> writer/ -> drawing/ -> format/ -> io/. A part is handed the record of
// the drawing it works on (drawing/drawing_record.h), which lends it the drawing's
// public record and the shared records; only the frame holds the library-wide
// state. The parts' headers are private to the library (included as "io/cursor.h"
// through the talviren_dwg_internal target).
//
// Adding a table: a row in DWG_TABLES (dwg/tables.h: its name, count slots and
// record size per version; the enum, the sections of an output, the public table
// operations and the copy pass follow from it), its operations in the operation
// list (dwg/operations.h, at the end of each table to keep the slots of today),
// its descriptor offset (format/directory_layout.h) and header variables
// (format/header_layout.h), its record layout (format/table_layouts.h) with its
// TableEntry layout (dwg/table_entry.h), and its case in tables/table_codec.cpp.
// Adding an entity type: its code and first version with a body in
// dwg/entity_types.h, its body fields in dwg/entity_data.h, its body codec in
// entities/bodies/ with its row in entities/bodies/body_dispatch.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dwg/entity_record.h"
#include "dwg/entity_types.h"
#include "dwg/header_record.h"
#include "dwg/operations.h"
#include "dwg/table_entry.h"
#include "dwg/tables.h"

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

// Room of the three stored names that the copy pass rewrites, terminator
// included: the header's default menu name, a STYLE entry's font file name (the
// record's field is 64 bytes; a name keeps at most 63 characters) and a BLOCK's
// xref path.
constexpr std::size_t kMenuNameRoom = sizeof(HeaderRecord::menuName);
constexpr std::size_t kFontNameRoom = kFontNameWidth;
constexpr std::size_t kXrefPathRoom = kXrefPathCapacity;
static_assert(kMenuNameRoom == 61 && kFontNameRoom == 64 && kXrefPathRoom == 1076);
// Characters of the menu name a drawing's header stores (its two fields together).
constexpr std::size_t kMenuNameStored = 59;

// Public record of an open drawing.
struct DrawingInfo {
  uint8_t format;
  int16_t sourceHandle;
  int32_t writtenCounts[kTableCount];  // at writtenCountSlot(table) (dwg/tables.h)
  int32_t entryCounts[kTableCount];    // at entryCountSlot(table)
  int16_t writeVersion;
  int16_t version;
};

using ReaderOp = int16_t (*)(DrawingHandle);
using ReaderAtOp = int16_t (*)(DrawingHandle, int16_t);
using WriterOp = int16_t (*)(DrawingHandle);
using WriterFlagOp = int16_t (*)(DrawingHandle, int16_t);
using WriterLongOp = int16_t (*)(DrawingHandle, int32_t);

#define DWG_OPERATION_SLOT(name, Kind) int16_t (*name)(DrawingHandle h DWG_OPERATION_PARAMS_##Kind);
struct ReaderOps {
  DWG_READER_OPERATIONS(DWG_OPERATION_SLOT)
};
struct WriterOps {
  DWG_WRITER_OPERATIONS(DWG_OPERATION_SLOT)
};
#undef DWG_OPERATION_SLOT
static_assert(sizeof(ReaderOps) == 35 * sizeof(void*));
static_assert(sizeof(WriterOps) == 27 * sizeof(void*));
static_assert(offsetof(ReaderOps, readEntity) == 12 * sizeof(void*) &&
              offsetof(ReaderOps, readLayerAt) == 24 * sizeof(void*) &&
              offsetof(ReaderOps, closeDrawing) == 34 * sizeof(void*));
static_assert(offsetof(WriterOps, beginEntities) == 12 * sizeof(void*) &&
              offsetof(WriterOps, finishDrawing) == 24 * sizeof(void*) &&
              offsetof(WriterOps, writePlaceholderBlock) == 26 * sizeof(void*));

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
// How copyEntitiesInParallel copies: from which size of the entities section, in
// chunks of how many input bytes, on how many copying threads.
struct ParallelEntities {
  int64_t fromBytes = int64_t{256} << 10;  // the smallest section copied so
  uint32_t chunkBytes = 64 << 10;        // input bytes per chunk of records
  int threads = 0;  // copying threads; 0: the processors this process may use less one, at most 7
};
// The entities section of a DWG input copied into a DWG output on several
// processors, byte for byte as readEntity, copyExtendedData (for an entity with
// extended data) and writeEntity copy it one record at a time. Called after
// rewindEntities on the input and beginEntities on the output, it copies the
// section's records up to the first jump, end marker or record that cannot be read
// or written whole (VIEWPORTs on the way are copied by readEntity and writeEntity
// themselves), and leaves both drawings there, so that the loop of readEntity and
// writeEntity goes on with the rest and meets that record as it would have. It
// copies nothing where the section is smaller than `fromBytes`. `keepGoing` (may
// be null), asked between chunks, ends the copy early when it answers false. 0
// when the output refused a write or a VIEWPORT could not be written, else 1.
int16_t copyEntitiesInParallel(DrawingHandle in, DrawingHandle out, bool (*keepGoing)());
// The settings copyEntitiesInParallel uses, and the number of chunks its last
// call copied (0: it copied nothing, or none was made since the settings were
// set), for tests and measurement.
void setParallelEntities(const ParallelEntities& how);
ParallelEntities parallelEntities();
int32_t lastParallelChunks();
// The block definitions of a DWG input copied ahead on several processors, with
// the settings above (fromBytes: of the block-definitions section), for the loop
// that copies them one after another. beginBlockDefinitionsAhead, after
// beginBlockDefinitions on the output, starts the copying threads where the
// section is large enough. copyBlockDefinitionAhead, after seekBlockEntities,
// writes the definition there whole from that copy and leaves the reader after its
// ENDBLK, as readEntity and writeEntity would have (1); or does nothing, where the
// copy ahead does not hold that definition as those would copy it, where its BLOCK
// names an xref, or where an owner is carried into it or out of it (0: the loop
// copies it record by record); -1 when the output refused the bytes.
// endBlockDefinitionsAhead ends the threads; call it whenever the loop ends.
void beginBlockDefinitionsAhead(DrawingHandle in, DrawingHandle out);
int16_t copyBlockDefinitionAhead(DrawingHandle in, DrawingHandle out);
void endBlockDefinitionsAhead();
// The definitions the last copy ahead wrote, for tests and measurement.
int32_t lastDefinitionsAhead();
// Bytes written so far to an output drawing (its current output position), or -1
// for a handle that is not an open output.
int32_t outputPosition(DrawingHandle handle);

// Reader and writer operations: for a handle that is open with a table whose slot
// is filled, the slot's result; otherwise 0 (a reader operation on an output, a
// writer operation on an input, a handle that is not open).
#define DWG_OPERATION_FUNCTION(name, Kind) \
  int16_t name(DrawingHandle h DWG_OPERATION_PARAMS_##Kind);
DWG_READER_OPERATIONS(DWG_OPERATION_FUNCTION)
DWG_WRITER_OPERATIONS(DWG_OPERATION_FUNCTION)
#undef DWG_OPERATION_FUNCTION

// The public operations of each table, in table order (made from the table list
// of dwg/tables.h). BLOCK and VX begin without the value the other begins take.
struct TableOperations {
  Table table;
  int16_t (*rewind)(DrawingHandle h);
  int16_t (*begin)(DrawingHandle h, int32_t value);
  int16_t (*read)(DrawingHandle h);
  int16_t (*readAt)(DrawingHandle h, int16_t index);
  int16_t (*write)(DrawingHandle h);
};
extern const TableOperations kTableOperations[kTableCount];

// Damage signal: set when an input record could not be decoded or copied
// faithfully (a record that runs past its section or its buffer, a jump chain
// that loops, a block definition without end, ...). The copy pass tests it after
// each drawing and does not replace a drawing whose copy saw damage. Cleared by
// openDrawing. damageReason() says what was found, with the file offset.
bool drawingDamaged();
const char* damageReason();

}  // namespace dwg
