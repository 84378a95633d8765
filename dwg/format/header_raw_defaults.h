// Defaults of the raw header blocks: what an output drawing gets where its
// source drawing read no such block, or where it has no source drawing.
#pragma once

#include <cstdint>

#include "dwg/tables.h"
#include "format/header_raw.h"

namespace dwg {

// Defaults of the raw blocks for an output drawing without a source drawing.
// Blocks without an entry here default to zeros.
inline constexpr uint8_t kRaw14CDefault[24] = {15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                               0, 0, 0, 0, 0x0D, 0xCB, 0x26, 0x32, 0x69, 0x96, 0xF6, 0x3F};
inline constexpr uint8_t kRaw315Default[4] = {0, 0, 100, 0};
// 0x251 for versions 0..2: two 3x3 identity matrices as 18 reals, then a zero word.
inline constexpr auto kRaw251Identity = [] {
  struct { uint8_t b[146]; } r{};
  for (int m = 0; m < 2; ++m)
    for (int i = 0; i < 3; ++i) {
      int at = (m * 9 + i * 4) * 8;  // diagonal element i of matrix m
      r.b[at + 6] = 0xF0;            // 1.0 = 00 00 00 00 00 00 F0 3F
      r.b[at + 7] = 0x3F;
    }
  return r;
}();
// 0x53F: eight leading bytes, the reals 1 at bytes 8, 16 and 24, the byte 109 at 32.
inline constexpr auto kRaw53FDefault = [] {
  struct { uint8_t b[160]; } r{};
  const uint8_t lead[8] = {0x00, 0x00, 0x1C, 0x00, 0x7E, 0xFD, 0x57, 0x42};
  for (int i = 0; i < 8; ++i) r.b[i] = lead[i];
  for (int at = 8; at <= 24; at += 8) {
    r.b[at + 6] = 0xF0;
    r.b[at + 7] = 0x3F;
  }
  r.b[32] = 109;
  return r;
}();

// The default bytes of a raw block for an output of the given version, or nullptr
// when the block defaults to zeros.
constexpr const uint8_t* rawBlockDefault(RawBlock b, int version) {
  switch (b) {
    case RawBlock::raw14C: return kRaw14CDefault;
    case RawBlock::raw251: return version <= AC1004 ? kRaw251Identity.b : nullptr;
    case RawBlock::raw315: return kRaw315Default;
    case RawBlock::raw53F: return kRaw53FDefault.b;
    default: return nullptr;
  }
}

static_assert(sizeof(kRaw14CDefault) == sizeof(RawHeaderBlocks::raw14C));
static_assert(sizeof(kRaw315Default) == sizeof(RawHeaderBlocks::raw315));
static_assert(sizeof(kRaw251Identity.b) == sizeof(RawHeaderBlocks::raw251));
static_assert(sizeof(kRaw53FDefault.b) == sizeof(RawHeaderBlocks::raw53F));

}  // namespace dwg
