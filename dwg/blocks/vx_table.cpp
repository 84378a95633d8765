// The VX table (viewport entity headers) of "AC1009" drawings: the reader, which
// turns the viewport chain into an ordinal per entry, the writer, which gives each
// record the output address of its VIEWPORT and keeps the ordinal in the next-index
// word, the VIEWPORT entity's lookup of its entry, and the fix-up at the end of
// writing that turns the ordinals back into chain links.
#include <algorithm>
#include <cstring>

#include "blocks/blocks.h"
#include "blocks/vx_chain.h"
#include "blocks/vx_record.h"
#include "io/damage.h"
#include "io/paged_file.h"
#include "writer/output_readback.h"
#include "writer/writer_frame.h"

namespace dwg {
namespace {

constexpr int kVxSlot = tableIndex(Table::Vx);
constexpr int kSeekSet = 0;

int32_t inputVxCount(const DrawingRecord& d) {
  const DrawingInfo* info = d.info;
  return info ? info->entryCounts[entryCountSlot(Table::Vx)] : 0;
}

int32_t recordPosition(const DrawingRecord& d, int32_t index) {
  return d.dir.tableStart[kVxSlot] + index * static_cast<int32_t>(d.dir.recordSize[kVxSlot]);
}

// Reads one record at the input's current position and leaves the input after it.
VxRecord readVxRecord(DrawingRecord& d) {
  uint16_t recordSize = d.dir.recordSize[kVxSlot];
  int32_t start = pagedTell(d.input);
  uint32_t n = std::min<uint32_t>(recordSize, kReadBufferSize);
  uint32_t got = pagedReadBytes(d.shared->readBuffer, n, d.input);
  if (recordSize > n) pagedSeek(d.input, start + recordSize, kSeekSet);
  return decodeVxRecord(d.shared->readBuffer, got);
}

// Reads the record at the current position into `vx` and gives it its ordinal.
void readVxEntry(DrawingRecord& d, VxData& vx) {
  VxState& s = d.vx;
  bool first = s.firstReadPending != 0;
  int32_t position = pagedTell(d.input);
  VxRecord r = readVxRecord(d);
  vx.flag = static_cast<int8_t>(r.flag);
  vx.erased = (r.flag & kVxErased) ? 1 : 0;
  std::size_t n = std::min(sizeof vx.name - 1, kVxNameSize);
  std::memcpy(vx.name, r.name, n);
  vx.name[n] = 0;
  vx.refIndex = r.refIndex;
  vx.vxLink = first ? 0 : vxOrdinal(s.chainPositions, s.chainCount, position, r.flag);
  s.firstReadPending = 0;
  s.viewportAddress = r.viewportAddress;
  s.nextIndex = r.nextIndex;
}

}  // namespace

namespace format {

int16_t rewindVxs(DrawingRecord& d) {
  int32_t count = inputVxCount(d);
  if (count == 0) return 1;
  VxChainPositions chain =
      walkVxChain(static_cast<uint16_t>(d.raw.hdr635), count, d.dir.tableStart[kVxSlot],
                  d.dir.recordSize[kVxSlot], [&d](uint16_t, int32_t position) {
                    pagedSeek(d.input, position, kSeekSet);
                    return readVxRecord(d).nextIndex;
                  });
  std::memcpy(d.vx.chainPositions, chain.position, sizeof chain.position);
  d.vx.chainCount = chain.count;
  pagedSeek(d.input, d.dir.tableStart[kVxSlot], kSeekSet);
  d.vx.firstReadPending = 1;
  return 1;
}

int16_t readVx(DrawingRecord& d) {
  readVxEntry(d, d.shared->entityData->vx);
  return 1;
}

int16_t readVxAt(DrawingRecord& d, int16_t index) {
  if (index < 0 || index >= static_cast<int16_t>(inputVxCount(d))) return 0;
  pagedSeek(d.input, recordPosition(d, index), kSeekSet);
  d.vx.firstReadPending = index == 0 ? 1 : 0;
  readVxEntry(d, d.shared->entityData->vx);
  return 1;
}

// Each lookup reads the table from its start. A drawing whose VIEWPORTs and VX
// entries together need more reads than any drawing the copy can take (the output
// keeps 128 VIEWPORT positions) is reported damaged instead of being searched for
// minutes; later lookups of that drawing find nothing.
constexpr int64_t kVxLookupBudget = int64_t{1} << 20;

// The entry is read into a scratch record, so the VIEWPORT body that shares
// EntityData with the VX fields stays as the entity reader decoded it. The address
// 0xFFFFFFFF means "no VIEWPORT" in a record and is never looked up. The entries
// searched are those readVxAt and the copy pass see (the count's low 16 bits,
// signed): a count with a high word would make every VIEWPORT read up to 2^31
// records.
int16_t lookupVxLink(DrawingRecord& d, int32_t viewportAddress) {
  int32_t count = static_cast<int16_t>(inputVxCount(d));
  if (count <= 0 || static_cast<uint32_t>(viewportAddress) == kNoViewport) return -1;
  if (d.vx.lookupReads > kVxLookupBudget) return -1;
  int32_t resume = pagedTell(d.input);
  pagedSeek(d.input, d.dir.tableStart[kVxSlot], kSeekSet);
  int16_t link = -1;
  VxData scratch{};
  for (int32_t i = 0; i < count; ++i) {
    if (++d.vx.lookupReads > kVxLookupBudget) {
      reportDamage("VIEWPORT entities too many to look up in the VX table", resume);
      break;
    }
    readVxEntry(d, scratch);
    if (d.vx.viewportAddress == static_cast<uint32_t>(viewportAddress)) {
      link = scratch.vxLink;
      break;
    }
  }
  pagedSeek(d.input, resume, kSeekSet);
  return link;
}

int16_t beginVxs(DrawingRecord& d) {
  DrawingInfo& info = *d.info;
  if (info.writeVersion < AC1009) return 1;
  if (!writeSectionSentinels(d, Section::Vx)) return 0;
  d.out.tableStart[kVxSlot] = outputTell(d);
  info.writtenCounts[writtenCountSlot(Table::Vx)] = 0;
  d.vx.firstRecordWritten = 0;
  d.vx.recordsWritten = 0;
  return 1;
}

// A record past the last VIEWPORT the entities section wrote gets no address.
int16_t writeVx(DrawingRecord& d) {
  DrawingInfo& info = *d.info;
  VxState& s = d.vx;
  if (!s.firstRecordWritten) s.listCursor = 0;
  if (info.writeVersion < AC1009) return 1;
  const VxData& vx = d.shared->entityData->vx;
  VxRecord r{};
  r.flag = static_cast<uint8_t>(vx.flag);
  if (vx.erased == 1) r.flag |= kVxErased;
  if (vx.vxLink == 0) r.flag &= static_cast<uint8_t>(~kVxInChain);
  std::size_t n = std::min(sizeof vx.name, kVxNameSize);
  std::memcpy(r.name, vx.name, n);
  r.refIndex = vx.refIndex;
  r.viewportAddress = kNoViewport;
  if (s.firstRecordWritten && vx.erased == 0) {
    int16_t available = std::min<int16_t>(s.viewportCount, kViewportPositions);
    if (s.listCursor < available)
      r.viewportAddress = static_cast<uint32_t>(s.viewportPositions[s.listCursor]);
    ++s.listCursor;
    r.nextIndex = vx.vxLink > 0 ? static_cast<uint16_t>(vx.vxLink) : 0;
  }
  uint8_t record[kVxRecordSize];
  encodeVxRecord(r, record);
  if (!outputWrite(d, record, sizeof record)) return 0;
  ++info.writtenCounts[writtenCountSlot(Table::Vx)];
  ++s.recordsWritten;
  s.firstRecordWritten = 1;
  return 1;
}

// Two passes over the written records: the first notes the ordinal each carries,
// the second rewrites every record whose next-index word must change. Only the
// records this writer put into the table are read and rewritten, whatever the
// public count says, so the fix-up never touches bytes of another section.
// Record indices above 0xFFFF cannot be named by a next index and take no part.
bool finishVxChain(DrawingRecord& d) {
  int32_t last = std::min<int32_t>(d.vx.recordsWritten, 0x10000);
  int32_t start = d.out.tableStart[kVxSlot];
  VxChainLinks links;
  bool ok = true;
  for (int32_t r = 1; r < last; ++r) {
    uint8_t word[2];
    if (!outputReadAt(d, start + r * static_cast<int32_t>(kVxRecordSize) + kVxNextOffset, word,
                      2)) {
      ok = false;
      continue;
    }
    links.note(static_cast<uint16_t>(r), static_cast<uint16_t>(word[0] | word[1] << 8));
  }
  for (int32_t r = 1; r < last; ++r) {
    uint8_t record[kVxRecordSize];
    int32_t at = start + r * static_cast<int32_t>(kVxRecordSize);
    if (!outputReadAt(d, at, record, sizeof record)) {
      ok = false;
      continue;
    }
    uint16_t ordinal =
        static_cast<uint16_t>(record[kVxNextOffset] | record[kVxNextOffset + 1] << 8);
    uint16_t next = links.nextIndexOf(static_cast<uint16_t>(r), ordinal);
    if (next == ordinal) continue;
    setVxNextIndex(record, next);
    ok = outputWriteAt(d, at, record, sizeof record) && ok;
  }
  uint8_t first[2] = {static_cast<uint8_t>(links.firstIndex()),
                      static_cast<uint8_t>(links.firstIndex() >> 8)};
  ok = outputWriteAt(d, kFirstVxIndexOffset, first, 2) && ok;
  return ok;
}

}  // namespace format
}  // namespace dwg
