// Output drawings: createDrawing makes the record of an output and opens its
// stream; the parts write it through the writer part's services.
#include <algorithm>
#include <cstring>

#include "format/versions.h"
#include "frame/library_state.h"
#include "io/paged_file.h"
#include "platform/dos.h"

namespace dwg {
namespace {

// Undoes a create from the point where the stream is open: closes it, returns
// the stream buffer to the pool and releases the records and the handle.
DrawingHandle abandon(DrawingHandle h, bool bufferClaimed) {
  LibraryState& L = lib();
  if (DrawingRecord* d = L.drawings[h]) {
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
  d.format = format == 2 ? 1 : format;
  // Only the drawing file form has a writer; any other form cannot be written.
  d.writer = format == 0 ? dwgWriterOps() : nullptr;
  d.reader = nullptr;
  for (int32_t& n : info.writtenCounts) n = 0;
  d.entityWriter.ownerPending = 0;
  info.writeVersion = version;
  d.out.version = version;
  for (int i = 0; i < kTableCount; ++i)
    d.out.recordSize[i] = recordSizeOf(version, static_cast<Table>(i));
  std::memcpy(d.shared->header->versionText, kVersions[version].text,
              sizeof kVersions[version].text);
  d.byLayerCode = byLayerCodeOf(version);
  d.byBlockCode = byBlockCodeOf(version);
}

}  // namespace

DrawingHandle createDrawing(const char* path, int16_t version, uint8_t format) {
  LibraryState& L = lib();
  // A version the library does not know has no record sizes or header image:
  // refused before anything is created or truncated.
  if (!validVersion(version) || !path) {
    LibraryStatus = kStatusCannotOpen;
    return 0;
  }
  if (!L.writeBuffer) {
    LibraryStatus = kStatusNoWriteBuffer;
    if (!(L.writeBuffer = newBuffer(kWriteBufferSize))) return 0;
  }
  LibraryStatus = kStatusNoHandle;
  DrawingHandle h = freeHandle();
  if (!h || !L.drawingInfo || !L.header) return 0;
  if (!newDrawingRecord(h)) return 0;
  DrawingRecord& d = *L.drawings[h];

  LibraryStatus = kStatusCannotOpen;
  if (!(d.out.file = platform::openWriteBehindStream(path))) return abandon(h, false);
  LibraryStatus = kStatusNoFreeBuffer;
  if (!(d.out.streamBuffer = bufferClaim(h))) return abandon(h, false);
  LibraryStatus = kStatusNoStreamBuffer;
  if (std::setvbuf(d.out.file, reinterpret_cast<char*>(d.out.streamBuffer), _IOFBF,
                   bufferPoolBufferSize()) != 0)
    return abandon(h, true);
  d.out.gatherCapacity = std::min<std::size_t>(OutputState::kGatherSize, bufferPoolBufferSize());
  LibraryStatus = kStatusNoDrawingInfo;
  if (!(d.info = L.drawingInfo[h] = newRecord<DrawingInfo>())) return abandon(h, true);
  LibraryStatus = kStatusNoOutputExtendedData;
  if (version == AC1009 && !L.outputExtendedData &&
      !(L.outputExtendedData = newBuffer(kExtendedDataBufferSize)))
    return abandon(h, true);

  LibraryStatus = kStatusOk;
  setUpOutput(d, *L.drawingInfo[h], version, format);
  return h;
}

}  // namespace dwg
