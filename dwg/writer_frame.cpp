// Output drawings: createDrawing, the output stream services every record writer
// uses, the section sentinels, and beginEntities.
#include "dwg/writer_frame.h"

#include <algorithm>
#include <cstring>

#include "dwg/allocation.h"
#include "dwg/format_ops.h"
#include "dwg/sentinels.h"
#include "dwg/versions.h"
#include "platform/dos.h"

namespace dwg {
namespace {

// Creating an output drawing claims a handle, a record, a file stream, a pool buffer and an info
// record in that order, and a failure after the file step is reached undoes what was claimed. Once
// set up, the drawing carries its version's record sizes and codes. Writers then append through
// outputWrite, which gathers small writes ahead of the stream and keeps a running position that
// includes them. Seeking and reading flush the gathered bytes first, and the sentinels and
// beginEntities are built on these same services.
DrawingHandle freeHandle() {
  for (DrawingHandle h = 1; h < kHandleSlots; ++h)
    if (!lib().drawings[h]) return h;
  return 0;
}

// Undoes a create from the point where the stream is open: closes it, returns
// the stream buffer to the pool and releases the records and the handle.
DrawingHandle abandon(DrawingHandle h, bool bufferClaimed) {
  LibraryState& L = lib();
  if (DrawingRecord* d = L.drawings[h]) {
    // The stream uses the pool buffer until it is closed, so closing comes before bufferRelease;
    // it also comes before the record that holds the file pointer is deleted.
    if (d->out.file) std::fclose(d->out.file);
    deleteRecord(L.drawings[h]);
  }
  if (bufferClaimed) bufferRelease(h);
  deleteRecord(L.drawingInfo[h]);
  return 0;
}

void setUpOutput(DrawingRecord& d, DrawingInfo& info, int16_t version, uint8_t format) {
  info.sourceHandle = 0;
  info.format = format;
  // The two records can differ: format 2 is kept as 2 in the info record but becomes 1 here.
  d.format = format == 2 ? 1 : format;
  // Only the drawing file form has a writer; any other form cannot be written.
  d.writer = format == 0 ? dwgWriterOps() : nullptr;
  d.reader = nullptr;
  for (int32_t& n : info.writtenCounts) n = 0;
  d.entityWriter.ownerPending = 0;
  info.writeVersion = version;
  d.out.version = version;
  // A size of 0 marks a table the version lacks; "AC1004", for example, gets 0 for UCS and
  // "AC1006" gets 105.
  for (int i = 0; i < kTableCount; ++i) d.out.recordSize[i] = recordSizeOf(version, static_cast<Table>(i));
  std::memcpy(lib().header->versionText, kVersions[version].text, sizeof kVersions[version].text);
  // "AC1009" uses 32767 and 32766 for by-layer and by-block, the earlier versions 256 and 255.
  d.byLayerCode = byLayerCodeOf(version);
  d.byBlockCode = byBlockCodeOf(version);
}

}  // namespace

// Each step stores the status of its own failure before it runs, so an early return leaves the
// reason in LibraryStatus. kStatusOk is set only when every step has passed.
DrawingHandle createDrawing(const char* path, int16_t version, uint8_t format) {
  LibraryState& L = lib();
  // A version the library does not know has no record sizes or header image:
  // refused before anything is created or truncated.
  if (!validVersion(version) || !path) {
    LibraryStatus = kStatusCannotOpen;
    return 0;
  }
  // The write buffer belongs to the library and not to one drawing: it is allocated once, reused
  // by later creates and left in place by abandon.
  if (!L.writeBuffer) {
    LibraryStatus = kStatusNoWriteBuffer;
    if (!(L.writeBuffer = newBuffer(kWriteBufferSize))) return 0;
  }
  LibraryStatus = kStatusNoHandle;
  DrawingHandle h = freeHandle();
  if (!h || !L.drawingInfo || !L.header) return 0;
  if (!(L.drawings[h] = newRecord<DrawingRecord>())) return 0;
  DrawingRecord& d = *L.drawings[h];

  LibraryStatus = kStatusCannotOpen;
  if (!(d.out.file = platform::openWriteBehindStream(path))) return abandon(h, false);
  LibraryStatus = kStatusNoFreeBuffer;
  if (!(d.out.streamBuffer = bufferClaim(h))) return abandon(h, false);
  LibraryStatus = kStatusNoStreamBuffer;
  // The C library accepts setvbuf only before any other operation on the stream, so this must
  // precede the first write.
  if (std::setvbuf(d.out.file, reinterpret_cast<char*>(d.out.streamBuffer), _IOFBF, bufferPoolBufferSize()) != 0)
    return abandon(h, true);
  // outputWrite compares against this limit, so one flush never hands the stream more than a pool
  // buffer holds.
  d.out.gatherCapacity = std::min<std::size_t>(OutputState::kGatherSize, bufferPoolBufferSize());
  LibraryStatus = kStatusNoDrawingInfo;
  if (!(L.drawingInfo[h] = newRecord<DrawingInfo>())) return abandon(h, true);
  LibraryStatus = kStatusNoOutputExtendedData;
  if (version == AC1009 && !L.outputExtendedData && !(L.outputExtendedData = newBuffer(kExtendedDataBufferSize)))
    return abandon(h, true);

  LibraryStatus = kStatusOk;
  setUpOutput(d, *L.drawingInfo[h], version, format);
  return h;
}

WriteCursor writeBufferCursor() {
  uint8_t* b = lib().writeBuffer;
  return b ? WriteCursor(b, kWriteBufferSize) : WriteCursor();
}

// Gives n bytes to the stream. A stream keeps its error once a write or a flush
// failed, so every later call reports it too.
bool streamWrite(DrawingRecord& d, const void* data, std::size_t n) {
  std::FILE* f = d.out.file;
  const bool written = n == 0 || std::fwrite(data, 1, n, f) == n;
  if (!written) d.out.positionKnown = false;
  d.out.streamFailed = !written || std::ferror(f) != 0;
  return !d.out.streamFailed;
}

bool outputFlush(DrawingRecord& d) {
  if (!d.out.file) return false;
  // The count is taken and cleared before the write, so refused bytes are not sent twice. With
  // nothing gathered, the result still reports an earlier stream error.
  const std::size_t n = d.out.gathered;
  d.out.gathered = 0;
  if (n == 0) return !d.out.streamFailed && !std::ferror(d.out.file);
  return streamWrite(d, d.out.gather, n);
}

bool outputWrite(DrawingRecord& d, const void* data, std::size_t n) {
  if (!d.out.file) return false;
  OutputState& out = d.out;
  // If the capacity were 4096 with 4000 bytes gathered, a 200-byte record would flush the 4000 and
  // then be gathered, while a 5000-byte one would flush them and go straight to the stream.
  // Flushing first keeps the bytes in order.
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
  // A known position needs no flush, since gathered bytes are already counted. If ftell fails the
  // result is -1 and the position stays unknown, so the next call asks again.
  if (!d.out.positionKnown) {
    outputFlush(d);
    d.out.position = std::ftell(d.out.file);
    d.out.positionKnown = d.out.position >= 0;
  }
  return static_cast<int32_t>(d.out.position);
}

bool outputSeek(DrawingRecord& d, int32_t position) {
  const bool flushed = outputFlush(d);
  d.out.positionKnown = d.out.file && position >= 0 && std::fseek(d.out.file, position, SEEK_SET) == 0;
  d.out.position = position;
  return flushed && d.out.positionKnown;
}

bool outputSeekEnd(DrawingRecord& d) {
  const bool flushed = outputFlush(d);
  // The end address is not computed here; the next outputTell gets it from the stream.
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
  // Low byte first whatever the host's byte order: 0x1234 is written as 34 12.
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
  // Layer is section 2, so it writes the end sentinel of section 1 (Block) and then its own start
  // sentinel.
  std::memcpy(pair, endSentinel(section - 1).data(), kSentinelSize);
  std::memcpy(pair + kSentinelSize, startSentinel(section).data(), kSentinelSize);
  return outputWrite(d, pair, sizeof pair);
}

namespace format {

int16_t beginEntities(DrawingHandle h) {
  DrawingRecord* d = drawingRecord(h);
  if (!d || !d->out.file) return 0;
  d->vx.viewportCount = 0;
  if (!writeSectionSentinels(*d, Section::Entities)) return 0;
  // Both addresses are taken after the start sentinel, so the sentinel lies outside the range and
  // the section begins empty.
  d->out.entitiesStart = d->out.entitiesEnd = outputTell(*d);
  d->out.writingBlockDefinitions = 0;
  return 1;
}

}  // namespace format
}  // namespace dwg
