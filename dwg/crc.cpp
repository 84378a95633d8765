// CRC-16/ARC through tables computed at compile time, eight bytes a step
// ("slicing by 8"): the CRC of every entity and record written goes through here.
#include "dwg/crc.h"

#include <array>

namespace dwg {
namespace {

using CrcTable = std::array<uint16_t, 256>;

// kCrcTables[k][i]: the CRC (initial value 0) of the byte i followed by k zero bytes.
constexpr std::array<CrcTable, 8> makeCrcTables() {
  std::array<CrcTable, 8> tables{};
  for (unsigned i = 0; i < 256; ++i) {
    uint16_t c = static_cast<uint16_t>(i);
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? static_cast<uint16_t>((c >> 1) ^ 0xA001) : static_cast<uint16_t>(c >> 1);
    tables[0][i] = c;
  }
  for (std::size_t k = 1; k < tables.size(); ++k) {
    for (unsigned i = 0; i < 256; ++i) {
      const uint16_t previous = tables[k - 1][i];
      tables[k][i] = static_cast<uint16_t>((previous >> 8) ^ tables[0][previous & 0xFF]);
    }
  }
  return tables;
}

constexpr std::array<CrcTable, 8> kCrcTables = makeCrcTables();
static_assert(kCrcTables[0][1] == 0xC0C1 && kCrcTables[0][255] == 0x4040);

}  // namespace

uint16_t crc16(uint16_t seed, const uint8_t* data, std::size_t size) {
  const auto& t = kCrcTables;
  uint16_t crc = seed;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    const uint8_t* d = data + i;
    const unsigned low = (crc ^ d[0]) & 0xFF;
    const unsigned high = ((crc >> 8) ^ d[1]) & 0xFF;
    crc = static_cast<uint16_t>(t[7][low] ^ t[6][high] ^ t[5][d[2]] ^ t[4][d[3]] ^ t[3][d[4]] ^
                                t[2][d[5]] ^ t[1][d[6]] ^ t[0][d[7]]);
  }
  for (; i < size; ++i) crc = static_cast<uint16_t>((crc >> 8) ^ t[0][(crc ^ data[i]) & 0xFF]);
  return crc;
}

void sealRecord(uint8_t* record, std::size_t n, uint16_t word) {
  uint16_t crc = static_cast<uint16_t>(crc16(0, record, n - 2) ^ word);
  record[n - 2] = static_cast<uint8_t>(crc);
  record[n - 1] = static_cast<uint8_t>(crc >> 8);
}

}  // namespace dwg
