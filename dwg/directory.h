// The file directory of an input drawing (section boundaries, table descriptors,
// header level): its layout in the file prefix, its decoding and the checks that
// keep every section and table of a drawing inside its file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dwg/cursor.h"
#include "dwg/table_id.h"

namespace dwg {

struct DrawingInfo;

// A table descriptor as it stands in the file: record size, entry count, start.
struct TableDescriptor {
  uint16_t recordSize;
  int32_t count;
  int32_t start;
};

struct InputDirectory {
  int32_t entitiesStart;
  int32_t entitiesEnd;
  int32_t blocksStart;
  int32_t blocksSize;
  int32_t extraStart;
  int32_t extraEnd;
  int32_t tableStart[kTableCount];   // by Table
  uint16_t recordSize[kTableCount];  // by Table
  int16_t headerLevel;
  uint8_t settingsBlock[14];
  // "AC1006" files: the descriptor-like 10 bytes at 0x512, kept but not read.
  TableDescriptor ac1006Descriptor;
};

// Layout of the file prefix.
constexpr std::size_t kPrefixWindow = 879;       // bytes read first into readBuffer
constexpr std::size_t kSettingsOffset = 0x06;    // 14-byte file settings block
constexpr std::size_t kSettingsSize = 14;
constexpr std::size_t kHeaderLevelOffset = 0x11;  // inside the settings block
constexpr std::size_t kSectionsOffset = 0x14;     // six longs
constexpr std::size_t kDescriptorSize = 10;
constexpr int16_t kAc1006MinimumLevel = 160;
constexpr uint32_t kSizeFlagMask = 0x3FFFFFFF;  // bits 30 and 31 of the size fields are flags

// File offset of each table's descriptor (the first five in the prefix, the later
// ones among the header variables), by Table.
constexpr int32_t kDescriptorOffset[kTableCount] = {0x2C, 0x36, 0x40, 0x4A, 0x54,
                                                    0x3EF, 0x500, 0x512, 0x522, 0x69F};
constexpr int32_t descriptorOffset(Table t) { return kDescriptorOffset[tableIndex(t)]; }

// Reads a 10-byte descriptor at the cursor; for version indices 0 and 1 only the
// low 16 bits of the count are kept.
TableDescriptor readDescriptor(ReadCursor& c, int16_t version);
// Stores a descriptor as the table's start, record size and entry count.
void storeDescriptor(const TableDescriptor& t, Table table, InputDirectory& dir, DrawingInfo& info);

// Decodes the prefix (at least the first 0x5E bytes of the file) of a drawing of the
// given version: clears the ten entry counts, copies the settings block, applies
// the "AC1006" level rule (to the stored block too), the size masks and the extra
// section default, and the first five descriptors. False when the window is short.
bool decodeDirectory(const uint8_t* window, std::size_t size, int16_t version, InputDirectory& dir,
                     DrawingInfo& info);

// A directory value that cannot be honoured: what it is and the file offset of the field.
struct DirectoryFault {
  const char* what;
  int32_t offset;
};

// The entities start must leave room for the prefix window and put the rest of
// the header image (up to the entities) into readBuffer.
bool checkEntitiesStart(const InputDirectory& dir, int64_t fileSize, DirectoryFault& fault);
// Every section boundary and the records of every non-empty table lie inside the file.
bool checkDirectoryBounds(const InputDirectory& dir, const DrawingInfo& info, int64_t fileSize,
                          DirectoryFault& fault);

}  // namespace dwg
