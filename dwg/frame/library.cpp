// Start-up and shutdown of the library, and opening and closing input drawings.
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "frame/library_state.h"
#include "frame/parts.h"
#include "io/paged_file.h"

namespace dwg {
namespace {

// Two runs, even a moment apart, get different keys: the generator is seeded
// with the calendar time in microseconds folded to 16 bits.
uint32_t makeEntityIdKey() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  auto micros =
      static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
  // Each 16-bit quarter of the count is folded onto the low 16 bits, so the slow-changing high
  // bits also affect the seed. Only those low bits reach srand, so the seed lies in 0..65535.
  uint64_t folded = micros ^ (micros >> 16) ^ (micros >> 32) ^ (micros >> 48);
  std::srand(static_cast<unsigned>(folded & 0xFFFF));
  // RAND_MAX may be as small as 32767, so one call cannot fill 32 bits. Halves 0x1234 and 0x5678
  // give the key 0x12345678.
  uint32_t high = static_cast<uint32_t>(std::rand()) & 0xFFFF;
  uint32_t low = static_cast<uint32_t>(std::rand()) & 0xFFFF;
  return (high << 16) | low;
}

// Frees the info table itself, not the records its slots point to. The null left behind makes
// drawingInfo and openDrawing refuse until the next successful initLibrary.
void releaseRecords() {
  LibraryState& L = lib();
  libraryFree(L.drawingInfo);
  L.drawingInfo = nullptr;
  deleteRecord(L.tableEntry);
  deleteRecord(L.extendedDataItem);
  deleteRecord(L.entityData);
  deleteRecord(L.entity);
  deleteRecord(L.header);
}

// Allocates one record after setting its status; false when memory runs out.
template <typename T>
bool allocateStep(T*& slot, int16_t status) {
  LibraryStatus = status;
  slot = newRecord<T>();
  return slot != nullptr;
}

// Stops at the first failure and keeps what was already made; initLibrary then calls
// releaseRecords. LibraryStatus is left naming the step that failed.
bool allocateRecords() {
  LibraryState& L = lib();
  if (!allocateStep(L.header, kStatusNoHeaderRecord)) return false;
  if (!allocateStep(L.entity, kStatusNoEntityRecord)) return false;
  if (!allocateStep(L.entityData, kStatusNoEntityRecord)) return false;
  if (!allocateStep(L.extendedDataItem, kStatusNoExtendedDataItem)) return false;
  if (!allocateStep(L.tableEntry, kStatusNoTableEntry)) return false;
  LibraryStatus = kStatusNoDrawingInfo;
  L.drawingInfo = static_cast<DrawingInfo**>(libraryAlloc(sizeof(DrawingInfo*) * kHandleSlots));
  return L.drawingInfo != nullptr;
}

// A caller may pass null for a record it does not want.
template <typename T>
void handOut(T** out, T* value) {
  if (out) *out = value;
}

// Undoes an open or create: closes the input file, releases both records and
// empties the slots.
void releaseDrawing(DrawingHandle h) {
  LibraryState& L = lib();
  if (DrawingRecord* d = L.drawings[h]) {
    // The input must be closed first, because the record holds the only pointer to it used here.
    if (d->input) pagedClose(d->input);
    deleteRecord(L.drawings[h]);
  }
  if (L.drawingInfo) deleteRecord(L.drawingInfo[h]);
}

bool isTextExchangePath(const char* path) {
  return std::strstr(path, ".DXF") != nullptr || std::strstr(path, ".dxf") != nullptr;
}

}  // namespace

int16_t initLibrary(int16_t pageCount, int16_t pageSize, int16_t bufferCount, int16_t bufferSize,
                    HeaderRecord** header, EntityRecord** entity, EntityData** entityData,
                    ExtendedDataItem** extendedDataItem, TableEntry** tableEntry,
                    DrawingInfo*** drawingInfoTable) {
  LibraryState& L = lib();
  L.entityIdKey = makeEntityIdKey();
  for (DrawingRecord*& d : L.drawings) d = nullptr;
  // The work buffers start out null and are made on demand: openDrawing makes the read buffer at
  // its first call.
  L.readBuffer = L.writeBuffer = L.inputExtendedData = L.outputExtendedData = nullptr;

  bool ok = allocateRecords();
  if (ok) {
    LibraryStatus = kStatusNoPagePool;
    ok = pagePoolCreate(pageCount, static_cast<uint16_t>(pageSize));
    if (ok) {
      LibraryStatus = kStatusNoBufferPool;
      ok = bufferPoolCreate(static_cast<uint16_t>(bufferCount), static_cast<uint16_t>(bufferSize));
      // Only the page pool is undone here; the records are released below for every kind of
      // failure.
      if (!ok) pagePoolDestroy();
    }
  }
  if (!ok) releaseRecords();
  // After a failure nothing handed out is usable, so every out-parameter gets null.
  handOut(header, L.header);
  handOut(entity, L.entity);
  handOut(entityData, L.entityData);
  handOut(extendedDataItem, L.extendedDataItem);
  handOut(tableEntry, L.tableEntry);
  handOut(drawingInfoTable, L.drawingInfo);
  if (!ok) return 0;
  LibraryStatus = kStatusOk;
  return 1;
}

// Does not walk the handle table, so drawings are to be closed by their own calls beforehand.
void shutdownLibrary() {
  LibraryState& L = lib();
  releaseRecords();
  deleteBuffer(L.inputExtendedData);
  deleteBuffer(L.outputExtendedData);
  deleteBuffer(L.readBuffer);
  deleteBuffer(L.writeBuffer);
  pagePoolDestroy();
  bufferPoolDestroy();
}

// Returns a handle from 1 up, or 0 on failure. LibraryStatus is set before each step, so an early
// return leaves the reason for it. Once the drawing record exists, each failure goes through
// releaseDrawing, which frees the slot for the next open.
DrawingHandle openDrawing(const char* path) {
  LibraryState& L = lib();
  clearDamage();
  // The read buffer is shared by all drawings and outlives a failed open; shutdownLibrary deletes
  // it.
  if (!L.readBuffer) {
    LibraryStatus = kStatusNoReadBuffer;
    L.readBuffer = newBuffer(kReadBufferCapacity);
    if (!L.readBuffer) return 0;
  }
  LibraryStatus = kStatusNoHandle;
  DrawingHandle h = freeHandle();
  if (!h || !L.drawingInfo || !path) return 0;
  if (!newDrawingRecord(h)) return 0;
  DrawingRecord& d = *L.drawings[h];

  LibraryStatus = kStatusNoDrawingInfo;
  // The record and the table slot point to the same DrawingInfo. releaseDrawing deletes it through
  // the slot, so d.info must not be deleted separately.
  if (!(d.info = L.drawingInfo[h] = newRecord<DrawingInfo>())) {
    releaseDrawing(h);
    return 0;
  }
  DrawingInfo& info = *L.drawingInfo[h];

  LibraryStatus = kStatusCannotOpen;
  if (!(d.input = pagedOpen(path, "rb"))) {
    releaseDrawing(h);
    return 0;
  }

  LibraryStatus = kStatusHeader;
  d.format = info.format = 0;
  // This must come before readHeader below, which is the public operation and finds its function
  // through d.reader. The null writer makes writer operations on this handle return 0.
  d.reader = dwgReaderOps();
  d.writer = nullptr;
  if (isTextExchangePath(path)) {
    // The text exchange form has no reader in this library.
    d.format = info.format = 1;
    releaseDrawing(h);
    return 0;
  }
  if (!readHeader(h)) {
    releaseDrawing(h);
    return 0;
  }
  LibraryStatus = kStatusHeader;
  // Made for the first "AC1009" input and then kept for later ones until shutdownLibrary.
  if (info.version == AC1009 && !L.inputExtendedData) {
    L.inputExtendedData = newBuffer(kExtendedDataBufferSize);
    if (!L.inputExtendedData) {
      releaseDrawing(h);
      return 0;
    }
  }
  d.entityReader.ownerPending = 0;
  LibraryStatus = kStatusOk;
  return h;
}

namespace format {

int16_t closeDrawing(DrawingRecord& d) {
  releaseDrawing(d.handle);
  return 1;
}

}  // namespace format
}  // namespace dwg
