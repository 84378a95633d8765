// The variables part of readHeader: the first part of the header image is in
// readBuffer already; the second part (from 879 up to the entities start) is read
// here into readBuffer, bounded by the buffer and by what the file gives.
#include "format/header_layout.h"
#include "header/header.h"
#include "header/header_codec.h"
#include "io/damage.h"
#include "io/paged_file.h"

namespace dwg::format {
namespace {

constexpr int kSeekSet = 0;

// Bytes of the second part: entities start - 879, at most the whole readBuffer.
uint16_t secondPartLength(const InputDirectory& dir) {
  int32_t n = dir.entitiesStart - static_cast<int32_t>(kPrefixWindow);
  if (n <= 0) return 0;
  if (n > static_cast<int32_t>(kReadBufferSize)) return static_cast<uint16_t>(kReadBufferSize);
  return static_cast<uint16_t>(n);
}

}  // namespace

int16_t readHeaderVariables(DrawingRecord& d, DrawingInfo& info) {
  SharedRecords& state = *d.shared;
  if (!state.header || !state.readBuffer || !d.input) return 0;
  decodeHeaderFirstPart(ReadCursor(state.readBuffer, kPrefixWindow), d, info, *state.header);
  if (!hasSecondPart(info.version, d.dir.headerLevel)) {
    decodeHeaderSecondPart(nullptr, d, info, *state.header);
    return 1;
  }
  pagedSeek(d.input, static_cast<int32_t>(kPrefixWindow), kSeekSet);
  uint16_t got = pagedRead(state.readBuffer, 1, secondPartLength(d.dir), d.input);
  ReadCursor second(state.readBuffer, got);
  if (!decodeHeaderSecondPart(&second, d, info, *state.header))
    reportDamage("header variables past the entities start", static_cast<int32_t>(kPrefixWindow + got));
  return 1;
}

}  // namespace dwg::format
