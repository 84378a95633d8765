// The VX record (viewport entity header, "AC1009" only): its layout, and its
// decoding and encoding on byte buffers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dwg {

constexpr std::size_t kVxRecordSize = 43;  // the size the writer uses
constexpr std::size_t kVxFlagOffset = 0;
constexpr std::size_t kVxNameOffset = 1;
constexpr std::size_t kVxNameSize = 32;
constexpr std::size_t kVxRefOffset = 33;
constexpr std::size_t kVxViewportOffset = 35;
constexpr std::size_t kVxNextOffset = 39;
constexpr std::size_t kVxCrcOffset = 41;
static_assert(kVxNameOffset + kVxNameSize == kVxRefOffset);
static_assert(kVxCrcOffset + 2 == kVxRecordSize);

constexpr uint8_t kVxInChain = 0x01;  // the entry has a position in the viewport chain
constexpr uint8_t kVxErased = 0x80;
constexpr uint32_t kNoViewport = 0xFFFFFFFF;

// File offset of the first VX index in the "AC1009" header image.
constexpr int32_t kFirstVxIndexOffset = 0x635;

struct VxRecord {
  uint8_t flag;
  char name[kVxNameSize + 1];  // zero-terminated
  int16_t refIndex;
  uint32_t viewportAddress;
  uint16_t nextIndex;
};

// Decodes the first `size` bytes of a record; fields that lie beyond them (a
// record shorter than its layout) read as zero.
VxRecord decodeVxRecord(const uint8_t* record, std::size_t size);

// Lays out and seals a record of kVxRecordSize bytes.
void encodeVxRecord(const VxRecord& vx, uint8_t* record);

// Replaces the next index of a sealed record and seals it again.
void setVxNextIndex(uint8_t* record, uint16_t nextIndex);

}  // namespace dwg
