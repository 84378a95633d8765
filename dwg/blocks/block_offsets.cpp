// The queue of BLOCK record offsets of an output and its rewrite in runs.
#include "blocks/block_offsets.h"

#include <algorithm>

#include "format/table_layouts.h"
#include "io/crc.h"
#include "io/cursor.h"
#include "writer/output_readback.h"
#include "writer/writer_frame.h"

namespace dwg {
namespace {

// Offsets gather in one run of consecutive record indexes, which is read, patched and written back
// through the shared write buffer. queueBlockOffset rewrites a run that cannot grow; the last run
// stays queued until applyBlockOffsets is called.
constexpr int kBlockSlot = tableIndex(Table::Block);

// Rewrites n consecutive BLOCK records from `first` through writeBuffer.
bool patchRecords(DrawingRecord& d, int32_t first, const uint32_t* values, int32_t n) {
  const std::size_t size = d.out.recordSize[kBlockSlot];
  const std::size_t field = blockEntityOffsetAt(d.out.version);
  const std::size_t bytes = size * static_cast<std::size_t>(n);
  uint8_t* records = d.shared->writeBuffer;
  const int32_t at = d.out.tableStart[kBlockSlot] + first * static_cast<int32_t>(size);
  if (!records || !outputReadAt(d, at, records, bytes)) return false;
  for (int32_t i = 0; i < n; ++i) {
    uint8_t* record = records + static_cast<std::size_t>(i) * size;
    storeLittle(record + field, values[i]);
    // Sealing follows the store, since the seal has to match the patched bytes.
    if (d.out.version >= AC1009) sealRecord(record, size, kSealBlock);
  }
  return outputWriteAt(d, at, records, bytes);
}

}  // namespace

bool applyBlockOffsets(DrawingRecord& d) {
  PendingBlockOffsets& p = d.out.pendingBlocks;
  if (p.count == 0) return true;
  const int32_t here = outputTell(d);
  const std::size_t size = d.out.recordSize[kBlockSlot];
  // Whole records per buffer load; the max prevents a division by a record size of 0.
  const int32_t piece = static_cast<int32_t>(kWriteBufferSize / std::max<std::size_t>(size, 1));
  bool ok = true;
  for (int32_t done = 0; ok && done < p.count;) {
    const int32_t n = std::min(piece, p.count - done);
    ok = patchRecords(d, p.first + done, p.values + done, n);
    done += n;
  }
  p.count = 0;
  // The seek stands before ok so that the position is restored even after a failed patch.
  return outputSeek(d, here) && ok;
}

bool queueBlockOffset(DrawingRecord& d, int32_t blockIndex, uint32_t value) {
  PendingBlockOffsets& p = d.out.pendingBlocks;
  bool ok = true;
  // A run of records 4 to 6 takes only 7 next; 9, or 6 again, starts a new run.
  if (p.count == PendingBlockOffsets::kCapacity || (p.count > 0 && blockIndex != p.first + p.count))
    ok = applyBlockOffsets(d);
  if (p.count == 0) p.first = blockIndex;
  // There is room even after a failed rewrite, because applyBlockOffsets empties the queue either
  // way.
  p.values[p.count++] = value;
  return ok && !d.out.streamFailed;
}

}  // namespace dwg
