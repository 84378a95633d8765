// Table record codec: the record frame (flag byte, name, reference word, CRC), the
// generic field lists of table_layouts.h, and the rules particular to a table
// (erased entries, STYLE big font, LTYPE dash lengths, APPID flag, VIEW flag and
// mode word, VPORT flag, BLOCK entity offset and end mark).
#include "tables/table_codec.h"

#include <cstring>

#include "format/table_layouts.h"
#include "io/crc.h"

namespace dwg {
namespace {

// APPID and DIMSTYLE exist only in "AC1009": their records always have its frame.
int16_t frameVersion(Table t, int16_t version) {
  return (t == Table::Appid || t == Table::Dimstyle) ? int16_t{AC1009} : version;
}

// FieldLayout::member counts bytes from the start of an entry struct, so the field lists reach any
// entry type through this byte view.
template <class E>
uint8_t* bytesOf(E& e) {
  return reinterpret_cast<uint8_t*>(&e);
}
template <class E>
const uint8_t* bytesOf(const E& e) {
  return reinterpret_cast<const uint8_t*>(&e);
}

// The type of value alone decides how many bytes are copied, so callers cast to the member's exact
// type first. memcpy also keeps the access legal when dst is not aligned for T.
template <class T>
void store(uint8_t* dst, T value) {
  std::memcpy(dst, &value, sizeof value);
}
template <class T>
T load(const uint8_t* src) {
  T value;
  std::memcpy(&value, src, sizeof value);
  return value;
}

// ---- decoding ----

void getField(ReadCursor& c, std::size_t base, const FieldLayout& f, uint8_t* entry) {
  // Each field seeks to its own place, so the order of a field list does not matter and gaps
  // between fields need no handling.
  c.seek(base + f.at);
  uint8_t* dst = entry + f.member;
  switch (f.kind) {
    case FieldKind::Byte: store(dst, c.u8()); break;
    case FieldKind::Word:
    case FieldKind::SignedWord: store(dst, c.u16()); break;
    // One signed byte in the record becomes a 16-bit member: 0xFF is held as -1. putField writes
    // the low byte back.
    case FieldKind::WideByte: store(dst, static_cast<int16_t>(c.i8())); break;
    // Only the low byte of the word is kept; the member is one byte wide, so storing the whole
    // word would overwrite its neighbour.
    case FieldKind::ModeWord: store(dst, static_cast<uint8_t>(c.u16())); break;
    case FieldKind::Real: store(dst, c.real()); break;
    case FieldKind::Point2:
    case FieldKind::Point3:
      // width() is in bytes and each coordinate is an 8-byte real, so width() / 8 is the number of
      // reals to copy.
      for (std::size_t i = 0; i < f.width() / 8; ++i) store(dst + 8 * i, c.real());
      break;
    case FieldKind::Text:
      c.bytes(dst, f.textWidth);
      // The record's text may fill its whole width without a terminator, so the member needs
      // textWidth + 1 bytes.
      dst[f.textWidth] = 0;
      break;
  }
}

// A field newer than the version is skipped, and its member then keeps whatever the entry held
// before the call.
void getFields(ReadCursor& c, const FieldLayout* fields, std::size_t count, int16_t version,
               uint8_t* entry) {
  for (std::size_t i = 0; i < count; ++i)
    if (version >= fields[i].fromVersion) getField(c, fieldsStart(version), fields[i], entry);
}

template <class E>
void getName(ReadCursor& c, E& e) {
  c.seek(kNameAt);
  c.bytes(e.name, kNameWidth);
  e.name[kNameWidth] = 0;
}

// Without the else branch an entry from a version that has no reference word would keep the index
// of the entry decoded before it.
template <class E>
void getReference(ReadCursor& c, int16_t version, E& e) {
  if (hasReferenceWord(version)) {
    c.seek(kReferenceWordAt);
    e.refIndex = c.i16();
  } else {
    e.refIndex = kNoReference;
  }
}

// The frame of the tables whose erased entries change only `erased`.
// Returns true when the entry is live and its fields are to be decoded.
template <class E>
bool getFrame(ReadCursor& c, int16_t version, E& e, uint8_t liveFlagMask) {
  // The cursor must stand on the flag byte here. An erased record returns before anything else is
  // stored, so name, flag and fields keep the values of the earlier entry.
  uint8_t flag = c.u8();
  if (flag & kErasedBit) {
    e.erased = 1;
    return false;
  }
  e.erased = 0;
  e.flag = static_cast<uint8_t>(flag & liveFlagMask);
  getName(c, e);
  getReference(c, version, e);
  return true;
}

void getStyle(ReadCursor& c, int16_t version, StyleEntry& e) {
  if (!getFrame(c, version, e, 0xFF)) return;
  getFields(c, kStyleFields, std::size(kStyleFields), version, bytesOf(e));
  // A shape file record has its big font bytes left unread, so the name is emptied first;
  // otherwise the previous style's big font would remain.
  e.bigFontName[0] = 0;
  if (!(e.flag & kStyleShapeFileBit)) getField(c, fieldsStart(version), kStyleBigFont, bytesOf(e));
}

// A record has room for 12 dash lengths; a count of 13 to 15 is kept, and the
// lengths it names beyond the record's room are 0.
void getLtype(ReadCursor& c, int16_t version, LtypeEntry& e) {
  if (!getFrame(c, version, e, 0xFF)) return;
  getFields(c, kLtypeFields, std::size(kLtypeFields), version, bytesOf(e));
  // The count comes from the record and bounds the writes into dashLengths, so it is clamped at
  // both ends: -1 gives 0, and anything above kDashLengthsHeld gives kDashLengthsHeld.
  int count = e.dashCount < 0 ? 0 : (e.dashCount > kDashLengthsHeld ? kDashLengthsHeld : e.dashCount);
  c.seek(fieldsStart(version) + kLtypeDashesAt);
  // With a count of 14, the first 12 lengths are read and the last two become 0.0. Lengths past
  // the count are not touched and may be left from an earlier entry.
  for (int i = 0; i < count; ++i) e.dashLengths[i] = i < kDashSlots ? c.real() : 0.0;
  e.dashCount = static_cast<int16_t>(count);
}

// VIEW keeps the raw flag byte of an erased entry; a live entry's flag loses bit 7.
void getView(ReadCursor& c, int16_t version, ViewEntry& e) {
  uint8_t flag = c.u8();
  e.flag = flag;
  if (flag & kErasedBit) {
    e.erased = 1;
    return;
  }
  // The flag byte was consumed above and getFrame reads it again, so the cursor has to go back.
  // The erased case has already returned, so getFrame's result is known to be true.
  c.seek(kFlagAt);
  getFrame(c, version, e, kLiveFlagMask);
  getFields(c, kViewFields, std::size(kViewFields), version, bytesOf(e));
}

// APPID entries are never treated as erased: the whole record is decoded.
void getAppid(ReadCursor& c, AppidEntry& e) {
  // The flag is read as a signed byte, unlike the u8 of the other tables; putAppid casts it back
  // to the same bits.
  e.flag = c.i8();
  e.erased = 0;
  getName(c, e);
  getReference(c, AC1009, e);
}

// Unlike the tables that go through getFrame, an erased block still has its name, reference and
// entity offset decoded; erased is only set at the end.
void getBlock(ReadCursor& c, int16_t version, BlockEntry& e, int32_t& entityOffset) {
  e.flag = c.u8();
  getName(c, e);
  e.erased = 0;
  getReference(c, version, e);
  c.seek(blockEntityOffsetAt(version));
  entityOffset = static_cast<int32_t>(c.u32() & kBlockEntityOffsetMask);
  if (e.flag & kErasedBit) e.erased = 1;
}

template <class E>
void getGeneric(ReadCursor& c, int16_t version, E& e, const FieldLayout* fields, std::size_t count,
                uint8_t liveFlagMask) {
  if (getFrame(c, version, e, liveFlagMask)) getFields(c, fields, count, version, bytesOf(e));
}

// Decodes into a copy and keeps it only when the record held every field read.
template <class E, class Decode>
bool decodeInto(ReadCursor& c, E& e, Decode decode) {
  // The copy starts from the current entry, not from zeros, so members the decoder skips carry
  // over. The decoders do not test single reads; failed() is asked once after all of them, which
  // is why decode must use this same cursor.
  E copy = e;
  decode(copy);
  if (c.failed()) return false;
  e = copy;
  return true;
}

// ---- encoding ----

bool putText(WriteCursor& w, const char* text, std::size_t width) {
  // The search covers width + 1 bytes, so a text of exactly width characters passes with its
  // terminator just behind the field. Only the characters are written; the rest of the field stays
  // zero because encodeTableRecord cleared the record.
  const void* end = std::memchr(text, 0, width + 1);
  if (!end) return false;
  return w.putBytes(text, static_cast<std::size_t>(static_cast<const char*>(end) - text));
}

bool putField(WriteCursor& w, std::size_t base, const FieldLayout& f, const uint8_t* entry) {
  if (!w.seek(base + f.at)) return false;
  const uint8_t* src = entry + f.member;
  switch (f.kind) {
    case FieldKind::Byte: return w.putByte(*src);
    case FieldKind::Word:
    case FieldKind::SignedWord: return w.putWord(load<uint16_t>(src));
    case FieldKind::WideByte: return w.putByte(static_cast<uint8_t>(load<int16_t>(src)));
    case FieldKind::ModeWord:
      // The byte is sign-extended to fill the word: 0x01 becomes 0x0001 and 0xFF becomes 0xFFFF.
      // Decoding keeps the low byte, so the value survives a round trip.
      return w.putWord(static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(*src))));
    case FieldKind::Real:
    case FieldKind::Point2:
    case FieldKind::Point3:
      for (std::size_t i = 0; i < f.width() / 8; ++i)
        if (!w.putReal(load<double>(src + 8 * i))) return false;
      return true;
    case FieldKind::Text: return putText(w, reinterpret_cast<const char*>(src), f.textWidth);
  }
  return false;
}

bool putFields(WriteCursor& w, const FieldLayout* fields, std::size_t count, int16_t version,
               const uint8_t* entry) {
  for (std::size_t i = 0; i < count; ++i)
    if (version >= fields[i].fromVersion && !putField(w, fieldsStart(version), fields[i], entry))
      return false;
  return true;
}

template <class E>
bool putFrame(WriteCursor& w, int16_t version, const E& e, uint8_t flag) {
  if (!w.putByte(flag) || !putText(w, e.name, kNameWidth)) return false;
  if (!hasReferenceWord(version)) return true;
  // The seek is needed because putText stops after the last character of the name, not at the end
  // of the name field.
  return w.seek(kReferenceWordAt) && w.putWord(static_cast<uint16_t>(e.refIndex));
}

// Erased entries are written as their flag byte (with the table's erased mark) alone.
template <class E>
bool putGeneric(WriteCursor& w, int16_t version, const E& e, const FieldLayout* fields,
                std::size_t count) {
  if (e.erased) return w.putByte(static_cast<uint8_t>(e.flag | kErasedBit));
  return putFrame(w, version, e, static_cast<uint8_t>(e.flag)) &&
         putFields(w, fields, count, version, bytesOf(e));
}

bool putStyle(WriteCursor& w, int16_t version, const StyleEntry& e) {
  // This test cannot be left to putGeneric: it returns true after writing the lone flag byte, and
  // the big font would then be written into an erased record.
  if (e.erased) return w.putByte(static_cast<uint8_t>(e.flag | kErasedBit));
  return putGeneric(w, version, e, kStyleFields, std::size(kStyleFields)) &&
         putField(w, fieldsStart(version), kStyleBigFont, bytesOf(e));
}

// At most the record's 12 dash lengths are written; the count byte is kept.
bool putLtype(WriteCursor& w, int16_t version, const LtypeEntry& e) {
  if (e.erased) return w.putByte(static_cast<uint8_t>(e.flag | kErasedBit));
  if (!putGeneric(w, version, e, kLtypeFields, std::size(kLtypeFields))) return false;
  // putGeneric has already written dashCount as it stands, and only the lengths are limited here.
  // A count of 14 is stored with 12 lengths, and getLtype reads the other two back as 0.
  int count = e.dashCount < 0 ? 0 : (e.dashCount > kDashSlots ? kDashSlots : e.dashCount);
  if (!w.seek(fieldsStart(version) + kLtypeDashesAt)) return false;
  for (int i = 0; i < count; ++i)
    if (!w.putReal(e.dashLengths[i])) return false;
  return true;
}

bool putView(WriteCursor& w, int16_t version, const ViewEntry& e) {
  // VIEW marks erased records with its own bit pattern, so the case is handled before putGeneric
  // could apply kErasedBit.
  if (e.erased) return w.putByte(static_cast<uint8_t>(e.flag | kViewErasedWriteBit));
  return putGeneric(w, version, e, kViewFields, std::size(kViewFields));
}

bool putAppid(WriteCursor& w, const AppidEntry& e) {
  uint8_t flag = static_cast<uint8_t>(e.flag);
  if (e.erased) return w.putByte(static_cast<uint8_t>(flag | kErasedBit));
  return putFrame(w, AC1009, e, flag);
}

bool putBlock(WriteCursor& w, int16_t version, const BlockEntry& e) {
  if (e.erased) return w.putByte(static_cast<uint8_t>(e.flag | kErasedBit));
  uint8_t flag = e.flag;
  // The anonymous bit is derived from the name on each write, then the mask for versions before
  // "AC1009" is applied to the result, so the order of these two lines matters.
  if (e.name[0] == '*') flag |= kBlockAnonymousBit;
  if (version < AC1009) flag &= kBlockOldVersionMask;
  if (!putFrame(w, version, e, flag)) return false;
  if (!w.seek(blockEntityOffsetAt(version)) || !w.putLong(0)) return false;
  return !hasReferenceWord(version) || (w.seek(kBlockEndMarkAt) && w.putLong(kBlockEndMark));
}

bool encodeFields(Table t, int16_t version, const TableEntry& e, WriteCursor& w) {
  switch (t) {
    case Table::Block: return putBlock(w, version, e.block);
    case Table::Layer: return putGeneric(w, version, e.layer, kLayerFields, std::size(kLayerFields));
    case Table::Style: return putStyle(w, version, e.style);
    case Table::Ltype: return putLtype(w, version, e.ltype);
    case Table::View: return putView(w, version, e.view);
    case Table::Ucs: return putGeneric(w, version, e.ucs, kUcsFields, std::size(kUcsFields));
    case Table::Vport: return putGeneric(w, version, e.vport, kVportFields, std::size(kVportFields));
    case Table::Appid: return putAppid(w, e.appid);
    case Table::Dimstyle:
      return putGeneric(w, version, e.dimstyle, kDimstyleFields, std::size(kDimstyleFields));
    case Table::Vx: return false;
  }
  return false;
}

}  // namespace

// The cursor is taken by value, so the caller's position does not move, while the lambdas below
// share this one copy with decodeInto.
bool decodeTableRecord(Table t, int16_t version, ReadCursor c, TableEntry& e,
                       int32_t* blockEntityOffset) {
  version = frameVersion(t, version);
  switch (t) {
    case Table::Block: {
      // The offset goes to a local first, so a failed decode leaves the caller's value alone.
      int32_t offset = 0;
      if (!decodeInto(c, e.block, [&](BlockEntry& x) { getBlock(c, version, x, offset); })) return false;
      if (blockEntityOffset) *blockEntityOffset = offset;
      return true;
    }
    case Table::Layer:
      return decodeInto(c, e.layer, [&](LayerEntry& x) {
        getGeneric(c, version, x, kLayerFields, std::size(kLayerFields), 0xFF);
      });
    case Table::Style: return decodeInto(c, e.style, [&](StyleEntry& x) { getStyle(c, version, x); });
    case Table::Ltype: return decodeInto(c, e.ltype, [&](LtypeEntry& x) { getLtype(c, version, x); });
    case Table::View: return decodeInto(c, e.view, [&](ViewEntry& x) { getView(c, version, x); });
    case Table::Ucs:
      return decodeInto(c, e.ucs, [&](UcsEntry& x) {
        getGeneric(c, version, x, kUcsFields, std::size(kUcsFields), 0xFF);
      });
    case Table::Vport:
      return decodeInto(c, e.vport, [&](VportEntry& x) {
        getGeneric(c, version, x, kVportFields, std::size(kVportFields), kLiveFlagMask);
      });
    case Table::Appid: return decodeInto(c, e.appid, [&](AppidEntry& x) { getAppid(c, x); });
    case Table::Dimstyle:
      return decodeInto(c, e.dimstyle, [&](DimstyleEntry& x) {
        getGeneric(c, version, x, kDimstyleFields, std::size(kDimstyleFields), 0xFF);
      });
    case Table::Vx: return false;
  }
  return false;
}

bool encodeTableRecord(Table t, int16_t version, const TableEntry& e, uint8_t* out, std::size_t size) {
  if (t == Table::Vx) return false;
  version = frameVersion(t, version);
  bool crc = hasRecordCrc(version) && t != Table::Block;
  if (recordFieldsEnd(t, version) + (crc ? 2 : 0) > size) return false;
  std::memset(out, 0, size);
  // With a CRC the cursor ends 2 bytes early, so no field can run into them: a 41-byte LAYER
  // record of "AC1009" gives the fields 39 bytes. The CRC is added last because it has to cover
  // the finished contents.
  WriteCursor w(out, crc ? size - 2 : size);
  if (!encodeFields(t, version, e, w)) return false;
  if (crc) sealRecord(out, size, tableLayout(t).sealWord);
  return true;
}

// Decoding an erased record leaves most members as they were, so a walk that starts without this
// call could show data of an entry from an earlier walk.
void clearTableLayout(Table t, TableEntry& e) {
  switch (t) {
    case Table::Block: e.block = BlockEntry{}; break;
    case Table::Layer: e.layer = LayerEntry{}; break;
    case Table::Style: e.style = StyleEntry{}; break;
    case Table::Ltype: e.ltype = LtypeEntry{}; break;
    case Table::View: e.view = ViewEntry{}; break;
    case Table::Ucs: e.ucs = UcsEntry{}; break;
    case Table::Vport: e.vport = VportEntry{}; break;
    case Table::Appid: e.appid = AppidEntry{}; break;
    case Table::Dimstyle: e.dimstyle = DimstyleEntry{}; break;
    case Table::Vx: break;
  }
}

}  // namespace dwg
