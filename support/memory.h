// Heap blocks of the support classes. String and NameList take their blocks
// through these two calls so that tests can make an allocation fail on purpose
// (the classes must then assert or set their failed flag, never write through a
// null pointer).
#pragma once

#include <cstddef>

namespace support {

void* allocateBlock(std::size_t size);
void releaseBlock(void* block);

// Test seam: every later allocation goes through `allocator` (nullptr restores
// the standard one).
using BlockAllocator = void* (*)(std::size_t size);
void setBlockAllocator(BlockAllocator allocator);

}  // namespace support
