// Library-wide state: the last status, the shared records and handle table, the
// allocation seam with its failure injection, and the damage signal.
#include "dwg/library_state.h"

#include <cstdio>
#include <cstdlib>

namespace dwg {

int16_t LibraryStatus = 0;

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

namespace {
bool gDamaged = false;
char gDamageReason[160] = "";
}  // namespace

void reportDamage(const char* what, int32_t offset) {
  if (gDamaged) return;
  gDamaged = true;
  std::snprintf(gDamageReason, sizeof gDamageReason, "%s at offset %ld", what ? what : "damaged record",
                static_cast<long>(offset));
}

void clearDamage() {
  gDamaged = false;
  gDamageReason[0] = 0;
}

bool drawingDamaged() { return gDamaged; }
const char* damageReason() { return gDamageReason; }

}  // namespace dwg
