// The damage signal and its reason, with the file offset where it was found.
#include "io/damage.h"

#include <cstdio>

#include "dwg/library.h"

namespace dwg {
namespace {
bool gDamaged = false;
char gDamageReason[160] = "";
}  // namespace

void reportDamage(const char* what, int32_t offset) {
  if (gDamaged) return;
  gDamaged = true;
  std::snprintf(gDamageReason, sizeof gDamageReason, "%s at offset %ld",
                what ? what : "damaged record", static_cast<long>(offset));
}

void clearDamage() {
  gDamaged = false;
  gDamageReason[0] = 0;
}

bool drawingDamaged() { return gDamaged; }
const char* damageReason() { return gDamageReason; }

}  // namespace dwg
