// The POSIX cksum CRC (polynomial 0x04C11DB7, most significant bit first, the
// length appended in as few bytes as it needs, the result inverted).
#include "driver/file_checksum.h"

#include <array>
#include <cstdint>
#include <vector>

#include "platform/dos.h"

namespace driver {
namespace {

constexpr std::array<uint32_t, 256> makeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i << 24;
    for (int bit = 0; bit < 8; ++bit) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
    table[i] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kTable = makeTable();

uint32_t step(uint32_t crc, uint8_t byte) { return (crc << 8) ^ kTable[((crc >> 24) ^ byte) & 0xFF]; }

}  // namespace

std::string fileChecksum(const char* dosName) {
  const int handle = platform::openRead(dosName);
  if (handle < 0) return {};
  std::vector<uint8_t> buffer(1 << 16);
  uint32_t crc = 0;
  uint64_t size = 0;
  int32_t n = 0;
  while ((n = platform::readHandle(handle, buffer.data(), static_cast<uint32_t>(buffer.size()))) > 0) {
    for (int32_t i = 0; i < n; ++i) crc = step(crc, buffer[static_cast<std::size_t>(i)]);
    size += static_cast<uint64_t>(n);
  }
  platform::closeHandle(handle);
  if (n < 0) return {};
  for (uint64_t length = size; length != 0; length >>= 8) crc = step(crc, static_cast<uint8_t>(length));
  return std::to_string(~crc) + " " + std::to_string(size);
}

}  // namespace driver
