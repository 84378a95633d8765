// The pool of output stream buffers that output drawings borrow (one owner each).
#include "io/allocation.h"
#include "io/paged_file.h"

namespace dwg {
namespace {

// Lends equally sized buffers from one shared pool by marking an entry with its borrower's handle.
// bufferClaim finds nothing until bufferPoolCreate has succeeded, and a release clears only the
// mark, so the memory stays allocated until the pool is destroyed or created again.
constexpr uint8_t kFree = 0xFF;

struct BufferEntry {
  uint8_t* data;
  uint8_t owner;  // DrawingHandle, or kFree
};

struct BufferPool {
  BufferEntry* entries = nullptr;
  uint16_t bufferCount = 0;
  uint16_t bufferSize = 0;
};

BufferPool gBuffers;

}  // namespace

bool bufferPoolCreate(uint16_t bufferCount, uint16_t bufferSize) {
  // Frees any earlier pool, so pointers claimed from it become invalid.
  bufferPoolDestroy();
  if (bufferCount == 0 || bufferSize == 0) return false;
  gBuffers.entries = static_cast<BufferEntry*>(libraryAlloc(sizeof(BufferEntry) * bufferCount));
  if (!gBuffers.entries) return false;
  for (uint16_t i = 0; i < bufferCount; ++i) {
    BufferEntry& e = gBuffers.entries[i];
    e.owner = kFree;
    e.data = newBuffer(bufferSize);
    // Counted before the check so that cleanup covers this entry too: if the third buffer fails,
    // two buffers and a null are released.
    gBuffers.bufferCount = static_cast<uint16_t>(i + 1);
    if (!e.data) {
      bufferPoolDestroy();
      return false;
    }
  }
  gBuffers.bufferSize = bufferSize;
  return true;
}

uint8_t* bufferClaim(int16_t handle) {
  for (uint16_t i = 0; i < gBuffers.bufferCount; ++i) {
    BufferEntry& e = gBuffers.entries[i];
    if (e.owner == kFree) {
      e.owner = static_cast<uint8_t>(handle);
      return e.data;
    }
  }
  return nullptr;
}

void bufferRelease(int16_t handle) {
  for (uint16_t i = 0; i < gBuffers.bufferCount; ++i) {
    BufferEntry& e = gBuffers.entries[i];
    // Narrowed as in bufferClaim so that the two match.
    if (e.owner == static_cast<uint8_t>(handle)) e.owner = kFree;
  }
}

void bufferPoolDestroy() {
  for (uint16_t i = 0; i < gBuffers.bufferCount; ++i) deleteBuffer(gBuffers.entries[i].data);
  libraryFree(gBuffers.entries);
  gBuffers = BufferPool{};
}

uint16_t bufferPoolBufferSize() { return gBuffers.bufferSize; }

}  // namespace dwg
