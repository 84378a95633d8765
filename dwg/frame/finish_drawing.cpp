// finishDrawing: the closing sentinels and trailer record of "AC1009" outputs,
// the back-patched prefix and table descriptors, the header image CRC, and the
// release of the output drawing.
#include <cstring>

#include "blocks/block_offsets.h"
#include "format/sentinels.h"
#include "format/versions.h"
#include "frame/library_state.h"
#include "frame/parts.h"
#include "io/allocation.h"
#include "io/crc.h"
#include "writer/writer_frame.h"

namespace dwg {
namespace {

constexpr std::size_t kTrailerSize = 138;
constexpr std::size_t kTrailerClear = 4096;
constexpr uint16_t kTrailerTag = 16;
constexpr uint16_t kTrailerDescriptorCount = 10;
// Table numbers of the trailer's descriptors, by Table.
constexpr uint16_t kTrailerTableNumber[kTableCount] = {1, 2, 3, 5, 6, 7, 8, 9, 10, 11};
constexpr uint32_t kBlocksSizeFlag = 0x40000000;
constexpr uint32_t kExtraEndValue = 0x80000000;
constexpr int32_t kHandleSeedOffset = 0x4EE;
constexpr int32_t kAc1006SpareLongOffset = 1304;
constexpr std::size_t kAc1009HeaderLength = 1727;

int32_t writtenCount(const DrawingInfo& info, Table t) {
  return info.writtenCounts[writtenCountSlot(t)];
}

// The trailer record: the section addresses and the ten table descriptors.
bool buildTrailer(WriteCursor& c, const DrawingRecord& d, const DrawingInfo& info) {
  const OutputState& o = d.out;
  c.putZeros(kTrailerClear);
  c.seek(0);
  c.putWord(kTrailerTag);
  c.putWord(kTrailerSize);
  c.putLong(static_cast<uint32_t>(o.entitiesStart));
  c.putLong(static_cast<uint32_t>(o.entitiesEnd));
  c.putLong(static_cast<uint32_t>(o.blocksStart));
  c.putLong(static_cast<uint32_t>(o.extraStart));
  c.putZeros(4 + 4 + 2);
  c.putWord(kTrailerDescriptorCount);
  for (int i = 0; i < kTableCount; ++i) {
    c.putWord(kTrailerTableNumber[i]);
    c.putWord(o.recordSize[i]);
    c.putWord(static_cast<uint16_t>(writtenCount(info, static_cast<Table>(i))));
    c.putLong(static_cast<uint32_t>(o.tableStart[i]));
  }
  c.putLong(static_cast<uint32_t>(o.extraStart + kSentinelSize));
  c.putWord(0);
  if (c.failed() || c.size() != kTrailerSize) return false;
  sealRecord(c.data(), kTrailerSize, kSealTrailer);
  return true;
}

// "AC1009": the closing sentinels, the trailer and its end sentinel after P.
bool writeClosingSections(DrawingRecord& d, const DrawingInfo& info) {
  if (!writeSectionSentinels(d, Section::Extra) || !writeSectionSentinels(d, Section::Trailer))
    return false;
  WriteCursor c = writeBufferCursor(d);
  if (!buildTrailer(c, d, info) || !outputWriteCursor(d, c)) return false;
  return outputWrite(d, endSentinel(static_cast<int>(Section::Trailer)).data(), kSentinelSize);
}

bool writeDescriptor(DrawingRecord& d, const DrawingInfo& info, Table t) {
  int i = tableIndex(t);
  return outputSeek(d, descriptorOffset(t)) && outputWriteWord(d, d.out.recordSize[i]) &&
         outputWriteLong(d, static_cast<uint32_t>(writtenCount(info, t))) &&
         outputWriteLong(d, static_cast<uint32_t>(d.out.tableStart[i]));
}

// The prefix: version string, section addresses and the first five descriptors.
bool writePrefix(DrawingRecord& d, const DrawingInfo& info) {
  const OutputState& o = d.out;
  uint32_t blocksSize = static_cast<uint32_t>(o.extraStart - o.blocksStart);
  if (o.version == AC1009) blocksSize -= 2 * kSentinelSize;
  bool ok = outputSeek(d, 0) && outputWrite(d, kVersions[o.version].text, 6) &&
            outputSeek(d, static_cast<int32_t>(kSectionsOffset)) &&
            outputWriteLong(d, static_cast<uint32_t>(o.entitiesStart)) &&
            outputWriteLong(d, static_cast<uint32_t>(o.entitiesEnd)) &&
            outputWriteLong(d, static_cast<uint32_t>(o.blocksStart)) &&
            outputWriteLong(d, blocksSize | kBlocksSizeFlag) &&
            outputWriteLong(d, static_cast<uint32_t>(o.extraStart)) &&
            outputWriteLong(d, kExtraEndValue);
  for (int t = 0; t < kPrefixDescriptorCount; ++t)
    ok = ok && writeDescriptor(d, info, static_cast<Table>(t));
  return ok;
}

// The descriptors and values that stand among the header variables.
bool writeLaterDirectory(DrawingRecord& d, const DrawingInfo& info) {
  int16_t v = d.out.version;
  bool ok = true;
  if (v >= AC1006) {
    const HeaderRecord& hr = *d.shared->header;
    static_assert(sizeof(hr.hdr4EE) == 8);
    ok = writeDescriptor(d, info, Table::Ucs) && outputSeek(d, kHandleSeedOffset) &&
         outputWrite(d, hr.hdr4EE, sizeof(hr.hdr4EE)) && writeDescriptor(d, info, Table::Vport);
  }
  // "AC1006": the position field of the descriptor at 0x512 has no value of its own.
  if (v == AC1006) ok = ok && outputSeek(d, kAc1006SpareLongOffset) && outputWriteLong(d, 0);
  if (v == AC1009) {
    ok = ok && writeDescriptor(d, info, Table::Appid) &&
         writeDescriptor(d, info, Table::Dimstyle) && writeDescriptor(d, info, Table::Vx);
    ok = format::finishVxChain(d) && ok;
  }
  return ok;
}

// "AC1009": reads the header image back, seals it and writes it again.
bool sealHeaderImage(DrawingRecord& d) {
  uint8_t* image = d.shared->writeBuffer;
  if (!image || !outputSeek(d, 0)) return false;
  if (!outputRead(d, image, kAc1009HeaderLength)) return false;
  sealRecord(image, kAc1009HeaderLength, kSealHeader);
  return outputSeek(d, 0) && outputWrite(d, image, kAc1009HeaderLength);
}

bool endOfFile(DrawingRecord& d, int32_t& position) {
  if (!outputSeekEnd(d)) return false;
  position = outputTell(d);
  return position >= 0;
}

// Closes the stream and releases the drawing, its handle and its stream buffer.
bool closeOutput(DrawingRecord& d) {
  const DrawingHandle h = d.handle;
  bool ok = outputFlush(d);
  ok = !std::ferror(d.out.file) && ok;
  ok = std::fclose(d.out.file) == 0 && ok;
  LibraryState& L = lib();
  ok = L.drawingInfo[h] != nullptr && ok;
  deleteRecord(L.drawingInfo[h]);
  deleteRecord(L.drawings[h]);
  bufferRelease(h);
  return ok;
}

}  // namespace

namespace format {

// Every seek and write of the back-patching counts: a drawing whose directory or
// header CRC could not be written is reported as not written.
int16_t finishDrawing(DrawingRecord& d) {
  DrawingInfo* info = d.info;
  if (!d.out.file || !info || !validVersion(d.out.version)) return 0;
  bool ac1009 = d.out.version == AC1009;
  // The definition offsets still queued go into their BLOCK records first.
  const bool offsetsWritten = applyBlockOffsets(d);
  int32_t end = 0;
  if (!endOfFile(d, end)) {  // the stream refused the bytes it held
    closeOutput(d);
    return 0;
  }
  // The empty extra section lies between its two sentinels.
  d.out.extraStart = ac1009 ? end + 2 * kSentinelSize : end;
  if (ac1009 && !writeClosingSections(d, *info)) return 0;  // the drawing stays open
  bool ok = writePrefix(d, *info) && writeLaterDirectory(d, *info);
  if (ac1009) ok = ok && sealHeaderImage(d);
  ok = closeOutput(d) && ok && offsetsWritten;
  return ok ? 1 : 0;
}

}  // namespace format
}  // namespace dwg
