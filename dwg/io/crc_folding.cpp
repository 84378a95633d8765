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
// 78 - k, which the 128-bit block reads as degree 127 - k. The last block goes
// through the tables.
#include <array>

#include "io/crc_paths.h"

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

__attribute__((target("pclmul,ssse3"))) __m128i fold(__m128i block, __m128i next, __m128i constants) {
  const __m128i high = _mm_clmulepi64_si128(block, constants, 0x00);
  const __m128i low = _mm_clmulepi64_si128(block, constants, 0x11);
  return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

// Byte j of a block shifted up by s bytes comes from byte j - s; the control of
// that shuffle starts at kShiftControl + 16 - s (0x80 gives a zero byte).
alignas(16) constexpr uint8_t kShiftControl[32] = {
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
    0,    1,    2,    3,    4,    5,    6,    7,    8,    9,    10,   11,   12,   13,   14,   15};

__attribute__((target("pclmul,ssse3"))) __m128i loadBlock(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// size at least 16. Zero bytes in front of a message leave a CRC of initial value
// 0 as it is, so the message is taken as if it began with 16 - size % 16 of them:
// the first block is the first size % 16 bytes shifted up, and every later block
// is a whole load. The seed is the register's start: it meets the message's first
// two bytes, wherever the shift put them.
__attribute__((target("pclmul,ssse3"))) uint16_t foldAll(uint16_t seed, const uint8_t* data,
                                                           std::size_t size) {
  const __m128i constants = _mm_set_epi64x(static_cast<long long>(kFoldLow), static_cast<long long>(kFoldHigh));
  const std::size_t head = size % 16;
  const std::size_t shift = (16 - head) % 16;
  __m128i block = _mm_xor_si128(loadBlock(data), _mm_cvtsi32_si128(seed));
  block = _mm_shuffle_epi8(block, loadBlock(kShiftControl + 16 - shift));
  const uint8_t* next = data + (head == 0 ? 16 : head);
  const uint8_t* end = data + size;
  if (head == 1) {
    // The seed's second byte meets the first byte of the next block.
    const __m128i high = _mm_cvtsi32_si128(seed >> 8);
    block = fold(block, _mm_xor_si128(loadBlock(next), high), constants);
    next += 16;
  }
  for (; next < end; next += 16) block = fold(block, loadBlock(next), constants);
  alignas(16) uint8_t last[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(last), block);
  return crc16Tables(0, last, sizeof last);
}

}  // namespace

bool crc16FoldingSupported() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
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
