// The entities section copied on several processors (entities/parallel_entities.h).
//
// The calling thread reads the section a chunk at a time, cuts each chunk after
// its last whole record (before a record that opens no sequence where it can) and
// queues it; the copying threads take the chunks in any order and copy each as if
// nothing were carried into it. The calling thread then takes the copies in file
// order. A chunk into which the records before it do carry something (an owner
// still open for a SEQEND) is copied again there, with what is carried; so is a
// chunk's rest once its output buffer is full. A VIEWPORT where a chunk stopped is
// copied by the drawings' reader and writer, and the chunk's rest after it again
// in memory. Any other record a chunk leaves to the reader and writer ends the
// whole copy: they are put at that record, with what the records before it carry,
// and go on from there one record at a time, as for a small drawing.
#include "entities/parallel_entities.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "entities/chunk_threads.h"
#include "entities/entity_chunk.h"
#include "entities/entities.h"
#include "entities/entity_common.h"
#include "format/entity_format.h"
#include "io/cursor.h"
#include "io/paged_file.h"
#include "platform/workers.h"
#include "writer/writer_frame.h"

namespace dwg::format {
namespace {

using namespace entity;

constexpr int kMostThreads = 7;

enum class Taken : uint8_t { Continue, Ended, Refused };

// One copy of the section: reads and cuts the chunks, takes their copies in order.
class SectionCopy {
 public:
  SectionCopy(DrawingRecord& in, DrawingRecord& out, ChunkThreads& threads, uint32_t chunkBytes,
              bool (*keepGoing)())
      : in_(in), out_(out), threads_(threads), chunkBytes_(chunkBytes), keepGoing_(keepGoing),
        next_(in.dir.entitiesStart), resume_(in.dir.entitiesStart) {}

  // Chunks whose copies were written (taken in order).
  int32_t chunks() const { return chunks_; }

  int16_t run() {
    std::vector<ChunkSlot>& slots = threads_.slots();
    std::size_t inHand = 0;
    for (ChunkSlot& s : slots) {
      if (!fill(s.chunk)) break;
      threads_.submit(s);
      ++inHand;
    }
    Taken taken = Taken::Continue;
    for (std::size_t k = 0; inHand > 0; k = (k + 1) % slots.size()) {
      ChunkSlot& s = slots[k];
      threads_.wait(s);
      --inHand;
      if (keepGoing_ && !keepGoing_()) break;
      taken = take(s.chunk);
      if (taken != Taken::Continue) break;
      if (fill(s.chunk)) {
        threads_.submit(s);
        ++inHand;
      }
    }
    threads_.stop();
    if (taken == Taken::Refused) return 0;
    if (!inPlace_) handOver();
    return 1;
  }

 private:
  // Reads and cuts the next chunk; false when the section has no more for this copy.
  bool fill(EntityChunk& c) {
    if (readAll_) return false;
    const int64_t left = static_cast<int64_t>(in_.dir.entitiesEnd) - next_;
    const uint32_t want = static_cast<uint32_t>(std::min<int64_t>(chunkBytes_, left));
    pagedSeek(in_.input, next_, 0);
    const uint32_t got = pagedReadBytes(c.input.data(), want, in_.input);
    bool final = false;
    const uint32_t cut = cutChunk(c.input.data(), got, got < want || got == left, final);
    readAll_ = final || cut == 0;
    if (cut == 0) return false;
    c.inputStart = next_;
    c.length = cut;
    restart(c, 0, CarriedState{});
    next_ += static_cast<int32_t>(cut);
    return true;
  }

  static void restart(EntityChunk& c, int32_t outputBase, const CarriedState& start) {
    c.consumed = 0;
    c.written = 0;
    c.outputBase = outputBase;
    c.start = start;
    c.fixes.clear();
  }

  // Writes the chunk's copy, copying it again first when the records before it
  // carry something into it; then copies a VIEWPORT where the chunk stopped at one
  // and the chunk's rest after it, and the rest after a full output buffer.
  Taken take(EntityChunk& c) {
    const ChunkRules& rules = threads_.rules();
    ++chunks_;
    if (!(c.start == carried_)) {
      restart(c, outputTell(out_), carried_);
      copyChunk(threads_.own(), rules, c, carried_);
    }
    for (;;) {
      placeChunk(c, outputTell(out_), rules.outputVersion);
      if (c.written != 0 && !outputWrite(out_, c.output.data(), c.written)) return Taken::Refused;
      carried_ = c.carried;
      resume_ = c.inputStart + static_cast<int32_t>(c.consumed);
      if (c.end == ChunkEnd::Complete) return Taken::Continue;
      if (c.end == ChunkEnd::Stopped) {
        const Taken step = copyViewport(c);
        if (step != Taken::Continue) return step;
      }
      c.written = 0;
      c.fixes.clear();
      c.outputBase = outputTell(out_);
      copyChunk(threads_.own(), rules, c, carried_);
    }
  }

  // A VIEWPORT is copied by the drawings' own reader and writer, which look up and
  // record its place in the VX table. Any other record where a chunk stopped, and a
  // VIEWPORT whose reading ends elsewhere than after it, end the copy.
  Taken copyViewport(EntityChunk& c) {
    const uint32_t at = c.consumed;
    if (at + kFixedSize > c.length || (c.input[at] & kTypeMask) != kViewport) return Taken::Ended;
    const int32_t after = resume_ + loadLittle<uint16_t>(c.input.data() + at + kOffsetLength);
    handOver();
    if (readEntity(in_) != 1) return Taken::Ended;
    if (in_.shared->entity->hasExtendedData) copyExtendedData(*in_.shared);
    if (writeEntity(out_) == 0) return Taken::Refused;
    if (pagedTell(in_.input) != after) return Taken::Ended;
    inPlace_ = false;
    carried_ = {in_.entityReader.ownerPending, out_.entityWriter.ownerPending,
                out_.entityWriter.ownerAddress};
    c.consumed = static_cast<uint32_t>(after - c.inputStart);
    resume_ = after;
    return Taken::Continue;
  }

  // Puts the input's reader and the output's writer at the first record not copied.
  void handOver() {
    inPlace_ = true;
    pagedSeek(in_.input, resume_, 0);
    EntityReaderState& r = in_.entityReader;
    r.ownerPending = carried_.readerPending;
    r.resumePosition = resume_;
    r.resumeInBlockDefinitions = 0;
    r.stopped = 0;
    resetJumpGuard(r.loop);
    out_.entityWriter.ownerPending = carried_.writerPending;
    out_.entityWriter.ownerAddress = carried_.ownerAddress;
  }

  DrawingRecord& in_;
  DrawingRecord& out_;
  ChunkThreads& threads_;
  const uint32_t chunkBytes_;
  bool (*const keepGoing_)();
  int32_t next_;
  int32_t resume_;
  int32_t chunks_ = 0;
  bool readAll_ = false;
  // Set while the drawings' reader and writer stand where the copy ends.
  bool inPlace_ = false;
  CarriedState carried_{};
};

// A DWG input whose reader stands at the start of its entities section, fresh, and
// a DWG output whose writer is at its entities, with a section worth the threads.
bool eligible(const DrawingRecord& in, const DrawingRecord& out, const ParallelEntities& how) {
  if (!chunksCanCopy(in, out)) return false;
  const EntityReaderState& r = in.entityReader;
  const int32_t start = in.dir.entitiesStart;
  if (r.inBlockDefinitions || r.stopped || r.ownerPending != 0 || r.resumePosition != start ||
      pagedTell(in.input) != start)
    return false;
  if (out.out.writingBlockDefinitions || out.entityWriter.ownerPending != 0) return false;
  const int64_t size = static_cast<int64_t>(in.dir.entitiesEnd) - start;
  return start >= 0 && size > 0 && size >= how.fromBytes;
}

}  // namespace

// Beyond kMostThreads the calling thread, which reads and writes every byte, is
// what the copy waits for.
int copyingThreads(const ParallelEntities& how) {
  if (how.threads > 0) return how.threads;
  return std::min(platform::processorCount() - 1, kMostThreads);
}

bool chunksCanCopy(const DrawingRecord& in, const DrawingRecord& out) {
  const SharedRecords* L = in.shared;
  if (in.format != 0 || out.format != 0 || !in.input || !in.info || !out.info || !out.out.file ||
      !L || !L->header)
    return false;
  // The extended data of an "AC1009" drawing passes through both buffers.
  return !(in.info->version == AC1009 && !L->inputExtendedData) &&
         !(out.info->writeVersion == AC1009 && !L->outputExtendedData);
}

int16_t copyEntitiesInParallel(DrawingRecord& in, DrawingRecord& out, const ParallelEntities& how,
                               bool (*keepGoing)(), int32_t& chunks) {
  chunks = 0;
  if (!eligible(in, out, how)) return 1;
  const int threadsWanted = copyingThreads(how);
  if (threadsWanted < 1) return 1;
  const uint32_t chunkBytes = std::max(how.chunkBytes, kSmallestChunk);
  const ChunkRules rules{in.info->version, out.info->writeVersion, in.shared->header->handlesEnabled != 0};
  std::unique_ptr<ChunkThreads> threads;
  try {
    threads = std::make_unique<ChunkThreads>(rules, threadsWanted, chunkBytes);
  } catch (const std::bad_alloc&) {
    return 1;  // copied one record at a time instead
  }
  if (!threads->start()) return 1;
  SectionCopy copy(in, out, *threads, chunkBytes, keepGoing);
  const int16_t result = copy.run();
  chunks = copy.chunks();
  return result;
}

}  // namespace dwg::format
