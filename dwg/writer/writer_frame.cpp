// The output stream services every record writer uses, the section sentinels, and
// beginEntities.
#include "writer/writer_frame.h"

#include <algorithm>
#include <cstring>

#include "format/sentinels.h"
#include "format/versions.h"

namespace dwg {

// Record writers fill the shared write buffer and hand the bytes to outputWrite, which collects
// small writes in a gather area and passes them to the C stream in larger runs. The output
// position counts bytes as they are accepted, so it already includes gathered bytes the stream has
// not seen. Seeks and reads empty the gather area before they touch the stream. A section opens
// through writeSectionSentinels, and beginEntities also notes where the entities lie.
WriteCursor writeBufferCursor(const DrawingRecord& d) {
  uint8_t* b = d.shared->writeBuffer;
  return b ? WriteCursor(b, kWriteBufferSize) : WriteCursor();
}

// Gives n bytes to the stream. A stream keeps its error once a write or a flush
// failed, so every later call reports it too.
bool streamWrite(DrawingRecord& d, const void* data, std::size_t n) {
  std::FILE* f = d.out.file;
  const bool written = n == 0 || std::fwrite(data, 1, n, f) == n;
  // How many bytes reached the file is now uncertain, so the next outputTell asks the stream
  // instead of trusting the count.
  if (!written) d.out.positionKnown = false;
  d.out.streamFailed = !written || std::ferror(f) != 0;
  return !d.out.streamFailed;
}

bool outputFlush(DrawingRecord& d) {
  if (!d.out.file) return false;
  const std::size_t n = d.out.gathered;
  // Cleared before the write, so bytes the stream refuses are dropped and a later flush does not
  // send them again.
  d.out.gathered = 0;
  if (n == 0) return !d.out.streamFailed && !std::ferror(d.out.file);
  return streamWrite(d, d.out.gather, n);
}

bool outputWrite(DrawingRecord& d, const void* data, std::size_t n) {
  if (!d.out.file) return false;
  OutputState& out = d.out;
  if (n > out.gatherCapacity - out.gathered) {
    if (!outputFlush(d)) return false;
    if (n >= out.gatherCapacity) {
      if (!streamWrite(d, data, n)) return false;
      out.position += static_cast<int64_t>(n);
      return true;
    }
  }
  if (n) std::memcpy(out.gather + out.gathered, data, n);
  out.gathered += n;
  out.position += static_cast<int64_t>(n);
  return !out.streamFailed;
}

bool outputWriteCursor(DrawingRecord& d, const WriteCursor& cursor) {
  return !cursor.failed() && outputWrite(d, cursor.data(), cursor.size());
}

int32_t outputTell(DrawingRecord& d) {
  if (!d.out.file) return 0;
  if (!d.out.positionKnown) {
    outputFlush(d);
    d.out.position = std::ftell(d.out.file);
    d.out.positionKnown = d.out.position >= 0;
  }
  return static_cast<int32_t>(d.out.position);
}

bool outputSeek(DrawingRecord& d, int32_t position) {
  // Gathered bytes belong at the old position, so they must reach the stream before it moves.
  const bool flushed = outputFlush(d);
  d.out.positionKnown = d.out.file && position >= 0 && std::fseek(d.out.file, position, SEEK_SET) == 0;
  d.out.position = position;
  return flushed && d.out.positionKnown;
}

bool outputSeekEnd(DrawingRecord& d) {
  const bool flushed = outputFlush(d);
  d.out.positionKnown = false;
  return flushed && std::fseek(d.out.file, 0, SEEK_END) == 0;
}

bool outputRead(DrawingRecord& d, void* data, std::size_t n) {
  if (!outputFlush(d)) return false;
  const std::size_t got = std::fread(data, 1, n, d.out.file);
  d.out.position += static_cast<int64_t>(got);
  if (got != n) d.out.positionKnown = false;
  return got == n;
}

bool outputWriteWord(DrawingRecord& d, uint16_t value) {
  uint8_t b[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  return outputWrite(d, b, sizeof b);
}

bool outputWriteLong(DrawingRecord& d, uint32_t value) {
  uint8_t b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(value >> (8 * i));
  return outputWrite(d, b, sizeof b);
}

bool writeSectionSentinels(DrawingRecord& d, Section s) {
  if (d.out.version != AC1009) return true;
  int section = static_cast<int>(s);
  if (section == 0) return outputWrite(d, startSentinel(0).data(), kSentinelSize);
  uint8_t pair[2 * kSentinelSize];
  // The end sentinel is derived from s, not from what was written last, so sections must begin in
  // enum order with none skipped.
  std::memcpy(pair, endSentinel(section - 1).data(), kSentinelSize);
  std::memcpy(pair + kSentinelSize, startSentinel(section).data(), kSentinelSize);
  return outputWrite(d, pair, sizeof pair);
}

namespace format {

int16_t beginEntities(DrawingRecord& d) {
  if (!d.out.file) return 0;
  d.vx.viewportCount = 0;
  if (!writeSectionSentinels(d, Section::Entities)) return 0;
  // Taken after the sentinel, so the section starts out empty; beginTable moves entitiesEnd when
  // the BLOCK table begins.
  d.out.entitiesStart = d.out.entitiesEnd = outputTell(d);
  d.out.writingBlockDefinitions = 0;
  return 1;
}

}  // namespace format
}  // namespace dwg
