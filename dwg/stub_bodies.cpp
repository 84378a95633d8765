// Placeholder entries for the entity body codecs not built yet: each fails.
// Removed as soon as the real codecs land.
#include "dwg/entity_body.h"

namespace dwg {
bool decodeEntityBody(uint8_t, ReadCursor&, BodyContext&, EntityRecord&, EntityData&) { return false; }
bool encodeEntityBody(uint8_t, WriteCursor&, BodyContext&, const EntityRecord&, const EntityData&) {
  return false;
}
bool elevationSource(uint8_t, const EntityData&, double*) { return false; }
}  // namespace dwg
