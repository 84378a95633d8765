// The in-memory copy of a chunk of entity records (entities/entity_chunk.h). Each
// record takes the steps of readEntity inside the entities section, then of the
// copy of its extended data and of writeEntity, on the chunk's bytes and the
// copying thread's own records; any step that would end the walk or report damage
// stops the run before that record instead, with nothing of the record kept.
#include "entities/entity_chunk.h"

#include "entities/entity_common.h"
#include "format/entity_format.h"
#include "io/crc.h"
#include "io/cursor.h"

namespace dwg::format {
namespace {

using namespace entity;

// A record of a chunk decoded: where its fields stand and how long it is.
struct ChunkRecord {
  const uint8_t* fields;
  uint16_t fieldLength;
  uint32_t length;
};

bool continuesSequence(uint8_t type) {
  return type == kVertex || type == kAttrib || type == kSeqend;
}

// The header and extended data of the record at `offset`, as readNext takes them
// (the record wholly inside the chunk); false for anything readNext would not
// hand on as an entity of the entities section.
bool takeRecord(ChunkCodec& k, const ChunkRules& rules, const EntityChunk& c, uint32_t offset,
                uint16_t& extendedLength, ChunkRecord& record) {
  EntityReaderState& r = k.drawing.entityReader;
  const uint8_t* start = c.input.data() + offset;
  const uint32_t left = c.length - offset;
  r.recordPosition = c.inputStart + static_cast<int32_t>(offset);
  ReadCursor header(start, left);
  if (decodeEntityHeader(header, r, k.entity) != HeaderResult::Entity) return false;
  if (k.entity.type == kViewport) return false;  // its VX link is looked up in the input
  extendedLength = 0;
  if (k.entity.hasExtendedData) {
    extendedLength = header.u16();
    if (header.failed()) return false;
  }
  const std::size_t consumed = header.offset();
  record.length = static_cast<uint32_t>(consumed + r.remainingLength -
                                        (k.entity.hasExtendedData ? 2 : 0));
  if (record.length > left) return false;
  uint16_t rest = r.remainingLength;
  if (k.entity.hasExtendedData) {
    if (rules.inputVersion != AC1009 || rest < 2 || extendedLength > rest - 2 ||
        extendedLength > kExtendedDataBufferSize)
      return false;
    rest = static_cast<uint16_t>(rest - 2 - extendedLength);
    copyBytes(k.extendedData, start + consumed, extendedLength);
  }
  record.fields = start + consumed + extendedLength;
  record.fieldLength = rest;
  // The last two bytes of an "AC1009" record are its CRC, never a field.
  if (rules.inputVersion == AC1009) record.fieldLength = rest >= kCrcSize ? rest - kCrcSize : 0;
  return true;
}

// Decodes and encodes the record at `offset` into the chunk's output; false, with
// the states of the copying thread changed, when either step would fail.
bool copyRecord(ChunkCodec& k, const ChunkRules& rules, EntityChunk& c, uint32_t offset,
                uint32_t& length) {
  uint16_t extendedLength = 0;
  ChunkRecord record{};
  if (!takeRecord(k, rules, c, offset, extendedLength, record)) return false;
  ReadCursor fields(record.fields, record.fieldLength);
  double elevation = 0;
  if (!decodeEntityRecord(fields, k.drawing, rules.inputVersion, k.entity, k.data, elevation))
    return false;
  const int32_t position = c.outputBase + static_cast<int32_t>(c.written);
  const EntityEncoding how{rules.outputVersion, rules.handlesEnabled, rules.blockDefinitions, position,
                           k.extendedData, extendedLength};
  WriteCursor out(c.output.data() + c.written, kWriteBufferSize);
  if (!encodeEntityRecord(out, k.drawing, how, k.entity, k.data)) return false;
  const EntityWriterState& w = k.drawing.entityWriter;
  if (w.ownerAddressAt >= 0)
    c.fixes.push_back({c.written + static_cast<uint32_t>(w.ownerAddressAt), c.written,
                       static_cast<uint32_t>(out.size())});
  c.written += static_cast<uint32_t>(out.size());
  length = record.length;
  return true;
}

void setState(ChunkCodec& k, const CarriedState& s) {
  k.drawing.entityReader.ownerPending = s.readerPending;
  k.drawing.entityWriter.ownerPending = s.writerPending;
  k.drawing.entityWriter.ownerAddress = s.ownerAddress;
}

CarriedState stateOf(const ChunkCodec& k) {
  return {k.drawing.entityReader.ownerPending, k.drawing.entityWriter.ownerPending,
          k.drawing.entityWriter.ownerAddress};
}

RecordMark markOf(const ChunkCodec& k, uint32_t input, uint32_t output) {
  const EntityRecord& e = k.entity;
  const CarriedState after = stateOf(k);
  return {input, output, e.type,
          e.type == kBlock && !e.erased && k.data.block.xrefPath[0] != '\0',
          after.readerPending == 0 && after.writerPending == 0};
}

void copyRecords(ChunkCodec& k, const ChunkRules& rules, EntityChunk& c, CarriedState state) {
  EntityReaderState& r = k.drawing.entityReader;
  r.inBlockDefinitions = rules.blockDefinitions ? 1 : 0;
  k.drawing.out.writingBlockDefinitions = rules.blockDefinitions ? 1 : 0;
  k.drawing.out.blocksStart = 0;
  setState(k, state);
  c.end = ChunkEnd::Complete;
  while (c.consumed < c.length) {
    if (c.output.size() - c.written < kWriteBufferSize) {
      c.end = ChunkEnd::OutputFull;
      break;
    }
    const CarriedState before = stateOf(k);
    const std::size_t fixes = c.fixes.size();
    const uint32_t written = c.written;
    uint32_t length = 0;
    if (!copyRecord(k, rules, c, c.consumed, length)) {
      setState(k, before);
      c.fixes.resize(fixes);
      c.written = written;
      c.end = ChunkEnd::Stopped;
      break;
    }
    if (rules.blockDefinitions) c.marks.push_back(markOf(k, c.consumed, written));
    c.consumed += length;
  }
  c.carried = stateOf(k);
}

}  // namespace

uint32_t cutChunk(const uint8_t* bytes, uint32_t n, bool last, bool& final, bool beforeBlock) {
  uint32_t offset = 0;
  uint32_t cut = 0;
  uint32_t blockCut = 0;
  final = false;
  while (offset + kFixedSize <= n) {
    const uint8_t* b = bytes + offset;
    const uint8_t type = static_cast<uint8_t>(b[0] & kTypeMask);
    const uint16_t length = loadLittle<uint16_t>(b + kOffsetLength);
    if (b[0] == kEndMarker || !isEntityType(type) || type == kJump || length < kFixedSize) {
      final = true;
      return offset;
    }
    if (!continuesSequence(type)) cut = offset;
    if (beforeBlock && type == kBlock) blockCut = offset;
    if (length > n - offset) break;
    offset += length;
  }
  if (offset == n || last) {
    final = last;
    return offset;
  }
  if (blockCut != 0) return blockCut;
  return cut != 0 ? cut : offset;
}

void copyChunk(ChunkCodec& k, const ChunkRules& rules, EntityChunk& c, CarriedState state) noexcept {
  const uint32_t consumed = c.consumed;
  const uint32_t written = c.written;
  const std::size_t fixes = c.fixes.size();
  const std::size_t marks = c.marks.size();
  try {
    copyRecords(k, rules, c, state);
  } catch (...) {
    // Only the lists of owner addresses and marks can fail to grow (memory): the
    // chunk then stops where it began, and its records are copied one at a time.
    c.consumed = consumed;
    c.written = written;
    c.fixes.resize(fixes);
    c.marks.resize(marks);
    c.end = ChunkEnd::Stopped;
    c.carried = state;
  }
}

void placeChunk(EntityChunk& c, int32_t outputPosition, int16_t outputVersion) {
  const uint32_t shift = static_cast<uint32_t>(outputPosition) - static_cast<uint32_t>(c.outputBase);
  if (shift == 0) return;
  for (const OwnerAddressFix& f : c.fixes) moveOwnerAddress(c, f, shift, outputVersion);
  if (c.carried.writerPending != 0)
    c.carried.ownerAddress = static_cast<int32_t>(static_cast<uint32_t>(c.carried.ownerAddress) + shift);
  c.outputBase = outputPosition;
}

void moveOwnerAddress(EntityChunk& c, const OwnerAddressFix& f, uint32_t shift,
                      int16_t outputVersion) {
  uint8_t* word = c.output.data() + f.at;
  storeLittle(word, static_cast<uint32_t>(loadLittle<uint32_t>(word) + shift));
  if (outputVersion != AC1009) return;
  uint8_t* record = c.output.data() + f.recordStart;
  storeLittle(record + f.recordLength - kCrcSize, crc16(kCrcSeed, record, f.recordLength - kCrcSize));
}

}  // namespace dwg::format
