// Checks the CRC against published vectors.
#include <gtest/gtest.h>

#include <cstring>

#include "dwg/crc.h"

// Checks crc16 over nine digits, then seals one five-byte record twice, reading each CRC low byte
// first from its last two bytes.
TEST(Crc, PublishedVectorsAndSealing) {
  const char* check = "123456789";
  EXPECT_EQ(dwg::crc16(0, reinterpret_cast<const uint8_t*>(check), 9), 0xBB3D);
  uint8_t rec[5] = {'a', 'b', 'c', 0, 0};
  dwg::sealRecord(rec, 5, 0);
  EXPECT_EQ(rec[3] | rec[4] << 8, 0x9738);
  dwg::sealRecord(rec, 5, dwg::kSealHeader);
  EXPECT_EQ(rec[3] | rec[4] << 8, 0xF020);
}
