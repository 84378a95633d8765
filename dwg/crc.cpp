// CRC-16/ARC over a 256-entry table computed at compile time.
#include "dwg/crc.h"

#include <array>

namespace dwg {
namespace {

constexpr std::array<uint16_t, 256> makeCrcTable() {
  std::array<uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    uint16_t c = static_cast<uint16_t>(i);
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? static_cast<uint16_t>((c >> 1) ^ 0xA001) : static_cast<uint16_t>(c >> 1);
    table[i] = c;
  }
  return table;
}

constexpr std::array<uint16_t, 256> kCrcTable = makeCrcTable();
static_assert(kCrcTable[1] == 0xC0C1 && kCrcTable[255] == 0x4040);

}  // namespace

uint16_t crc16(uint16_t seed, const uint8_t* data, std::size_t size) {
  uint16_t crc = seed;
  for (std::size_t i = 0; i < size; ++i) crc = static_cast<uint16_t>((crc >> 8) ^ kCrcTable[(crc ^ data[i]) & 0xFF]);
  return crc;
}

void sealRecord(uint8_t* record, std::size_t n, uint16_t word) {
  uint16_t crc = static_cast<uint16_t>(crc16(0, record, n - 2) ^ word);
  record[n - 2] = static_cast<uint8_t>(crc);
  record[n - 1] = static_cast<uint8_t>(crc >> 8);
}

}  // namespace dwg
