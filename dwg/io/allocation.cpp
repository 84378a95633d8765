// The allocation seam with its failure injection.
#include "io/allocation.h"

#include <cstdlib>

namespace dwg {
namespace {
int gAllocationsLeft = -1;  // -1: failure injection off
}

void* libraryAlloc(std::size_t size) {
  if (gAllocationsLeft == 0) return nullptr;
  if (gAllocationsLeft > 0) --gAllocationsLeft;
  return std::calloc(1, size ? size : 1);
}

void libraryFree(void* p) { std::free(p); }

void failAllocationAfter(int n) { gAllocationsLeft = n < 0 ? -1 : n; }

}  // namespace dwg
