// The two ways crc16 computes CRC-16/ARC, declared apart so that each can be
// checked against the other: sixteen table look-ups a step on any processor, and
// carry-less multiplication folding on x86-64 processors that have it. crc16
// chooses once per run.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dwg {

uint16_t crc16Tables(uint16_t seed, const uint8_t* data, std::size_t size);

// True when this processor (and this build) can run crc16Folding.
bool crc16FoldingSupported();
// Only to be called when crc16FoldingSupported(); any size.
uint16_t crc16Folding(uint16_t seed, const uint8_t* data, std::size_t size);

}  // namespace dwg
