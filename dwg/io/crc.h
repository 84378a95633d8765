// CRC-16/ARC (reflected polynomial 0xA001, no final XOR) and record sealing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dwg {

uint16_t crc16(uint16_t seed, const uint8_t* data, std::size_t size);

// Seals a record of n bytes: CRC (seed 0) of bytes 0..n-3, XOR word, stored low
// byte first in the last two bytes. n must be at least 2.
void sealRecord(uint8_t* record, std::size_t n, uint16_t word);

// Sealing words of the record kinds.
constexpr uint16_t kSealHeader = 0x6718;
constexpr uint16_t kSealBlock = 0x91C0;
constexpr uint16_t kSealLayer = 0xC6AD;
constexpr uint16_t kSealStyle = 0x79D4;
constexpr uint16_t kSealLtype = 0xF4D1;
constexpr uint16_t kSealView = 0xAAAD;
constexpr uint16_t kSealUcs = 0xB4E0;
constexpr uint16_t kSealVport = 0x83FF;
constexpr uint16_t kSealAppid = 0xDDC1;
constexpr uint16_t kSealDimstyle = 0x33F8;
constexpr uint16_t kSealVx = 0xC2FC;
constexpr uint16_t kSealTrailer = 0xA904;
constexpr uint16_t kEntityCrcSeed = 0xC0C1;

}  // namespace dwg
