// A run of whole entity records of the entities section copied in memory: the
// records decoded from a chunk of the input's bytes and encoded into a buffer of
// output bytes, as readEntity, copyExtendedData and writeEntity would copy them
// one by one, without touching either drawing. The chunks of a large drawing are
// copied on several processors and written in order (entities/parallel_entities.h).
//
// Only the plain records are copied here. The first record that is anything else
// (a jump, a VIEWPORT, the end marker, a code that is no entity type, a record that
// cannot be read or written whole) ends the run before it, so that the reader and
// writer of the drawings take over at that record and treat it as they always do
// (a VIEWPORT's place in the VX table is looked up in the input and recorded for
// the output by them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "drawing/drawing_record.h"
#include "dwg/entity_data.h"
#include "dwg/entity_record.h"

namespace dwg::format {

// What a record's copy carries over to the next record: the owner a POLYLINE or an
// INSERT with attributes opens for the next SEQEND, on the reading and on the
// writing side (the writer's owner address is an output position).
struct CarriedState {
  int16_t readerPending = 0;
  int16_t writerPending = 0;
  int32_t ownerAddress = 0;  // what the writer keeps of an owner no longer open is never used
  bool operator==(const CarriedState& o) const {
    return readerPending == o.readerPending && writerPending == o.writerPending &&
           (writerPending == 0 || ownerAddress == o.ownerAddress);
  }
};

// A SEQEND's owner address inside the chunk's output, and the record around it:
// the address holds an output position, which moves with the chunk's place in the
// output, and an "AC1009" record's CRC covers it.
struct OwnerAddressFix {
  uint32_t at;            // offset of the address word in the output bytes
  uint32_t recordStart;   // offset of the record in the output bytes
  uint32_t recordLength;  // the record's bytes, its CRC included
};

enum class ChunkEnd : uint8_t {
  Complete,    // every record of the chunk was copied
  OutputFull,  // the output buffer has no room for another record
  Stopped,     // a record that is left to the drawings' reader and writer
};

// The smallest chunk: a few records.
constexpr uint32_t kSmallestChunk = 64;

// The versions and the rules of one copy, the same for every chunk.
struct ChunkRules {
  int16_t inputVersion;
  int16_t outputVersion;
  bool handlesEnabled;
  // Records of the block-definitions section: read and written as inside it, each
  // record's place kept in the chunk's marks, owner addresses relative to the
  // section's start (the chunk's output taken to start there).
  bool blockDefinitions = false;
};

// A record copied from the block-definitions section: its offsets in the chunk's
// input and output bytes, its type, whether it is a BLOCK that names an xref (not
// erased, with a path: the copy pass may change that path), and whether nothing is
// carried over after it.
struct RecordMark {
  uint32_t input;
  uint32_t output;
  uint8_t type;
  bool namesXref;
  bool nothingCarried;
};

struct EntityChunk {
  // The chunk: input bytes of whole records from input position inputStart.
  int32_t inputStart = 0;
  std::vector<uint8_t> input;
  uint32_t length = 0;
  // The copy: output bytes as if the first stood at output position outputBase.
  int32_t outputBase = 0;
  std::vector<uint8_t> output;
  uint32_t written = 0;
  // Where the copy stopped (input offset of the first record not copied), why,
  // and what the records copied carry over.
  uint32_t consumed = 0;
  ChunkEnd end = ChunkEnd::Complete;
  CarriedState start;
  CarriedState carried;
  std::vector<OwnerAddressFix> fixes;
  // One mark per record copied, for the block-definitions section only.
  std::vector<RecordMark> marks;
};

// The records of one copying thread: a drawing record whose reader and writer
// states the codecs use, the shared records they decode into, the extended data.
struct ChunkCodec {
  DrawingRecord drawing{};
  EntityRecord entity{};
  EntityData data{};
  uint8_t extendedData[kExtendedDataBufferSize]{};
};

// The input bytes of the chunk's first whole records: the offset of the cut, made
// before a record that opens no owner's sequence where one is found (a VERTEX,
// ATTRIB or SEQEND continues a sequence), so that what one chunk carries over to
// the next is, almost always, nothing. `final` is set when the records end inside
// the bytes (an end marker, a jump, a code or length that is no record's) or the bytes are the section's last (`last`).
// With `beforeBlock` the cut is made before the last BLOCK where there is one, so
// that a chunk of block definitions holds its definitions whole.
uint32_t cutChunk(const uint8_t* bytes, uint32_t n, bool last, bool& final, bool beforeBlock = false);

// Copies the chunk's records from input offset `consumed` with `state` carried in,
// appending to the output after `written`; sets end, consumed, carried and fixes.
// It throws nothing: the copying threads run it.
void copyChunk(ChunkCodec& codec, const ChunkRules& rules, EntityChunk& chunk,
               CarriedState state) noexcept;

// Puts the chunk's owner addresses at the output position where its bytes go
// (their position less outputBase is added) and seals each such record again.
void placeChunk(EntityChunk& chunk, int32_t outputPosition, int16_t outputVersion);

// Adds `shift` to one owner address of the chunk's output and seals its record again.
void moveOwnerAddress(EntityChunk& chunk, const OwnerAddressFix& fix, uint32_t shift,
                      int16_t outputVersion);

}  // namespace dwg::format
