// Dispatch of the body codecs by entity type, and the rule that some types have
// no body in some versions.
#include "dwg/entity_body.h"

#include "dwg/body_codec.h"

namespace dwg {
namespace {

constexpr int kTypeCodes = 25;

// Codec per type code; null for codes that are no entity type with a body
// (0, 5, 6, 10 and the jump entity 18).
constexpr const BodyCodec* kCodecs[kTypeCodes] = {
    nullptr,        &kLineBody,     &kPointBody,    &kCircleBody,   &kShapeBody,
    nullptr,        nullptr,        &kTextBody,     &kArcBody,      &kTraceBody,
    nullptr,        &kSolidBody,    &kBlockBody,    &kEndblkBody,   &kInsertBody,
    &kAttdefBody,   &kAttribBody,   &kSeqendBody,   nullptr,        &kPolylineBody,
    &kVertexBody,   &kLine3dBody,   &kFace3dBody,   &kDimensionBody, &kViewportBody,
};

const BodyCodec* codecOf(uint8_t type) { return type < kTypeCodes ? kCodecs[type] : nullptr; }

}  // namespace

// A type without a body in the version (3DLINE, 3DFACE, DIMENSION in "AC1002",
// VIEWPORT before "AC1009", and ENDBLK) leaves EntityData as it was.
bool decodeEntityBody(uint8_t type, ReadCursor& in, BodyContext& ctx, EntityRecord& entity, EntityData& data) {
  const BodyCodec* codec = codecOf(type);
  if (codec == nullptr) return false;
  if (codec->decode == nullptr || !codec->present.has(ctx.version)) return true;
  return codec->decode(in, ctx, entity, data);
}

bool encodeEntityBody(uint8_t type, WriteCursor& out, BodyContext& ctx, const EntityRecord& entity,
                      const EntityData& data) {
  const BodyCodec* codec = codecOf(type);
  if (codec == nullptr) return false;
  if (codec->encode == nullptr || !codec->present.has(ctx.version)) return true;
  return codec->encode(out, ctx, entity, data);
}

bool elevationSource(uint8_t type, const EntityData& data, double* z) {
  const BodyCodec* codec = codecOf(type);
  if (codec == nullptr || codec->elevation == nullptr) return false;
  return codec->elevation(data, z);
}

}  // namespace dwg
