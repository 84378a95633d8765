// One body codec per entity type, built from the type's layout. A layout is a
// struct with
//   Record                       the type's record in EntityData
//   static Record& reset(EntityData&, const BodyContext&)
//                                selects the record and sets every default
//   template <class Io, class R> static void steps(Io&, R&)
//                                the fields in file order (body_io.h)
// and, for types with an elevation source,
//   static const Record& record(const EntityData&)
//   static double elevation(const Record&)
// The family files define the layouts and their codecs; entity_body.cpp
// dispatches by type.
#pragma once

#include <cstdint>

#include "entities/bodies/body_io.h"
#include "entities/entity_body.h"
#include "format/body_rules.h"

namespace dwg {

// The versions whose records carry a type's body are those of entity::hasBody.
struct BodyCodec {
  bool (*decode)(ReadCursor&, BodyContext&, EntityRecord&, EntityData&);
  bool (*encode)(WriteCursor&, BodyContext&, const EntityRecord&, const EntityData&);
  bool (*elevation)(const EntityData&, double*);  // null: no elevation source
};

template <class Layout>
bool decodeLayout(ReadCursor& in, BodyContext& ctx, EntityRecord& entity, EntityData& data) {
  auto& record = Layout::reset(data, ctx);
  BodyReader io(in, ctx, entity);
  Layout::steps(io, record);
  return io.ok();
}

template <class Layout>
bool encodeLayout(WriteCursor& out, BodyContext& ctx, const EntityRecord& entity, const EntityData& data) {
  const auto& record = Layout::record(data);
  BodyWriter io(out, ctx, entity);
  Layout::steps(io, record);
  return io.ok();
}

template <class Layout>
bool layoutElevation(const EntityData& data, double* z) {
  *z = Layout::elevation(Layout::record(data));
  return true;
}

template <class Layout>
constexpr BodyCodec codecOf() {
  if constexpr (requires(const typename Layout::Record& r) { Layout::elevation(r); }) {
    return {decodeLayout<Layout>, encodeLayout<Layout>, layoutElevation<Layout>};
  } else {
    return {decodeLayout<Layout>, encodeLayout<Layout>, nullptr};
  }
}

// The codecs, one per entity type that has a body.
extern const BodyCodec kLineBody, kPointBody, kCircleBody, kArcBody, kTraceBody, kSolidBody, kShapeBody,
    kLine3dBody, kFace3dBody, kViewportBody;                    // body_geometry.cpp
extern const BodyCodec kTextBody, kAttdefBody, kAttribBody;     // body_text.cpp
extern const BodyCodec kBlockBody, kEndblkBody, kInsertBody, kSeqendBody, kPolylineBody,
    kVertexBody;                                                // body_block.cpp
extern const BodyCodec kDimensionBody;                          // body_dimension.cpp

}  // namespace dwg
