// Placeholder entries for operations not built yet: each fails (result 0).
// Removed as soon as the real operations land.
#include "dwg/format_ops.h"
#include "dwg/drawing_record.h"

namespace dwg::format {
int16_t readHeader(DrawingHandle) { return 0; }
int16_t closeDrawing(DrawingHandle) { return 0; }
int16_t beginEntities(DrawingHandle) { return 0; }
int16_t finishDrawing(DrawingHandle) { return 0; }
}  // namespace dwg::format

#include "dwg/library_state.h"
#include "dwg/paged_file.h"
#include "dwg/writer_frame.h"

namespace dwg {
int16_t LibraryStatus = 0;
LibraryState& lib() {
  static LibraryState state{};
  return state;
}
DrawingRecord* drawingRecord(DrawingHandle) { return nullptr; }
DrawingInfo* drawingInfo(DrawingHandle) { return nullptr; }
void* libraryAlloc(std::size_t) { return nullptr; }
void libraryFree(void*) {}
void failAllocationAfter(int) {}
void reportDamage(const char*, int32_t) {}
bool drawingDamaged() { return false; }
const char* damageReason() { return ""; }
int16_t initLibrary(int16_t, int16_t, int16_t, int16_t, HeaderRecord**, EntityRecord**, EntityData**,
                    ExtendedDataItem**, TableEntry**, DrawingInfo***) {
  return 0;
}
void shutdownLibrary() {}
DrawingHandle openDrawing(const char*) { return 0; }
DrawingHandle createDrawing(const char*, int16_t, uint8_t) { return 0; }
int16_t lookupVersion(const char*) { return -1; }

bool pagePoolCreate(int16_t, uint16_t) { return false; }
void pagePoolDestroy() {}
PagedFile* pagedOpen(const char*, const char*) { return nullptr; }
int pagedClose(PagedFile*) { return -1; }
int pagedSeek(PagedFile*, int32_t, int) { return 0; }
uint16_t pagedRead(void*, uint16_t, uint16_t count, PagedFile*) { return count; }
uint8_t pagedGetc(PagedFile*) { return 0; }
int32_t pagedTell(PagedFile*) { return 0; }
bool bufferPoolCreate(uint16_t, uint16_t) { return false; }
uint8_t* bufferClaim(int16_t) { return nullptr; }
void bufferRelease(int16_t) {}
void bufferPoolDestroy() {}
uint16_t bufferPoolBufferSize() { return 0; }

WriteCursor writeBufferCursor() { return WriteCursor(); }
bool outputWrite(DrawingRecord&, const void*, std::size_t) { return false; }
bool outputWriteCursor(DrawingRecord&, const WriteCursor&) { return false; }
int32_t outputTell(DrawingRecord&) { return 0; }
bool outputSeek(DrawingRecord&, int32_t) { return false; }
bool outputWriteWord(DrawingRecord&, uint16_t) { return false; }
bool outputWriteLong(DrawingRecord&, uint32_t) { return false; }
bool writeSectionSentinels(DrawingRecord&, Section) { return false; }
}  // namespace dwg
