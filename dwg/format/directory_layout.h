// Layout of the file directory in the prefix of a drawing: the section boundaries,
// the table descriptors and their offsets, the file settings block. No I/O.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dwg/tables.h"

namespace dwg {

struct TableDescriptor {
  uint16_t recordSize;
  int32_t count;
  int32_t start;
};

// Layout of the file prefix.
constexpr std::size_t kPrefixWindow = 879;     // bytes read first into readBuffer
constexpr std::size_t kSettingsOffset = 0x06;  // 14-byte file settings block
constexpr std::size_t kSettingsSize = 14;
constexpr std::size_t kHeaderLevelOffset = 0x11;  // inside the settings block
constexpr std::size_t kSectionsOffset = 0x14;     // six longs
constexpr std::size_t kDescriptorSize = 10;
constexpr int16_t kAc1006MinimumLevel = 160;
constexpr uint32_t kSizeFlagMask = 0x3FFFFFFF;  // bits 30 and 31 of the size fields are flags

// File offset of each table's descriptor (the first five in the prefix, the later
// ones among the header variables), by Table.
constexpr int32_t kDescriptorOffset[kTableCount] = {0x2C,  0x36,  0x40,  0x4A,  0x54,
                                                    0x3EF, 0x500, 0x512, 0x522, 0x69F};
constexpr int32_t descriptorOffset(Table t) { return kDescriptorOffset[tableIndex(t)]; }
// The first five tables in file order have their descriptors in the file prefix,
// one after the other from 0x2C; the others stand among the header variables.
constexpr int kPrefixDescriptorCount = 5;
static_assert(descriptorOffset(static_cast<Table>(kPrefixDescriptorCount - 1)) ==
              descriptorOffset(Table::Block) +
                  (kPrefixDescriptorCount - 1) * int32_t{kDescriptorSize});

// A directory value that cannot be honoured: what it is and the file offset of the field.
struct DirectoryFault {
  const char* what;
  int32_t offset;
};

}  // namespace dwg
