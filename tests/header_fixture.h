// Helpers of the header tests: a header image laid out byte by byte, and the
// records an input or output drawing has, decoded or encoded without files.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drawing/drawing_record.h"
#include "dwg/header_record.h"
#include "format/header_layout.h"
#include "format/versions.h"
#include "header/header_codec.h"
#include "header/header_defaults.h"
#include "io/cursor.h"

namespace headertest {

// Entities start of a drawing as the writer lays it out ("AC1009": after a sentinel).
constexpr int entitiesStartOf(int version) { return dwg::kVersions[version].headerLength + (version == 4 ? 16 : 0); }

// A header image of 2048 bytes, zeros unless put.
struct Image {
  std::vector<uint8_t> b = std::vector<uint8_t>(2048, 0);
  void byte(int at, uint8_t v) { b.at(at) = v; }
  void word(int at, int v) {
    b.at(at) = static_cast<uint8_t>(v);
    b.at(at + 1) = static_cast<uint8_t>(v >> 8);
  }
  void lng(int at, int64_t v) {
    for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
  }
  void real(int at, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i) b.at(at + i) = static_cast<uint8_t>(bits >> (8 * i));
  }
  void text(int at, const std::string& s) { std::memcpy(&b.at(at), s.data(), s.size()); }
  int rdWord(int at) const { return static_cast<int16_t>(b.at(at) | b.at(at + 1) << 8); }
};

// An input drawing decoded from an image: records as readHeader leaves them.
struct Input {
  std::unique_ptr<dwg::DrawingRecord> d = std::make_unique<dwg::DrawingRecord>();
  dwg::DrawingInfo info{};
  dwg::HeaderRecord h{};
  bool complete = false;
};

// Decodes `img` as a drawing of `version` and `level` whose entities start at
// `entitiesStart` (0: as the writer lays it out), the header record starting from
// the default state. The first part comes from the image's first 879 bytes, the
// second part from the bytes after them up to the entities start.
inline std::unique_ptr<Input> decode(const Image& img, int version, int level, int entitiesStart = 0) {
  auto in = std::make_unique<Input>();
  dwg::setDrawingDefaults(in->h);
  in->info.version = static_cast<int16_t>(version);
  in->d->byLayerCode = dwg::byLayerCodeOf(static_cast<int16_t>(version));
  in->d->byBlockCode = dwg::byBlockCodeOf(static_cast<int16_t>(version));
  in->d->dir.headerLevel = static_cast<int16_t>(level);
  in->d->dir.entitiesStart = entitiesStart ? entitiesStart : entitiesStartOf(version);
  std::memcpy(in->d->dir.settingsBlock, &img.b[6], 14);
  dwg::decodeHeaderFirstPart(dwg::ReadCursor(img.b.data(), 879), *in->d, in->info, in->h);
  if (!dwg::hasSecondPart(version, level)) {
    in->complete = dwg::decodeHeaderSecondPart(nullptr, *in->d, in->info, in->h);
  } else {
    std::size_t n = static_cast<std::size_t>(in->d->dir.entitiesStart - 879);
    if (n > img.b.size() - 879) n = img.b.size() - 879;
    dwg::ReadCursor second(img.b.data() + 879, n);
    in->complete = dwg::decodeHeaderSecondPart(&second, *in->d, in->info, in->h);
  }
  return in;
}

// An output drawing of `version` as createDrawing leaves it, with its header image
// encoded from `h` and `source` (nullptr: no source drawing).
struct Output {
  std::unique_ptr<dwg::DrawingRecord> d = std::make_unique<dwg::DrawingRecord>();
  dwg::DrawingInfo info{};
  Image img;
  std::size_t length = 0;
  bool ok = false;
};

// `prepare` may set the output's table state before the image is encoded.
inline std::unique_ptr<Output> encode(const dwg::HeaderRecord& h, int version, const dwg::DrawingRecord* source,
                                      const std::function<void(Output&)>& prepare = {}) {
  auto out = std::make_unique<Output>();
  out->info.writeVersion = static_cast<int16_t>(version);
  out->d->byLayerCode = dwg::byLayerCodeOf(static_cast<int16_t>(version));
  out->d->byBlockCode = dwg::byBlockCodeOf(static_cast<int16_t>(version));
  if (prepare) prepare(*out);
  dwg::WriteCursor c(out->img.b.data(), out->img.b.size());
  out->ok = dwg::encodeHeaderImage(c, h, *out->d, out->info, source);
  out->length = c.size();
  return out;
}

}  // namespace headertest
