// What the frame lends every part along with a drawing: the library's shared
// records (handed out at start-up) and its work buffers, with their sizes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dwg/library.h"

namespace dwg {

struct DrawingRecord;

constexpr std::size_t kReadBufferSize = 1280;
// readBuffer as allocated: the header and table readers use its first
// kReadBufferSize bytes; an entity record is read into it whole after its header,
// and a record length is a 16-bit word.
constexpr std::size_t kReadBufferCapacity = 65536;
constexpr std::size_t kWriteBufferSize = 16384;
constexpr std::size_t kExtendedDataBufferSize = 16384;

struct SharedRecords {
  HeaderRecord* header;
  EntityRecord* entity;
  EntityData* entityData;
  ExtendedDataItem* extendedDataItem;
  TableEntry* tableEntry;
  uint8_t* readBuffer;
  uint8_t* writeBuffer;
  uint8_t* inputExtendedData;
  uint8_t* outputExtendedData;
  uint16_t inputExtendedDataLength;
  uint16_t outputExtendedDataEnd;
  double currentElevation;
  uint32_t entityIdKey;
  // The record of another open drawing (an output's source), or nullptr.
  const DrawingRecord* (*findDrawing)(DrawingHandle h);
};

}  // namespace dwg
