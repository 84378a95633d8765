// Header image of an output drawing from HeaderRecord, the raw blocks of its
// source drawing (or their defaults) and the output's table state, row by row of
// the header variable table.
#include <cstring>

#include "format/header_layout.h"
#include "format/header_raw_defaults.h"
#include "header/header_codec.h"

namespace dwg {
namespace {

constexpr uint16_t kAc1006DescriptorSize = 33;

struct Source {
  const HeaderRecord& h;
  const DrawingRecord& d;
  const DrawingInfo& info;
  const DrawingRecord* source;  // input drawing whose raw blocks are copied, or nullptr
  const uint8_t* field(const HeaderVar& v) const { return reinterpret_cast<const uint8_t*>(&h) + v.field; }
  int16_t word(const HeaderVar& v) const {
    int16_t w;
    std::memcpy(&w, field(v), sizeof w);
    return w;
  }
  bool sourceRead(RawBlock b) const { return source && (source->raw.readMask & rawBit(b)); }
};

int16_t tableIndexToFile(int16_t value, const DrawingRecord& d) {
  if (value == kIndexByLayer) return d.byLayerCode;
  if (value == kIndexByBlock) return d.byBlockCode;
  return value;
}

void putRaw(WriteCursor& c, const HeaderVar& v, const Source& s) {
  RawBlock b = static_cast<RawBlock>(v.aux);
  if (s.sourceRead(b)) {
    c.putBytes(reinterpret_cast<const uint8_t*>(&s.source->raw) + v.field, v.width);
  } else if (const uint8_t* def = rawBlockDefault(b, s.info.writeVersion)) {
    c.putBytes(def, v.width);
  } else {
    c.putZeros(v.width);
  }
}

void putDescriptor(WriteCursor& c, Table t, const Source& s) {
  c.putWord(s.d.out.recordSize[tableIndex(t)]);
  c.putLong(static_cast<uint32_t>(s.info.writtenCounts[writtenCountSlot(t)]));
  c.putLong(static_cast<uint32_t>(s.d.out.tableStart[tableIndex(t)]));
}

// "AC1006": the record size and count the source drawing keeps at 0x512 (33 and
// 0 without one), and 0 for the position, which an output has no value for.
void putDescriptor512(WriteCursor& c, const Source& s) {
  bool read = s.sourceRead(RawBlock::raw512);
  c.putWord(read ? s.source->dir.ac1006Descriptor.recordSize : kAc1006DescriptorSize);
  c.putLong(read ? static_cast<uint32_t>(s.source->dir.ac1006Descriptor.count) : 0);
  c.putLong(0);
}

// hdr3ED as the source had it, 0 when the source lacked it, 1 without a source.
int16_t hdr3EDToWrite(const HeaderVar& v, const Source& s) {
  if (!s.source) return 1;
  return s.source->raw.hdr3EDRead ? s.word(v) : 0;
}

void encodeVar(WriteCursor& c, const HeaderVar& v, const Source& s) {
  const uint8_t* f = s.field(v);
  switch (v.kind) {
    case VarKind::Real:
      for (int i = 0; i < v.count; ++i) {
        double r;
        std::memcpy(&r, f + 8 * i, sizeof r);
        c.putReal(r);
      }
      return;
    case VarKind::Word:
      for (int i = 0; i < v.count; ++i) {
        uint16_t w;
        std::memcpy(&w, f + 2 * i, sizeof w);
        c.putWord(w);
      }
      return;
    case VarKind::Long: {
      uint32_t l;
      std::memcpy(&l, f, sizeof l);
      c.putLong(l);
      return;
    }
    case VarKind::Byte: c.putByte(*f); return;
    case VarKind::Text:
    case VarKind::Bytes: c.putBytes(f, v.width); return;
    case VarKind::TableIndex: c.putWord(static_cast<uint16_t>(tableIndexToFile(s.word(v), s.d))); return;
    case VarKind::Hdr3ED: c.putWord(static_cast<uint16_t>(hdr3EDToWrite(v, s))); return;
    case VarKind::SignedByte:
      // With a source drawing only the byte is replaced (its neighbour belongs
      // to the copied raw block); without one the word is hdr156.
      if (s.source) {
        c.putByte(static_cast<uint8_t>(s.word(v)));
      } else {
        c.putWord(static_cast<uint16_t>(s.word(v)));
      }
      return;
    case VarKind::MenuHead:
      c.putBytes(s.h.menuName, 14);
      c.putByte(0);
      return;
    case VarKind::MenuTail: c.putBytes(s.h.menuName + 14, 45); return;
    case VarKind::Raw: putRaw(c, v, s); return;
    case VarKind::StoredWord: c.putWord(0); return;
    case VarKind::Descriptor: putDescriptor(c, static_cast<Table>(v.aux), s); return;
    case VarKind::Descriptor512: putDescriptor512(c, s); return;
  }
}

void encodeSettingsBlock(WriteCursor& c, const Source& s) {
  const int version = s.info.writeVersion;
  uint8_t block[kSettingsSize] = {};
  if (s.source) {
    std::memcpy(block, s.source->dir.settingsBlock, sizeof block);
  } else {
    block[0x0C - kSettingsOffset] = version > 0 ? 1 : 0;
    block[0x0D - kSettingsOffset] = 3;
    block[0x0F - kSettingsOffset] = 5;
  }
  block[kHeaderLevelOffset - kSettingsOffset] = static_cast<uint8_t>(kVersions[version].headerLevel);
  c.seek(kSettingsOffset);
  c.putBytes(block, sizeof block);
}

}  // namespace

bool encodeHeaderImage(WriteCursor& out, const HeaderRecord& h, const DrawingRecord& d, const DrawingInfo& info,
                       const DrawingRecord* source) {
  const int version = info.writeVersion;
  if (!validVersion(version)) return false;
  const int level = kVersions[version].headerLevel;
  const std::size_t length = static_cast<std::size_t>(kVersions[version].headerLength);
  if (!out.seek(0) || !out.putZeros(length)) return false;
  Source s{h, d, info, source};
  encodeSettingsBlock(out, s);
  for (const HeaderVar& v : kHeaderVars) {
    if (!presentIn(v, version, level)) continue;
    out.seek(v.offset);
    encodeVar(out, v, s);
  }
  out.seek(length);
  return !out.failed();
}

}  // namespace dwg
