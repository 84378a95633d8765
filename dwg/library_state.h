// Library-wide state shared by the library's own code (not part of the public
// interface): the shared records, the handle table, the work buffers, the
// allocation seam and the damage signal.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dwg/drawing_record.h"
#include "dwg/library.h"

namespace dwg {

constexpr std::size_t kReadBufferSize = 1280;
// readBuffer as allocated: the header and table readers use its first
// kReadBufferSize bytes; an entity record is read into it whole after its header,
// and a record length is a 16-bit word.
constexpr std::size_t kReadBufferCapacity = 65536;
constexpr std::size_t kWriteBufferSize = 16384;
constexpr std::size_t kExtendedDataBufferSize = 16384;

struct LibraryState {
  HeaderRecord* header;
  EntityRecord* entity;
  EntityData* entityData;
  ExtendedDataItem* extendedDataItem;
  TableEntry* tableEntry;
  DrawingInfo** drawingInfo;            // kHandleSlots entries
  DrawingRecord* drawings[kHandleSlots];  // slot 0 never used
  uint8_t* readBuffer;
  uint8_t* writeBuffer;
  uint8_t* inputExtendedData;
  uint8_t* outputExtendedData;
  uint16_t inputExtendedDataLength;
  uint16_t outputExtendedDataEnd;
  double currentElevation;
  uint32_t entityIdKey;
};
// Inline: every record read or written goes through these.
inline LibraryState& lib() {
  static constinit LibraryState state{};
  return state;
}

// The record of an open drawing, or nullptr when the handle is not open.
inline DrawingRecord* drawingRecord(DrawingHandle h) {
  if (h < 1 || h >= kHandleSlots) return nullptr;
  return lib().drawings[h];
}
inline DrawingInfo* drawingInfo(DrawingHandle h) {
  if (h < 1 || h >= kHandleSlots || !lib().drawingInfo) return nullptr;
  return lib().drawingInfo[h];
}

// Every allocation of the library goes through here, so tests can make the n-th
// allocation fail (failAllocationAfter(n): n more allocations succeed, then all fail;
// -1 switches failure injection off).
void* libraryAlloc(std::size_t size);
void libraryFree(void* p);
void failAllocationAfter(int n);

// Marks the drawing being read as damaged (first reason wins until openDrawing clears it).
void reportDamage(const char* what, int32_t offset);
void clearDamage();

}  // namespace dwg

namespace dwg {
// The installed operation tables (filled by installReaderOps / installWriterOps);
// openDrawing and createDrawing point a drawing's record at them.
const ReaderOps* dwgReaderOps();
const WriterOps* dwgWriterOps();
}  // namespace dwg
