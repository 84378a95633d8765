// The copying threads of the entities copied on several processors
// (entities/parallel_entities.h) and the chunks they share with the calling
// thread: each chunk is handed over through submit and handed back through wait,
// under one lock, so a chunk belongs to one thread at a time.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "entities/entity_chunk.h"

namespace dwg::format {

// A chunk and whether its copy is done (the threads' lock guards the flag).
struct ChunkSlot {
  EntityChunk chunk;
  bool done = false;
};

// The chunks in hand (two per copying thread: one being copied, one queued behind
// it) and the threads that copy them. Making it may throw std::bad_alloc.
class ChunkThreads {
 public:
  ChunkThreads(const ChunkRules& rules, int threads, uint32_t chunkBytes);
  ~ChunkThreads() { stop(); }
  ChunkThreads(const ChunkThreads&) = delete;
  ChunkThreads& operator=(const ChunkThreads&) = delete;

  // Starts the copying threads; false when not one could be made.
  bool start();

  std::vector<ChunkSlot>& slots() { return slots_; }
  const ChunkRules& rules() const { return rules_; }
  // The calling thread's own records, for the chunks copied again in order.
  ChunkCodec& own() { return own_; }

  // Queues the slot's chunk for a copying thread (copied with chunk.start).
  void submit(ChunkSlot& slot);
  // Waits until the slot's chunk is copied.
  void wait(ChunkSlot& slot);
  // Drops the chunks not yet taken, waits for those being copied, ends the threads.
  void stop();

 private:
  void run(ChunkCodec& codec);

  const ChunkRules rules_;
  const int threads_;
  std::vector<ChunkSlot> slots_;
  std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable finished_;
  std::deque<ChunkSlot*> queued_;
  bool quit_ = false;
  ChunkCodec own_{};
  std::vector<std::unique_ptr<ChunkCodec>> codecs_;
  std::vector<std::thread> workers_;
};

}  // namespace dwg::format
