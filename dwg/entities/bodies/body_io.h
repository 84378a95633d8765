// The two runners of a body layout. A layout is a function template
// `steps(Io& io, Record& d)` written once per type in the vocabulary of
// body_rules.h; BodyReader runs it to decode the body from the record's cursor,
// BodyWriter runs it over the const record to encode the body and set its
// presence bits. Every step returns whether the field is present in the record.
//
// A step's writer-side rule (a default, Written, Given) is evaluated by the reader
// on the defaults it has set and then ignored: the reader follows only the
// options word, the flags byte and the version.
#pragma once

#include <cstdint>
#include <cstring>

#include "drawing/drawing_record.h"
#include "dwg/entity_record.h"
#include "entities/entity_body.h"
#include "format/body_rules.h"
#include "io/cursor.h"

namespace dwg {

// Flags bits that bodies read or set.
constexpr uint8_t kFlagNoZ = 0x04;               // LINE, POINT, 3DLINE, 3DFACE from "AC1006"
constexpr uint8_t kFlagAttributesFollow = 0x80;  // INSERT
// VERTEX options of the face-index form ("AC1009").
constexpr uint16_t kOptFaceIndices = 0x4000;
constexpr uint16_t kOptFirstFaceIndex = 0x0020;
constexpr int kFaceSlots = 4;

class BodyReader {
 public:
  BodyReader(ReadCursor& in, BodyContext& ctx, EntityRecord& entity) : in_(in), ctx_(ctx), entity_(entity) {}

  // True when every field was read and every string was held faithfully.
  bool ok() const { return !in_.failed() && !damaged_; }
  int16_t version() const { return ctx_.version; }
  double elevation() const { return ctx_.elevation; }

  bool real(double& v, Versions w = kAllVersions) { return on(w) && get(v); }
  bool real(double& v, Opt o) { return on(o) && get(v); }
  bool real(double& v, Opt o, double /*default*/) { return on(o) && get(v); }
  bool real(double& v, Opt o, Given<int16_t> g) { return on(o) && get(v) && set(g.flag); }
  bool skipReal(Opt o) { return on(o) && in_.skip(8); }

  bool xy(double* p) { return getXy(p); }
  bool xy(double* p, Opt o, Written) { return on(o) && getXy(p); }
  bool xy(double* p, Opt o, Given<int16_t> g) { return on(o) && getXy(p) && set(g.flag); }

  bool z(double* p, Versions w = kAllVersions) { return on(w) && get(p[2]); }
  bool z(double* p, Opt o) { return on(o) && get(p[2]); }
  bool z(double* p, Opt o, Written) { return on(o) && get(p[2]); }
  // The z of a point that the body stores without z: the common elevation.
  void zFromElevation(double* p, Versions w) {
    if (on(w)) p[2] = ctx_.elevation;
  }

  bool byte(uint8_t& v) { return get(v); }
  bool byte(uint8_t& v, Opt o) { return on(o) && get(v); }
  // A byte kept in a word: read unsigned.
  bool lowByte(int16_t& v, Opt o) {
    uint8_t b = 0;
    return on(o) && get(b) && (v = b, true);
  }
  // A byte kept in a word: read with its sign.
  bool signedByte(int16_t& v, Opt o) {
    uint8_t b = 0;
    return on(o) && get(b) && (v = static_cast<int8_t>(b), true);
  }

  bool word(int16_t& v) { return get(v); }
  bool word(int16_t& v, Opt o) { return on(o) && get(v); }
  bool word(int16_t& v, Opt o, int16_t /*default*/) { return on(o) && get(v); }

  template <std::size_t N>
  bool text(char (&s)[N]) {
    return getText(s, N);
  }
  template <std::size_t N>
  bool text(char (&s)[N], Opt o) {
    return on(o) && getText(s, N);
  }

  // The extrusion group, into EntityRecord.
  bool extrusion(Opt o) {
    if (!on(o)) return false;
    double e[3];
    in_.point3(e);
    if (in_.failed()) return false;
    for (int i = 0; i < 3; ++i) entity_.extrusion[i] = e[i];
    entity_.hasExtrusion = (e[0] != 0 || e[1] != 0 || e[2] != 0) ? 1 : 0;
    return true;
  }

  // Sets an options bit that the layout always announces; nothing to read.
  void announce(uint16_t) {}

  // LINE, POINT, 3DLINE, 3DFACE: from "AC1006" the body carries the z of its
  // points unless flags bit 0x04 says it does not; before, it never does.
  bool bodyCarriesZ(bool /*anyZ*/) const { return kFromAC1006.has(version()) && (ctx_.flags & kFlagNoZ) == 0; }

  // INSERT: attribute entities follow when flags bit 0x80 is set; the SEQEND
  // that closes them then carries an owner address.
  void attributesFollow(int16_t& hasAttributes) {
    hasAttributes = ctx_.flags & kFlagAttributesFollow;
    if (hasAttributes != 0) opensOwner();
  }
  // POLYLINE, and INSERT with attributes: the next SEQEND has an owner address.
  void opensOwner() { ctx_.drawing.entityReader.ownerPending = 1; }
  // SEQEND: the owner address is skipped; the writer recomputes it.
  void ownerAddress() {
    if (ctx_.drawing.entityReader.ownerPending != 0) in_.skip(4);
    ctx_.drawing.entityReader.ownerPending = 0;
  }

  // VERTEX: an "AC1009" vertex of a face record carries face indices (options
  // 0x4000) instead of a location and an extrusion group.
  bool vertexHasFaces(int16_t /*faceCount*/) const {
    return kOnlyAC1009.has(version()) && (ctx_.options & kOptFaceIndices) != 0;
  }
  // Each face index stays in its slot; the count covers the slots up to the last
  // one present, and a slot missing below it keeps the index 0.
  void faceIndices(int16_t* faces, int16_t& count) {
    for (int k = 0; k < kFaceSlots; ++k) {
      if ((ctx_.options & (kOptFirstFaceIndex << k)) == 0) continue;
      get(faces[k]);
      count = static_cast<int16_t>(k + 1);
    }
  }

 private:
  bool on(Versions w) const { return w.has(version()); }
  bool on(Opt o) const { return on(o.versions) && (ctx_.options & o.bit) != 0; }
  static bool set(int16_t& flag) {
    flag = 1;
    return true;
  }
  bool get(double& v) {
    v = in_.real();
    return !in_.failed();
  }
  bool get(uint8_t& v) {
    v = in_.u8();
    return !in_.failed();
  }
  bool get(int16_t& v) {
    v = in_.i16();
    return !in_.failed();
  }
  bool getXy(double* p) {
    in_.point2(p);
    return !in_.failed();
  }
  // A string is held faithfully when it fits its field and has no zero byte.
  bool getText(char* s, std::size_t capacity) {
    std::size_t start = in_.offset();
    bool truncated = false;
    if (!in_.text(s, capacity, &truncated)) return false;
    std::size_t n = in_.offset() - start - 2;
    if (truncated) refuse("a string longer than its field");
    else if (std::strlen(s) != n) refuse("a string holding a zero byte");
    return true;
  }

  void refuse(const char* why) {
    if (!damaged_) ctx_.damage = why;
    damaged_ = true;
  }

  ReadCursor& in_;
  BodyContext& ctx_;
  EntityRecord& entity_;
  bool damaged_ = false;
};

class BodyWriter {
 public:
  BodyWriter(WriteCursor& out, BodyContext& ctx, const EntityRecord& entity)
      : out_(out), ctx_(ctx), entity_(entity) {}

  // True when every field fitted and every string was terminated in its field.
  bool ok() const { return !out_.failed() && !damaged_; }
  int16_t version() const { return ctx_.version; }

  bool real(double v, Versions w = kAllVersions) { return on(w) && out_.putReal(v); }
  bool real(double v, Opt o) { return write(o, v != 0) && out_.putReal(v); }
  bool real(double v, Opt o, double dflt) { return write(o, v != dflt) && out_.putReal(v); }
  bool real(double v, Opt o, Given<const int16_t> g) { return write(o, g.flag != 0) && out_.putReal(v); }
  bool skipReal(Opt) { return false; }

  bool xy(const double* p) { return out_.putPoint2(p); }
  bool xy(const double* p, Opt o, Written r) { return write(o, r.yes) && out_.putPoint2(p); }
  bool xy(const double* p, Opt o, Given<const int16_t> g) { return write(o, g.flag != 0) && out_.putPoint2(p); }

  bool z(const double* p, Versions w = kAllVersions) { return on(w) && out_.putReal(p[2]); }
  bool z(const double* p, Opt o) { return write(o, p[2] != 0) && out_.putReal(p[2]); }
  bool z(const double* p, Opt o, Written r) { return write(o, r.yes) && out_.putReal(p[2]); }
  void zFromElevation(const double*, Versions) {}

  bool byte(uint8_t v) { return out_.putByte(v); }
  bool byte(uint8_t v, Opt o) { return write(o, v != 0) && out_.putByte(v); }
  bool lowByte(int16_t v, Opt o) { return write(o, v != 0) && out_.putByte(static_cast<uint8_t>(v)); }
  bool signedByte(int16_t v, Opt o) { return lowByte(v, o); }

  bool word(int16_t v) { return out_.putWord(static_cast<uint16_t>(v)); }
  bool word(int16_t v, Opt o) { return word(v, o, 0); }
  bool word(int16_t v, Opt o, int16_t dflt) { return write(o, v != dflt) && word(v); }

  template <std::size_t N>
  bool text(const char (&s)[N]) {
    return putText(s, N);
  }
  template <std::size_t N>
  bool text(const char (&s)[N], Opt o) {
    return write(o, s[0] != 0) && putText(s, N);
  }

  bool extrusion(Opt o) { return write(o, entity_.hasExtrusion != 0) && out_.putPoint3(entity_.extrusion); }

  void announce(uint16_t bit) { ctx_.options |= bit; }

  // From "AC1006": the z of the points are written when any is not 0; otherwise
  // flags bit 0x04 says the body has none. Before, the body has no z.
  bool bodyCarriesZ(bool anyZ) {
    if (!kFromAC1006.has(version())) return false;
    if (!anyZ) ctx_.flags |= kFlagNoZ;
    return anyZ;
  }

  void attributesFollow(int16_t hasAttributes) {
    if (hasAttributes == 0) return;
    ctx_.flags |= kFlagAttributesFollow;
    opensOwner();
  }
  // The owner address is the output position of this record, relative to the
  // block-definitions start while block definitions are written.
  void opensOwner() {
    EntityWriterState& w = ctx_.drawing.entityWriter;
    w.ownerPending = 1;
    w.ownerAddress = ctx_.recordPosition - (ctx_.inBlockDefinitions ? ctx_.drawing.out.blocksStart : 0);
  }
  void ownerAddress() {
    EntityWriterState& w = ctx_.drawing.entityWriter;
    if (w.ownerPending != 0) {
      w.ownerAddressAt = static_cast<int32_t>(out_.size());
      out_.putLong(static_cast<uint32_t>(w.ownerAddress));
    }
    w.ownerPending = 0;
  }

  bool vertexHasFaces(int16_t faceCount) {
    if (!kOnlyAC1009.has(version()) || faceCount <= 0) return false;
    ctx_.options |= kOptFaceIndices;
    return true;
  }
  void faceIndices(const int16_t* faces, int16_t count) {
    for (int k = 0; k < count && k < kFaceSlots; ++k) {
      ctx_.options |= static_cast<uint16_t>(kOptFirstFaceIndex << k);
      word(faces[k]);
    }
  }

 private:
  bool on(Versions w) const { return w.has(version()); }
  // Decides an optional field: written when the version has it and `yes`, and
  // then announced by its bit.
  bool write(Opt o, bool yes) {
    if (!on(o.versions) || !yes) return false;
    ctx_.options |= o.bit;
    return true;
  }
  bool putText(const char* s, std::size_t capacity) {
    if (std::memchr(s, 0, capacity) == nullptr) {  // never read past the field
      damaged_ = true;
      ctx_.damage = "a string without its terminator";
      return false;
    }
    return out_.putText(s);
  }

  WriteCursor& out_;
  BodyContext& ctx_;
  const EntityRecord& entity_;
  bool damaged_ = false;
};

}  // namespace dwg
