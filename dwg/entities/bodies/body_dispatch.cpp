// Dispatch of the body codecs by entity type, and the rule that some types have
// no body in some versions.
#include <array>

#include "dwg/entity_types.h"
#include "entities/bodies/body_codec.h"
#include "entities/entity_body.h"

namespace dwg {
namespace {

using namespace entity;

struct CodecRow {
  Type type;
  const BodyCodec* codec;
};
constexpr CodecRow kCodecRows[] = {
    {kLine, &kLineBody},           {kPoint, &kPointBody},       {kCircle, &kCircleBody},
    {kShape, &kShapeBody},         {kText, &kTextBody},         {kArc, &kArcBody},
    {kTrace, &kTraceBody},         {kSolid, &kSolidBody},       {kBlock, &kBlockBody},
    {kEndblk, &kEndblkBody},       {kInsert, &kInsertBody},     {kAttdef, &kAttdefBody},
    {kAttrib, &kAttribBody},       {kSeqend, &kSeqendBody},     {kPolyline, &kPolylineBody},
    {kVertex, &kVertexBody},       {kLine3d, &kLine3dBody},     {kFace3d, &kFace3dBody},
    {kDimension, &kDimensionBody}, {kViewport, &kViewportBody},
};

// By type code; null for a code that is no entity type and for the jump entity.
constexpr std::array<const BodyCodec*, kLastType + 1> kCodecs = [] {
  std::array<const BodyCodec*, kLastType + 1> codecs{};
  for (const CodecRow& row : kCodecRows) codecs[row.type] = row.codec;
  return codecs;
}();

const BodyCodec* codecOf(uint8_t type) { return type <= kLastType ? kCodecs[type] : nullptr; }

}  // namespace

// A type without a body in the version (3DLINE, 3DFACE, DIMENSION in "AC1002",
// VIEWPORT before "AC1009", and ENDBLK) leaves EntityData as it was.
bool decodeEntityBody(uint8_t type, ReadCursor& in, BodyContext& ctx, EntityRecord& entity,
                      EntityData& data) {
  const BodyCodec* codec = codecOf(type);
  if (codec == nullptr) return false;
  if (codec->decode == nullptr || !hasBody(type, ctx.version)) return true;
  return codec->decode(in, ctx, entity, data);
}

bool encodeEntityBody(uint8_t type, WriteCursor& out, BodyContext& ctx, const EntityRecord& entity,
                      const EntityData& data) {
  const BodyCodec* codec = codecOf(type);
  if (codec == nullptr) return false;
  if (codec->encode == nullptr || !hasBody(type, ctx.version)) return true;
  return codec->encode(out, ctx, entity, data);
}

bool elevationSource(uint8_t type, const EntityData& data, double* z) {
  const BodyCodec* codec = codecOf(type);
  if (codec == nullptr || codec->elevation == nullptr) return false;
  return codec->elevation(data, z);
}

}  // namespace dwg
