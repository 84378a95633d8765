// Fuzz target of the entity body codecs. Input: type code, version, flags byte,
// options word, then the body bytes. A body that decodes is encoded, decoded again
// as the entity frame would hand it over, and encoded again: the two encodings
// must be equal (a copy of a copy changes nothing).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "drawing/drawing_record.h"
#include "dwg/entity_data.h"
#include "dwg/entity_record.h"
#include "entities/entity_body.h"

namespace {

using namespace dwg;

struct Encoding {
  bool ok;
  std::size_t size;
  uint8_t flags;
  uint16_t options;
  uint8_t bytes[4096];
};


void encode(uint8_t type, int16_t version, const EntityRecord& entity, const EntityData& data, Encoding& out) {
  auto drawing = std::make_unique<DrawingRecord>();
  BodyContext ctx{*drawing, version, false, 0, 0, 0x100, 0.0};
  WriteCursor cursor(out.bytes, sizeof out.bytes);
  out.ok = encodeEntityBody(type, cursor, ctx, entity, data);
  out.size = cursor.size();
  out.flags = ctx.flags;
  out.options = ctx.options;
}

bool decode(uint8_t type, int16_t version, uint8_t flags, uint16_t options, double elevation,
            const uint8_t* body, std::size_t size, EntityRecord& entity, EntityData& data) {
  auto drawing = std::make_unique<DrawingRecord>();
  drawing->entityReader.ownerPending = (flags & 0x10) ? 1 : 0;  // an unused flags bit picks the state
  BodyContext ctx{*drawing, version, false, flags, options, 0x100, elevation};
  ReadCursor cursor(body, size);
  return decodeEntityBody(type, cursor, ctx, entity, data);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, std::size_t size) {
  if (size < 5) return 0;
  const uint8_t type = input[0] % (entity::kLastType + 1);
  const int16_t version = static_cast<int16_t>(input[1] % 5);
  const uint8_t flags = input[2];
  const uint16_t options = static_cast<uint16_t>(input[3] | (input[4] << 8));
  double elevation = 0;
  if (!entity::zInBody(type, version) && (flags & 0x04) && size >= 13) {
    std::memcpy(&elevation, input + 5, 8);
  }

  auto data = std::make_unique<EntityData>();
  EntityRecord entity{};
  if (!decode(type, version, flags, options, elevation, input + 5, size - 5, entity, *data)) return 0;
  auto first = std::make_unique<Encoding>();
  encode(type, version, entity, *data, *first);
  if (!first->ok) return 0;

  // As the frame writes it: the elevation source as the common elevation.
  double z = 0;
  uint8_t frameFlags = first->flags;
  if (!entity::zInBody(type, version) && elevationSource(type, *data, &z) && z != 0) frameFlags |= 0x04;
  else z = 0;
  auto again = std::make_unique<EntityData>();
  EntityRecord entityAgain{};
  if (!decode(type, version, frameFlags, first->options, z, first->bytes, first->size, entityAgain, *again)) std::abort();
  auto second = std::make_unique<Encoding>();
  encode(type, version, entityAgain, *again, *second);
  if (!second->ok || second->size != first->size || second->flags != first->flags ||
      second->options != first->options || std::memcmp(second->bytes, first->bytes, first->size) != 0) {
    std::abort();
  }
  return 0;
}
