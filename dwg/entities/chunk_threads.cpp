// The copying threads and their chunks (entities/chunk_threads.h).
#include "entities/chunk_threads.h"

#include <exception>

namespace dwg::format {
namespace {

constexpr int kChunksPerThread = 2;
// A chunk's copy rarely outgrows its input; room for one more record of the
// largest size keeps a full buffer from stopping the chunk early.
constexpr std::size_t kOutputSlack = kWriteBufferSize;

}  // namespace

ChunkThreads::ChunkThreads(const ChunkRules& rules, int threads, uint32_t chunkBytes)
    : rules_(rules), threads_(threads), slots_(static_cast<std::size_t>(threads) * kChunksPerThread) {
  for (ChunkSlot& s : slots_) {
    s.chunk.input.resize(chunkBytes);
    s.chunk.output.resize(chunkBytes + kOutputSlack);
  }
}

bool ChunkThreads::start() {
  try {
    for (int i = 0; i < threads_; ++i) {
      codecs_.push_back(std::make_unique<ChunkCodec>());
      ChunkCodec* codec = codecs_.back().get();
      workers_.emplace_back([this, codec] { run(*codec); });
    }
  } catch (const std::exception&) {
    // Fewer threads than asked still copy; none leaves the copy to the caller.
  }
  return !workers_.empty();
}

void ChunkThreads::submit(ChunkSlot& slot) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    slot.done = false;
    queued_.push_back(&slot);
  }
  work_.notify_one();
}

void ChunkThreads::wait(ChunkSlot& slot) {
  std::unique_lock<std::mutex> lock(mutex_);
  finished_.wait(lock, [&] { return slot.done; });
}

void ChunkThreads::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queued_.clear();
    quit_ = true;
  }
  work_.notify_all();
  for (std::thread& t : workers_) t.join();
  workers_.clear();
}

void ChunkThreads::run(ChunkCodec& codec) {
  for (;;) {
    ChunkSlot* slot = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      work_.wait(lock, [&] { return quit_ || !queued_.empty(); });
      if (queued_.empty()) return;
      slot = queued_.front();
      queued_.pop_front();
    }
    copyChunk(codec, rules_, slot->chunk, slot->chunk.start);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      slot->done = true;
    }
    finished_.notify_all();
  }
}

}  // namespace dwg::format
