// readHeader's directory part: the version string, the file prefix with the
// section boundaries and the first five table descriptors, and the checks that
// refuse a drawing whose directory points outside its file.
#include "header/directory.h"

#include <cstring>

#include "format/versions.h"
#include "header/header.h"
#include "io/damage.h"

namespace dwg {

// Returns the index into kVersions, which the rest of the code compares with constants such as
// AC1009, or -1 for null or unknown text. The whole string must match, so the text has to be
// null-terminated.
int16_t lookupVersion(const char* text) {
  if (!text) return -1;
  for (int i = 0; i < kVersionCount; ++i) {
    if (std::strcmp(text, kVersions[i].text) == 0) return static_cast<int16_t>(i);
  }
  return -1;
}

TableDescriptor readDescriptor(ReadCursor& c, int16_t version) {
  TableDescriptor t{};
  t.recordSize = c.u16();
  uint32_t count = c.u32();
  // These versions use only the low word: a stored 0x00050012 counts as 0x12, or 18 entries.
  if (version == AC1002 || version == AC1003) count &= 0xFFFF;
  t.count = static_cast<int32_t>(count);
  t.start = c.i32();
  return t;
}

// The directory and the public record order their tables separately: tableIndex serves the first,
// entryCountSlot the second, and the two must not be swapped.
void storeDescriptor(const TableDescriptor& t, Table table, InputDirectory& dir, DrawingInfo& info) {
  dir.recordSize[tableIndex(table)] = t.recordSize;
  dir.tableStart[tableIndex(table)] = t.start;
  info.entryCounts[entryCountSlot(table)] = t.count;
}

bool decodeDirectory(const uint8_t* window, std::size_t size, int16_t version, InputDirectory& dir,
                     DrawingInfo& info) {
  ReadCursor c(window, size);
  // Tables whose descriptor is not decoded for this version keep a count of 0, and
  // checkDirectoryBounds skips them.
  for (int32_t& n : info.entryCounts) n = 0;
  c.seek(kSettingsOffset);
  c.bytes(dir.settingsBlock, kSettingsSize);
  // The level lies inside the settings block. A second cursor reads it, so that c stays just past
  // the block, where the section addresses begin.
  ReadCursor level(window, size);
  level.seek(kHeaderLevelOffset);
  dir.headerLevel = level.i16();
  if (version == AC1006 && dir.headerLevel < kAc1006MinimumLevel) {
    dir.headerLevel = kAc1006MinimumLevel;
    // The raised level is also stored in the block, low byte first. The high byte is cleared, so
    // the minimum has to fit in one byte.
    dir.settingsBlock[kHeaderLevelOffset - kSettingsOffset] = static_cast<uint8_t>(kAc1006MinimumLevel);
    dir.settingsBlock[kHeaderLevelOffset - kSettingsOffset + 1] = 0;
  }
  dir.entitiesStart = c.i32();
  dir.entitiesEnd = c.i32();
  dir.blocksStart = c.i32();
  dir.blocksSize = static_cast<int32_t>(c.u32() & kSizeFlagMask);
  dir.extraStart = c.i32();
  // A zero address means that the extra section follows the block definitions: start 0x2000 and
  // size 0x300 give 0x2300. The unsigned sum avoids signed overflow; a sum too large for 32 signed
  // bits turns negative and is refused by the bounds check.
  if (dir.extraStart == 0)
    dir.extraStart = static_cast<int32_t>(static_cast<uint32_t>(dir.blocksStart) + static_cast<uint32_t>(dir.blocksSize));
  dir.extraEnd = static_cast<int32_t>(c.u32() & kSizeFlagMask);
  for (int t = 0; t < kPrefixDescriptorCount; ++t)
    storeDescriptor(readDescriptor(c, version), static_cast<Table>(t), dir, info);
  return !c.failed() && !level.failed();
}

namespace {

// A position equal to the file size is accepted, since an end address, or an empty section, may
// stand exactly there.
bool inside(int64_t position, int64_t fileSize) { return position >= 0 && position <= fileSize; }

bool fail(DirectoryFault& fault, const char* what, int32_t offset) {
  fault = {what, offset};
  return false;
}

}  // namespace

// Runs before the header variables are read, and again as part of checkDirectoryBounds. The prefix
// window is 879 bytes, so a start of 878 is refused, while 1000 leaves 121 bytes for the read
// buffer.
bool checkEntitiesStart(const InputDirectory& dir, int64_t fileSize, DirectoryFault& fault) {
  int64_t start = dir.entitiesStart;
  if (start < static_cast<int64_t>(kPrefixWindow) || start > fileSize)
    return fail(fault, "entities start outside the file or inside the prefix", 0x14);
  if (start - static_cast<int64_t>(kPrefixWindow) > static_cast<int64_t>(kReadBufferSize))
    return fail(fault, "header image longer than the read buffer", 0x14);
  return true;
}

bool checkDirectoryBounds(const InputDirectory& dir, const DrawingInfo& info, int64_t fileSize,
                          DirectoryFault& fault) {
  if (!checkEntitiesStart(dir, fileSize, fault)) return false;
  if (!inside(dir.entitiesEnd, fileSize)) return fail(fault, "entities end outside the file", 0x18);
  if (!inside(dir.blocksStart, fileSize)) return fail(fault, "block definitions start outside the file", 0x1C);
  // Widened to 64 bits before adding, so two large 32-bit values cannot wrap back into the file.
  if (!inside(int64_t{dir.blocksStart} + dir.blocksSize, fileSize))
    return fail(fault, "block definitions end outside the file", 0x20);
  if (!inside(dir.extraStart, fileSize)) return fail(fault, "extra section start outside the file", 0x24);
  if (!inside(dir.extraEnd, fileSize)) return fail(fault, "extra section end outside the file", 0x28);
  for (int i = 0; i < kTableCount; ++i) {
    auto t = static_cast<Table>(i);
    int32_t count = info.entryCounts[entryCountSlot(t)];
    // The start address of an empty table is not checked.
    if (count == 0) continue;
    // Three records of 40 bytes from 1000 end at 1120, which must not exceed the file size. A
    // negative count is tested separately, because its end could still fall inside the file.
    int64_t end = int64_t{dir.tableStart[i]} + int64_t{count} * dir.recordSize[i];
    if (count < 0 || !inside(dir.tableStart[i], fileSize) || !inside(end, fileSize))
      return fail(fault, "table records outside the file", descriptorOffset(t));
  }
  return true;
}

namespace {

// Refuses the drawing: readHeader fails and the damage signal says why.
int16_t refuse(const DirectoryFault& fault) {
  reportDamage(fault.what, fault.offset);
  return 0;
}

}  // namespace

namespace format {

// Fills the directory in two stages: the prefix gives the sections and first descriptors, then
// readHeaderVariables stores the later descriptors. Returns 1 on success and 0 otherwise; the read
// buffer must exist beforehand.
int16_t readHeader(DrawingRecord& d) {
  DrawingInfo* info = d.info;
  SharedRecords& L = *d.shared;
  if (!info || !d.input || !L.readBuffer || !L.header) return 0;
  PagedFile* f = d.input;

  char* text = L.header->versionText;
  static_assert(sizeof(L.header->versionText) >= 7);
  // Six bytes are read into a cleared field of at least seven, so the text ends in a null for
  // lookupVersion.
  std::memset(text, 0, sizeof(L.header->versionText));
  pagedSeek(f, 0, 0);
  pagedReadBytes(text, 6, f);
  info->version = lookupVersion(text);
  if (info->version < 0) {
    LibraryStatus = kStatusUnknownVersion;
    return 0;
  }
  // Both codes must be set before readHeaderVariables, because decoding compares stored table
  // indexes with them.
  d.byLayerCode = byLayerCodeOf(info->version);
  d.byBlockCode = byBlockCodeOf(info->version);

  pagedReadBytes(L.readBuffer, kSettingsSize, f);
  uint8_t start[4] = {};
  pagedReadBytes(start, sizeof start, f);
  ReadCursor startCursor(start, sizeof start);
  d.dir.entitiesStart = startCursor.i32();

  pagedSeek(f, 0, 0);
  uint32_t got = pagedReadBytes(L.readBuffer, kPrefixWindow, f);
  // The reported offset is the number of bytes obtained: a 500-byte file reports 500.
  if (got < kPrefixWindow) return refuse({"drawing shorter than its prefix", static_cast<int32_t>(got)});
  if (!decodeDirectory(L.readBuffer, kPrefixWindow, info->version, d.dir, *info)) return 0;
  // Later readers of the window see the level as the rule set it.
  std::memcpy(L.readBuffer + kSettingsOffset, d.dir.settingsBlock, kSettingsSize);
  DirectoryFault fault{};
  if (!checkEntitiesStart(d.dir, f->fileSize, fault)) return refuse(fault);

  if (!readHeaderVariables(d, *info)) return 0;
  // The full check has to wait until here, when the descriptors that stand among the header
  // variables have been stored too.
  if (!checkDirectoryBounds(d.dir, *info, f->fileSize, fault)) return refuse(fault);
  return 1;
}

}  // namespace format
}  // namespace dwg
