// The block definitions copied ahead on several processors (entities/parallel_blocks.h).
//
// The section is read from its start in chunks cut before a BLOCK, so that a
// chunk holds its definitions whole, straight from the file (past the pages the
// BLOCK table is read through), and every chunk is copied as if nothing were
// carried into it, with a mark for each record. The copy pass asks for the
// definitions in the order of the BLOCK table; as long as that order is the
// section's, each definition asked for is found at a mark of the chunk in hand
// or of one of the next chunks (a chunk passed is given back for the section's
// next bytes).
// A definition is taken only when what the reader and writer carry into it is
// nothing, as the chunk assumed, and nothing is carried out of it: then its
// records' copy is the one the record-by-record copy would make, but for the
// owner addresses of its SEQENDs, which are moved to where the bytes land. A
// definition asked for before one already passed ends the copy ahead: the rest
// is copied record by record.
#include "entities/parallel_blocks.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>

#include "entities/chunk_threads.h"
#include "entities/entity_chunk.h"
#include "entities/entity_common.h"
#include "entities/parallel_entities.h"
#include "format/directory_layout.h"
#include "io/paged_file.h"
#include "writer/writer_frame.h"

namespace dwg::format {
namespace {

using namespace entity;

class DefinitionsAhead {
 public:
  DefinitionsAhead(DrawingRecord& in, DrawingRecord& out, std::unique_ptr<ChunkThreads> threads,
                   uint32_t chunkBytes, int32_t sectionStart, int32_t sectionEnd)
      : in_(in), out_(out), threads_(std::move(threads)), chunkBytes_(chunkBytes),
        next_(sectionStart), end_(sectionEnd) {}

  bool serves(const DrawingRecord& in, const DrawingRecord& out) const {
    return &in == &in_ && &out == &out_;
  }
  int32_t definitions() const { return definitions_; }

  // Reads and queues the first chunks.
  void start() {
    for (ChunkSlot& s : threads_->slots()) {
      if (!fill(s.chunk)) break;
      threads_->submit(s);
      ++inHand_;
    }
  }

  int16_t copy() { return off_ ? 0 : copyAt(pagedTell(in_.input)); }

 private:
  // Reads and cuts the next chunk; false when the section has no more.
  bool fill(EntityChunk& c) {
    if (readAll_) return false;
    const int64_t left = static_cast<int64_t>(end_) - next_;
    if (left <= 0) {
      readAll_ = true;
      return false;
    }
    const uint32_t want = static_cast<uint32_t>(std::min<int64_t>(chunkBytes_, left));
    const uint32_t got = pagedReadAt(in_.input, next_, c.input.data(), want);
    bool final = false;
    const uint32_t cut = cutChunk(c.input.data(), got, got < want || got == left, final, true);
    readAll_ = final || cut == 0;
    if (cut == 0) return false;
    c.inputStart = next_;
    c.length = cut;
    c.consumed = 0;
    c.written = 0;
    c.outputBase = 0;
    c.start = CarriedState{};
    c.fixes.clear();
    c.marks.clear();
    next_ += static_cast<int32_t>(cut);
    return true;
  }

  // Takes the next chunk's copy in file order; false when none is left.
  bool takeNext() {
    std::vector<ChunkSlot>& slots = threads_->slots();
    if (inHand_ == 0) return false;
    threads_->wait(slots[ring_]);
    --inHand_;
    current_ = &slots[ring_].chunk;
    mark_ = 0;
    fix_ = 0;
    return true;
  }

  // Gives the chunk in hand back for the section's next bytes.
  void release() {
    std::vector<ChunkSlot>& slots = threads_->slots();
    current_ = nullptr;
    if (fill(slots[ring_].chunk)) {
      threads_->submit(slots[ring_]);
      ++inHand_;
    }
    ring_ = (ring_ + 1) % slots.size();
  }

  // Makes the mark of the record at input position p the one in hand; false when
  // no copied record starts there.
  bool reach(int32_t p) {
    for (;;) {
      if (!current_ && !takeNext()) {
        off_ = true;
        return false;
      }
      const EntityChunk& c = *current_;
      const std::vector<RecordMark>& m = c.marks;
      const int64_t passed = c.inputStart + static_cast<int64_t>(mark_ < m.size() ? m[mark_].input : c.consumed);
      if (p < passed) {
        off_ = true;  // the definitions run back over the section
        return false;
      }
      if (p >= static_cast<int64_t>(c.inputStart) + c.length) {
        release();
        continue;
      }
      while (mark_ < m.size() && c.inputStart + static_cast<int64_t>(m[mark_].input) < p) ++mark_;
      return mark_ < m.size() && c.inputStart + static_cast<int64_t>(m[mark_].input) == p;
    }
  }

  // The marks of a definition from `first` to its ENDBLK (`last`), taken only
  // when nothing is carried into it or out of it and its BLOCK leaves the pass
  // nothing to change; a BLOCK after the first record means the definition has no
  // ENDBLK of its own.
  static bool wholeDefinition(const EntityChunk& c, std::size_t first, std::size_t& last) {
    const std::vector<RecordMark>& m = c.marks;
    if ((first > 0 && !m[first - 1].nothingCarried) || m[first].namesXref) return false;
    for (std::size_t i = first; i < m.size(); ++i) {
      if (i > first && m[i].type == kBlock) return false;
      if (m[i].type == kEndblk) {
        last = i;
        return m[i].nothingCarried;
      }
    }
    return false;
  }

  int16_t copyAt(int32_t at) {
    if (in_.entityReader.ownerPending != 0 || out_.entityWriter.ownerPending != 0) return 0;
    if (!reach(at)) return 0;
    EntityChunk& c = *current_;
    const std::size_t first = mark_;
    std::size_t last = 0;
    if (!wholeDefinition(c, first, last)) return 0;
    const bool lastInChunk = last + 1 == c.marks.size();
    const uint32_t inputEnd = lastInChunk ? c.consumed : c.marks[last + 1].input;
    const uint32_t outputFrom = c.marks[first].output;
    const uint32_t outputEnd = lastInChunk ? c.written : c.marks[last + 1].output;
    const uint32_t length = inputEnd - c.marks[first].input;
    BlockReaderState& b = in_.blockReader;
    if (b.bytesRead + length > static_cast<int64_t>(b.sectionEnd) - b.sectionStart) return 0;
    const int32_t here = outputTell(out_) - out_.out.blocksStart;
    placeOwnerAddresses(c, outputFrom, outputEnd, static_cast<uint32_t>(here) - outputFrom);
    if (!outputWrite(out_, c.output.data() + outputFrom, outputEnd - outputFrom)) return -1;
    leaveAfter(c.inputStart + static_cast<int32_t>(c.marks[last].input),
               at + static_cast<int32_t>(length), length);
    mark_ = last + 1;
    ++definitions_;
    return 1;
  }

  // Moves the owner addresses of the records in the output bytes [from, to).
  void placeOwnerAddresses(EntityChunk& c, uint32_t from, uint32_t to, uint32_t shift) {
    const std::vector<OwnerAddressFix>& f = c.fixes;
    while (fix_ < f.size() && f[fix_].recordStart < from) ++fix_;
    for (; fix_ < f.size() && f[fix_].recordStart < to; ++fix_)
      if (shift != 0) moveOwnerAddress(c, f[fix_], shift, out_.info->writeVersion);
  }

  // Leaves the reader and writer as the record-by-record copy leaves them after
  // the definition's ENDBLK (read at `endblk`; the next record at `after`).
  void leaveAfter(int32_t endblk, int32_t after, uint32_t length) {
    EntityReaderState& r = in_.entityReader;
    r.recordPosition = endblk;
    r.ownerPending = 0;
    r.stopped = 0;
    resetJumpGuard(r.loop);
    pagedSeek(in_.input, after, 0);
    r.resumePosition = after;
    r.resumeInBlockDefinitions = r.inBlockDefinitions;
    in_.blockReader.bytesRead += length;
    in_.shared->entity->type = kEndblk;
    out_.entityWriter.ownerPending = 0;
  }

  DrawingRecord& in_;
  DrawingRecord& out_;
  const std::unique_ptr<ChunkThreads> threads_;
  const uint32_t chunkBytes_;
  int32_t next_;
  const int32_t end_;
  std::size_t inHand_ = 0;
  std::size_t ring_ = 0;
  EntityChunk* current_ = nullptr;
  std::size_t mark_ = 0;
  std::size_t fix_ = 0;
  int32_t definitions_ = 0;
  bool readAll_ = false;
  bool off_ = false;
};

std::unique_ptr<DefinitionsAhead>& ahead() {
  static std::unique_ptr<DefinitionsAhead> copy;
  return copy;
}

// The section's bounds [start, end) when it is worth the threads.
bool sectionToCopy(const DrawingRecord& in, const DrawingRecord& out, const ParallelEntities& how,
                   int32_t& start, int32_t& end) {
  if (!chunksCanCopy(in, out) || !out.out.writingBlockDefinitions) return false;
  const int64_t from = in.dir.blocksStart;
  const int64_t size = static_cast<uint32_t>(in.dir.blocksSize) & kSizeFlagMask;
  if (from < 0 || size == 0 || size < how.fromBytes ||
      from + size > std::numeric_limits<int32_t>::max())
    return false;
  start = static_cast<int32_t>(from);
  end = static_cast<int32_t>(from + size);
  return true;
}

}  // namespace

void beginBlockDefinitionsAhead(DrawingRecord& in, DrawingRecord& out, const ParallelEntities& how) {
  ahead().reset();
  int32_t start = 0, end = 0;
  if (!sectionToCopy(in, out, how, start, end)) return;
  const int threads = copyingThreads(how);
  if (threads < 1) return;
  const uint32_t chunkBytes = std::max(how.chunkBytes, kSmallestChunk);
  const ChunkRules rules{in.info->version, out.info->writeVersion,
                         in.shared->header->handlesEnabled != 0, true};
  try {
    auto pool = std::make_unique<ChunkThreads>(rules, threads, chunkBytes);
    if (!pool->start()) return;
    ahead() = std::make_unique<DefinitionsAhead>(in, out, std::move(pool), chunkBytes, start, end);
  } catch (const std::bad_alloc&) {
    return;  // the definitions are copied record by record
  }
  ahead()->start();
}

int16_t copyBlockDefinitionAhead(DrawingRecord& in, DrawingRecord& out) {
  DefinitionsAhead* copy = ahead().get();
  return copy && copy->serves(in, out) ? copy->copy() : 0;
}

int32_t endBlockDefinitionsAhead() {
  const int32_t n = ahead() ? ahead()->definitions() : 0;
  ahead().reset();
  return n;
}

}  // namespace dwg::format
