// Fuzz target of the entity record codec: the input's first byte picks the
// version and the section, the rest is one record. A record that reads whole is
// written again; the written record must read back and write to the same bytes
// (a copy of a copy is the copy), and no step may leave its buffers.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "drawing/drawing_record.h"
#include "dwg/tables.h"
#include "entities/entity_common.h"

namespace {

struct Decoded {
  bool ok = false;
  dwg::EntityRecord entity{};
  dwg::EntityData data{};
  std::vector<uint8_t> xdata;
};

// Frames a record as the file reader does: header, extended data, then the
// fields (an "AC1009" record's last two bytes are its CRC).
Decoded decode(dwg::DrawingRecord& d, int16_t version, const uint8_t* bytes, size_t size) {
  Decoded out;
  dwg::ReadCursor in(bytes, size);
  if (dwg::decodeEntityHeader(in, d.entityReader, out.entity) != dwg::HeaderResult::Entity) return out;
  uint16_t remaining = d.entityReader.remainingLength;
  if (out.entity.hasExtendedData) {
    if (version != dwg::AC1009) return out;
    const uint16_t n = in.u16();
    if (in.failed() || remaining < 2 || n > remaining - 2 || n > 16384) return out;
    out.xdata.resize(n);
    if (n && !in.bytes(out.xdata.data(), n)) return out;
    remaining = static_cast<uint16_t>(remaining - 2 - n);
  }
  if (in.remaining() < remaining) return out;
  size_t fields = remaining;
  if (version == dwg::AC1009) fields = fields >= 2 ? fields - 2 : 0;
  dwg::ReadCursor body(in.position(), fields);
  double elevation = 0;
  out.ok = dwg::decodeEntityRecord(body, d, version, out.entity, out.data, elevation);
  return out;
}

std::vector<uint8_t> encode(dwg::DrawingRecord& d, int16_t version, bool inBlock, const Decoded& r,
                            bool* ok) {
  std::vector<uint8_t> buffer(16384);
  dwg::WriteCursor out(buffer.data(), buffer.size());
  const dwg::EntityEncoding how{version,  true, inBlock, 0x2000, r.xdata.empty() ? nullptr : r.xdata.data(),
                                static_cast<uint16_t>(r.xdata.size())};
  *ok = dwg::encodeEntityRecord(out, d, how, r.entity, r.data);
  buffer.resize(*ok ? out.size() : 0);
  return buffer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const auto version = static_cast<int16_t>(data[0] % dwg::kVersionCount);
  const bool inBlock = (data[0] & 0x80) != 0;
  auto d = std::make_unique<dwg::DrawingRecord>();
  d->entityReader.inBlockDefinitions = inBlock;
  d->out.writingBlockDefinitions = inBlock;
  Decoded first = decode(*d, version, data + 1, size - 1);
  if (!first.ok) return 0;
  bool ok = false;
  const std::vector<uint8_t> copy = encode(*d, version, inBlock, first, &ok);
  if (!ok) return 0;
  Decoded second = decode(*d, version, copy.data(), copy.size());
  if (!second.ok) __builtin_trap();
  const std::vector<uint8_t> again = encode(*d, version, inBlock, second, &ok);
  if (!ok || again != copy) __builtin_trap();
  return 0;
}
