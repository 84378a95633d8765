// Heap blocks of the support classes, with the replaceable allocator.
#include "support/memory.h"

#include <cstdlib>

namespace support {
namespace {
BlockAllocator currentAllocator = nullptr;
}

void* allocateBlock(std::size_t size) {
  return currentAllocator ? currentAllocator(size) : std::malloc(size);
}
void releaseBlock(void* block) { std::free(block); }
void setBlockAllocator(BlockAllocator allocator) { currentAllocator = allocator; }

}  // namespace support
