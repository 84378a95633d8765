// CRC-16/ARC through tables computed at compile time, sixteen bytes a step
// ("slicing by 16"), and the choice between it and the folding path
// (crc_folding.cpp): the CRC of every entity and record written goes through here.
#include "io/crc.h"

#include <array>
#include <utility>

#include "io/crc_paths.h"

namespace dwg {
namespace {

using CrcTable = std::array<uint16_t, 256>;
constexpr std::size_t kSlices = 16;

// kCrcTables[k][i]: the CRC (initial value 0) of the byte i followed by k zero bytes.
constexpr std::array<CrcTable, kSlices> makeCrcTables() {
  std::array<CrcTable, kSlices> tables{};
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

constexpr std::array<CrcTable, kSlices> kCrcTables = makeCrcTables();
static_assert(kCrcTables[0][1] == 0xC0C1 && kCrcTables[0][255] == 0x4040);

// Below this size the tables are as fast: a record's CRC is taken right after its
// bytes were stored a field at a time, and the folding path's sixteen-byte loads
// wait for those stores where single-byte loads take the bytes from them at once.
constexpr std::size_t kFoldingFrom = 80;

// Decided once when the program starts. A CRC taken before (by another file's
// start-up code) sees false and uses the tables, which are right everywhere.
const bool kFoldingSupported = crc16FoldingSupported();

// One step over K bytes (K at least 2): the register meets the first two bytes,
// and every byte's table says what it leaves after the bytes that follow it.
template <std::size_t K, std::size_t... I>
inline uint16_t sliceStep(uint16_t crc, const uint8_t* d, std::index_sequence<I...>) {
  const auto& t = kCrcTables;
  return static_cast<uint16_t>(t[K - 1][(crc ^ d[0]) & 0xFF] ^ t[K - 2][((crc >> 8) ^ d[1]) & 0xFF] ^
                               (t[K - 3 - I][d[I + 2]] ^ ...));
}
template <std::size_t K>
inline uint16_t sliceStep(uint16_t crc, const uint8_t* d) {
  return sliceStep<K>(crc, d, std::make_index_sequence<K - 2>{});
}

}  // namespace

uint16_t crc16Tables(uint16_t seed, const uint8_t* data, std::size_t size) {
  uint16_t crc = seed;
  for (; size >= kSlices; data += kSlices, size -= kSlices) crc = sliceStep<kSlices>(crc, data);
  if (size >= 8) {
    crc = sliceStep<8>(crc, data);
    data += 8;
    size -= 8;
  }
  if (size >= 4) {
    crc = sliceStep<4>(crc, data);
    data += 4;
    size -= 4;
  }
  for (; size > 0; ++data, --size) crc = static_cast<uint16_t>((crc >> 8) ^ kCrcTables[0][(crc ^ *data) & 0xFF]);
  return crc;
}

uint16_t crc16(uint16_t seed, const uint8_t* data, std::size_t size) {
  if (size < kFoldingFrom || !kFoldingSupported) return crc16Tables(seed, data, size);
  return crc16Folding(seed, data, size);
}

void sealRecord(uint8_t* record, std::size_t n, uint16_t word) {
  uint16_t crc = static_cast<uint16_t>(crc16(0, record, n - 2) ^ word);
  record[n - 2] = static_cast<uint8_t>(crc);
  record[n - 1] = static_cast<uint8_t>(crc >> 8);
}

}  // namespace dwg
