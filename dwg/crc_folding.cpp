// CRC-16/ARC by carry-less multiplication (x86-64 PCLMULQDQ), for processors that
// have it; crc16 falls back to the tables elsewhere.
//
// The message is taken sixteen bytes at a time as a polynomial over GF(2), the
// first bit (bit 0 of the first byte) of highest degree. With A the block so far
// and B the next one, A x^128 + B leaves the same remainder mod P as
//   A_hi (x^143 mod P) x^49 + A_lo (x^79 mod P) x^49 + B,
// a 128-bit value again, where A_hi and A_lo are the first and second halves of A:
// folding keeps the CRC and shortens the message by a block each time. The x^49
// is the product's position: a 64-bit half (bit i of degree 63 - i) times a
// constant reflected in 16 bits (bit j of degree 15 - j) gives bit k of degree
// 78 - k, which the 128-bit block reads as degree 127 - k. The last block and the
// bytes after it go through the tables.
#include <array>

#include "dwg/crc_paths.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TALVIREN_CRC_FOLDING 1
#include <immintrin.h>
#endif

namespace dwg {

#if TALVIREN_CRC_FOLDING
namespace {

// P(x) = x^16 + x^15 + x^2 + 1, the CRC-16/ARC polynomial, with its x^16 term.
constexpr uint32_t kPolynomial = 0x18005;

// x^n mod P, coefficient of x^i in bit i.
constexpr uint16_t powerMod(int n) {
  uint32_t r = 1;
  for (int i = 0; i < n; ++i) {
    r <<= 1;
    if (r & 0x10000) r ^= kPolynomial;
  }
  return static_cast<uint16_t>(r);
}

// Bit j of the result is the coefficient of x^(15 - j).
constexpr uint16_t reflect16(uint16_t v) {
  uint16_t r = 0;
  for (int i = 0; i < 16; ++i)
    if (v & (1u << i)) r = static_cast<uint16_t>(r | (1u << (15 - i)));
  return r;
}

constexpr uint64_t kFoldHigh = reflect16(powerMod(143));  // for the first half of a block
constexpr uint64_t kFoldLow = reflect16(powerMod(79));    // for the second half
// x^16 mod P is P without its top term: the table's polynomial, reflected.
static_assert(reflect16(powerMod(16)) == 0xA001);

__attribute__((target("pclmul,sse2"))) __m128i fold(__m128i block, __m128i next, __m128i constants) {
  const __m128i high = _mm_clmulepi64_si128(block, constants, 0x00);
  const __m128i low = _mm_clmulepi64_si128(block, constants, 0x11);
  return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

__attribute__((target("pclmul,sse2"))) uint16_t foldAll(uint16_t seed, const uint8_t* data,
                                                          std::size_t size) {
  const __m128i constants = _mm_set_epi64x(static_cast<long long>(kFoldLow), static_cast<long long>(kFoldHigh));
  // The seed is the register's start: it meets the first sixteen bits of the message.
  __m128i block = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data)), _mm_cvtsi32_si128(seed));
  data += 16;
  size -= 16;
  for (; size >= 16; data += 16, size -= 16)
    block = fold(block, _mm_loadu_si128(reinterpret_cast<const __m128i*>(data)), constants);
  alignas(16) uint8_t last[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(last), block);
  return crc16Tables(crc16Tables(0, last, sizeof last), data, size);
}

}  // namespace

bool crc16FoldingSupported() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
}

uint16_t crc16Folding(uint16_t seed, const uint8_t* data, std::size_t size) {
  if (size < 16) return crc16Tables(seed, data, size);
  return foldAll(seed, data, size);
}

#else

bool crc16FoldingSupported() { return false; }
uint16_t crc16Folding(uint16_t seed, const uint8_t* data, std::size_t size) { return crc16Tables(seed, data, size); }

#endif

}  // namespace dwg
