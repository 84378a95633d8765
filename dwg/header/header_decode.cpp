// Header variables from the bytes of an input header image into HeaderRecord, the
// drawing's raw blocks and its later table descriptors, row by row of the header
// variable table.
#include <cstring>

#include "format/header_layout.h"
#include "header/directory.h"
#include "header/header_codec.h"

namespace dwg {
namespace {


struct Target {
  DrawingRecord& d;
  DrawingInfo& info;
  HeaderRecord& h;
  uint8_t* field(const HeaderVar& v) const { return reinterpret_cast<uint8_t*>(&h) + v.field; }
  uint8_t* rawField(const HeaderVar& v) const { return reinterpret_cast<uint8_t*>(&d.raw) + v.field; }
};

void putWord(uint8_t* at, int16_t value) { std::memcpy(at, &value, sizeof value); }

int16_t tableIndexFromFile(int16_t value, const DrawingRecord& d) {
  if (value == d.byLayerCode) return kIndexByLayer;
  if (value == d.byBlockCode) return kIndexByBlock;
  return value;
}

// Decodes one row from the cursor, which stands at the row's offset and has
// room for the row's width.
void decodeVar(ReadCursor& c, const HeaderVar& v, Target& to) {
  uint8_t* f = to.field(v);
  switch (v.kind) {
    case VarKind::Real:
      for (int i = 0; i < v.count; ++i) {
        double r = c.real();
        std::memcpy(f + 8 * i, &r, sizeof r);
      }
      return;
    case VarKind::Word:
      for (int i = 0; i < v.count; ++i) putWord(f + 2 * i, c.i16());
      return;
    case VarKind::Long: {
      int32_t l = c.i32();
      std::memcpy(f, &l, sizeof l);
      return;
    }
    case VarKind::Byte: *f = c.u8(); return;
    case VarKind::Text:
      std::memset(f, 0, v.fieldSize);
      c.bytes(f, v.width);
      return;
    case VarKind::Bytes: c.bytes(f, v.width); return;
    case VarKind::TableIndex: putWord(f, tableIndexFromFile(c.i16(), to.d)); return;
    case VarKind::Hdr3ED: {
      int16_t w = c.i16();
      putWord(f, w == 0 || w == 1 ? w : 0);
      to.d.raw.hdr3EDRead = true;
      return;
    }
    case VarKind::SignedByte: putWord(f, c.i8()); return;
    case VarKind::MenuHead: c.bytes(to.h.menuName, 15); return;
    case VarKind::MenuTail: c.bytes(to.h.menuName + 14, 45); return;
    case VarKind::Raw:
      if (c.bytes(to.rawField(v), v.width)) to.d.raw.readMask |= rawBit(static_cast<RawBlock>(v.aux));
      return;
    case VarKind::StoredWord: {
      uint16_t w = c.u16();
      std::memcpy(to.rawField(v), &w, sizeof w);
      return;
    }
    case VarKind::Descriptor:
      storeDescriptor(readDescriptor(c, to.info.version), static_cast<Table>(v.aux), to.d.dir, to.info);
      return;
    case VarKind::Descriptor512:
      to.d.dir.ac1006Descriptor = readDescriptor(c, to.info.version);
      to.d.raw.readMask |= rawBit(RawBlock::raw512);
      return;
  }
}

void applyAbsent(const HeaderVar& v, Target& to) {
  if (v.kind == VarKind::Hdr3ED) to.d.raw.hdr3EDRead = false;
  switch (v.absent) {
    case Absent::Keep: return;
    case Absent::Zero: std::memset(to.field(v), 0, v.fieldSize); return;
    case Absent::One: putWord(to.field(v), 1); return;
  }
}

// Decodes the rows from file offset `base` up to `limit` out of `part` (a
// cursor whose byte 0 is file offset `base`; nullptr = not read). False when a
// row of the drawing's version lies beyond the part's bytes.
bool decodeRange(const ReadCursor* part, uint16_t base, uint32_t limit, Target& to) {
  const int version = to.info.version;
  const int level = to.d.dir.headerLevel;
  bool complete = true;
  for (const HeaderVar& v : kHeaderVars) {
    if (v.offset < base || v.offset >= limit) continue;
    if (!presentIn(v, version, level) || part == nullptr) {
      applyAbsent(v, to);
      continue;
    }
    ReadCursor c = *part;
    if (!c.seek(v.offset - base) || c.remaining() < v.width) {
      applyAbsent(v, to);
      complete = false;
      continue;
    }
    decodeVar(c, v, to);
  }
  return complete;
}

}  // namespace

void decodeHeaderFirstPart(ReadCursor first, DrawingRecord& d, DrawingInfo& info, HeaderRecord& h) {
  Target to{d, info, h};
  d.raw.readMask = 0;
  d.raw.hdr3EDRead = false;
  decodeRange(&first, 0, static_cast<uint16_t>(kPrefixWindow), to);
}

bool decodeHeaderSecondPart(const ReadCursor* second, DrawingRecord& d, DrawingInfo& info, HeaderRecord& h) {
  Target to{d, info, h};
  bool complete = decodeRange(second, static_cast<uint16_t>(kPrefixWindow), UINT32_MAX, to);
  d.raw.hdr635 = h.hdr635;
  return complete;
}

}  // namespace dwg
