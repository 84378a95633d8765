// Layout constants of entity records: the bits of the flags byte, the extra flags
// byte and the extended flags word, the jump address fields and the fixed offsets
// of the record (the type codes stand in dwg/entity_types.h). No I/O.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "dwg/entity_types.h"
#include "dwg/tables.h"

namespace dwg::entity {

constexpr uint8_t kTypeMask = 0x7F;
constexpr uint8_t kErasedBit = 0x80;
constexpr uint8_t kEndMarker = 0xFF;

// Whether a record of this version and section has a handle field when flagged.
constexpr bool handleField(int16_t version, bool inBlockDefinitions) {
  return version == AC1009 || (version == AC1006 && !inBlockDefinitions);
}

// Flags byte.
constexpr uint8_t kFlagColor = 0x01;
constexpr uint8_t kFlagLinetype = 0x02;
constexpr uint8_t kFlagElevation = 0x04;
constexpr uint8_t kFlagThickness = 0x08;
constexpr uint8_t kFlagHandle = 0x20;
constexpr uint8_t kFlagExtra = 0x40;
constexpr uint8_t kFlagAttributes = 0x80;
// Extra flags byte.
constexpr uint8_t kExtraExtendedData = 0x02;
constexpr uint8_t kExtraExtendedFlags = 0x04;
// Extended flags word.
constexpr uint16_t kExtendedPaperSpace = 0x0001;

// Fixed offsets of the record.
constexpr int kOffsetFlags = 1;
constexpr int kOffsetLength = 2;
constexpr int kOffsetLayer = 4;  // the jump address of a jump entity stands here
constexpr int kOffsetOptions = 6;
constexpr int kOffsetExtraFlags = 8;
constexpr int kOffsetExtendedDataLength = 9;
constexpr int kFixedSize = 8;  // type, flags, length, then layer + options or the jump address
constexpr int kCrcSize = 2;
constexpr uint16_t kCrcSeed = 0xC0C1;
constexpr std::size_t kMaxHandleLength = 8;

// Jump address: bits 0-25 the offset, bit 31 "relative to the extra section"
// (outside block definitions); bits 26-30 are ignored.
constexpr uint32_t kJumpOffsetMask = 0x03FFFFFF;
constexpr uint32_t kJumpExtraBit = 0x80000000u;
// Bit 31 of the position from which entityId is derived marks block definitions.
constexpr uint32_t kIdBlockBit = 0x80000000u;

}  // namespace dwg::entity
