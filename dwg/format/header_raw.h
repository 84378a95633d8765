// What an input drawing keeps of its header image besides HeaderRecord: the raw
// blocks that are carried through undecoded, and the few values the header rules
// store per drawing. writeHeader copies them from the output's source drawing.
#pragma once

#include <cstdint>

namespace dwg {

// The raw blocks, named after their file offset. Bit (1 << RawBlock) of
// RawHeaderBlocks::readMask is set when the block was read from the file.
enum class RawBlock : uint8_t {
  raw14C, raw251, raw315, raw345, raw3F9, raw49E, raw4BF, raw4EB, raw52E, raw53B, raw53F,
  raw512,  // the "AC1006" descriptor at 0x512 (kept in InputDirectory::ac1006Descriptor)
};
constexpr int kRawBlockCount = 12;

struct RawHeaderBlocks {
  uint8_t raw14C[24];
  uint8_t raw251[146];
  uint8_t raw315[4];
  uint8_t raw345[14];
  uint8_t raw3F9[2];  // "AC1006": the word at 0x3F9
  uint8_t raw49E[1];
  uint8_t raw4BF[1];
  uint8_t raw4EB[1];
  uint8_t raw52E[3];
  uint8_t raw53B[2];
  uint8_t raw53F[160];
  uint16_t readMask;         // which raw blocks were read (bits by RawBlock)
  bool hdr3EDRead;           // hdr3ED was present in the file
  int16_t word076;           // versions before "AC1009": the word at 0x076
  uint16_t checkWord;        // "AC1009": the check word at 0x6BD (not tested)
  int16_t hdr635;            // "AC1009": copy of hdr635 for the VX reader
};

constexpr uint16_t rawBit(RawBlock b) { return static_cast<uint16_t>(1u << static_cast<unsigned>(b)); }

}  // namespace dwg
