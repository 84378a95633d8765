// The entity reader of input drawings: rewindEntities and readEntity. It walks the
// records through the drawing's PagedFile (following jump entities) and decodes
// each record in place where its page holds it whole, else after one bulk read
// into readBuffer. A record that cannot be read or decoded whole marks the
// drawing as damaged and ends the walk.
#include "blocks/block_definitions.h"
#include "blocks/blocks.h"
#include "entities/entities.h"
#include "entities/entity_common.h"
#include "format/entity_format.h"
#include "io/damage.h"
#include "io/paged_file.h"

namespace dwg::format {
namespace {

using namespace entity;

// Whatever a record's 16-bit length says, its bytes after the header fit.
static_assert(kReadBufferCapacity > 0xFFFF);

// The most bytes an entity header and its extended data length take.
constexpr int kHeaderPeek = kFixedSize + 1 + 2;

void restartWalk(EntityReaderState& r) {
  r.stopped = 0;
  resetJumpGuard(r.loop);
}

// Reads exactly n bytes at the current position; false when the file ends first.
bool readExact(PagedFile* in, void* buffer, std::size_t n) {
  return pagedReadBytes(buffer, static_cast<uint32_t>(n), in) == n;
}

// Decodes an entity header from the bytes at the record position (and, for an
// entity with extended data, its length word); returns how many it consumed.
HeaderResult decodeHeaderBytes(const uint8_t* bytes, uint32_t n, EntityReaderState& r, EntityRecord& e,
                               uint16_t& extendedLength, std::size_t& consumed) {
  ReadCursor c(bytes, n);
  HeaderResult result = decodeEntityHeader(c, r, e);
  if (result == HeaderResult::Entity && e.hasExtendedData) {
    extendedLength = c.u16();
    if (c.failed()) result = HeaderResult::Truncated;
  }
  consumed = c.offset();
  return result;
}

// Reads an entity header at the current position (and, for an entity with
// extended data, its length word) and leaves the file after what it consumed.
// Where the bound page holds the most a header takes, it is decoded in place.
HeaderResult readHeaderHere(DrawingRecord& d, EntityRecord& e, uint16_t& extendedLength) {
  PagedFile* in = d.input;
  EntityReaderState& r = d.entityReader;
  const int32_t position = pagedTell(in);
  r.recordPosition = position;
  std::size_t consumed = 0;
  if (const uint8_t* page = pagedPeek(in, kHeaderPeek)) {
    const HeaderResult result = decodeHeaderBytes(page, kHeaderPeek, r, e, extendedLength, consumed);
    pagedConsume(in, static_cast<uint32_t>(consumed));
    return result;
  }
  uint8_t bytes[kHeaderPeek];
  const uint32_t got = pagedReadBytes(bytes, kHeaderPeek, in);
  if (got == 0) return HeaderResult::EndOfFile;
  const HeaderResult result = decodeHeaderBytes(bytes, got, r, e, extendedLength, consumed);
  pagedSeek(in, position + static_cast<int32_t>(consumed), 0);
  return result;
}

// The n bytes of the record after its header: in place where the bound page holds
// them, else read into readBuffer; null when the file ends first.
const uint8_t* takeRecordBytes(PagedFile* in, uint8_t* readBuffer, uint16_t n) {
  if (const uint8_t* page = pagedTake(in, n)) return page;
  return readExact(in, readBuffer, n) ? readBuffer : nullptr;
}

// True for a record position inside the entities section as the directory bounds
// it, outside block-definition mode.
bool insideEntitiesSection(const DrawingRecord& d, int32_t position) {
  return !d.entityReader.inBlockDefinitions && d.dir.entitiesStart <= position &&
         position < d.dir.entitiesEnd;
}

bool damaged(const char* what, int32_t offset) {
  reportDamage(what, offset);
  return false;
}
int16_t stopDamaged(const char* what, int32_t offset) {
  reportDamage(what, offset);
  return 0;
}

// Takes the extended data of the current entity into the input buffer.
bool readExtendedData(DrawingRecord& d, int16_t version, uint16_t n) {
  EntityReaderState& r = d.entityReader;
  SharedRecords& L = *d.shared;
  if (version != AC1009 || !L.inputExtendedData)
    return damaged("extended data in a drawing that cannot hold it", r.recordPosition);
  if (r.remainingLength < 2 || n > r.remainingLength - 2)
    return damaged("extended data longer than its entity", r.recordPosition);
  if (n > kExtendedDataBufferSize)
    return damaged("extended data larger than its buffer", r.recordPosition);
  r.remainingLength = static_cast<uint16_t>(r.remainingLength - 2 - n);
  if (!readExact(d.input, L.inputExtendedData, n))
    return damaged("file ends inside an entity", r.recordPosition);
  L.inputExtendedDataLength = n;
  return true;
}

// Follows jump entities from the header just read until a header that is no
// jump; false (the drawing marked damaged) when a jump leads outside the file or
// repeats the walk.
bool followJumps(DrawingRecord& d, HeaderResult& result, EntityRecord& e,
                 uint16_t& extendedLength) {
  EntityReaderState& r = d.entityReader;
  while (result == HeaderResult::Jump) {
    if (r.inBlockDefinitions && !blockRecordInSection(d, r.recordPosition, kFixedSize))
      return false;
    const int64_t target =
        jumpTarget(r.jumpAddress, r.inBlockDefinitions != 0, d.dir.blocksStart, d.dir.extraStart);
    if (target < 0 || target > d.input->fileSize)
      return damaged("jump entity leads outside the file", r.recordPosition);
    if (jumpRepeats(r.loop, static_cast<int32_t>(target)))
      return damaged("jump entities form a loop", r.recordPosition);
    pagedSeek(d.input, static_cast<int32_t>(target), 0);
    result = readHeaderHere(d, e, extendedLength);
  }
  return true;
}

// readEntity's steps 3 to 8 from position p.
int16_t readNext(DrawingRecord& d, int16_t version, int32_t p) {
  EntityReaderState& r = d.entityReader;
  SharedRecords& L = *d.shared;
  EntityRecord& e = *L.entity;
  uint16_t extendedLength = 0;
  HeaderResult result = readHeaderHere(d, e, extendedLength);
  if (!followJumps(d, result, e, extendedLength)) return 0;
  if (result == HeaderResult::Truncated)
    return stopDamaged("file ends inside an entity", r.recordPosition);
  // The walk of the entities section may end with the file (its last records can
  // stand in the extra section); a block definition must end with its ENDBLK first.
  if (result == HeaderResult::EndOfFile && r.inBlockDefinitions)
    return stopDamaged("file ends inside a block definition", r.recordPosition);
  if (result == HeaderResult::BadLength)
    return stopDamaged("entity shorter than its header", r.recordPosition);
  // Before the recorded end of the entities section only entity records stand: a
  // code that is no entity type there, or the end of the file, means the records
  // up to the end would be lost. (The end marker 0xFF still ends the walk.)
  const bool inEntitiesSection = insideEntitiesSection(d, r.recordPosition);
  if ((result == HeaderResult::NotEntity || result == HeaderResult::EndOfFile) && inEntitiesSection)
    return stopDamaged("no entity record inside the entities section", r.recordPosition);
  if (result != HeaderResult::Entity) return 0;
  // Inside the block-definitions section the record must lie within it.
  const int32_t recordEnd = pagedTell(d.input) + r.remainingLength - (e.hasExtendedData ? 2 : 0);
  if (r.inBlockDefinitions &&
      !blockRecordInSection(d, r.recordPosition,
                            static_cast<uint32_t>(recordEnd - r.recordPosition)))
    return 0;
  L.inputExtendedDataLength = 0;
  if (e.hasExtendedData && !readExtendedData(d, version, extendedLength)) return 0;
  const uint32_t q = static_cast<uint32_t>(p) | (r.inBlockDefinitions ? kIdBlockBit : 0);
  deriveEntityId(q, L.entityIdKey, e.entityId);
  const uint8_t* record = takeRecordBytes(d.input, L.readBuffer, r.remainingLength);
  if (!record) return stopDamaged("file ends inside an entity", r.recordPosition);
  // A record of the entities section ends with the section at the latest; one that
  // runs past its end has a wrong length and would swallow the records it covers.
  if (inEntitiesSection && recordEnd > d.dir.entitiesEnd)
    return stopDamaged("entity runs past the end of the entities section", r.recordPosition);
  // The last two bytes of an "AC1009" record are its CRC, never a field.
  std::size_t fields = r.remainingLength;
  if (version == AC1009) fields = fields >= kCrcSize ? fields - kCrcSize : 0;
  ReadCursor c(record, fields);
  double elevation = 0;
  if (!decodeEntityRecord(c, d, version, e, *L.entityData, elevation))
    return stopDamaged(
        c.failed() ? "entity fields run past their record" : "entity field longer than its buffer",
        r.recordPosition);
  L.currentElevation = elevation;
  if (e.type == kViewport) {
    const int32_t after = pagedTell(d.input);
    L.entityData->viewport.vxLink = lookupVxLink(d, static_cast<int32_t>(q));
    pagedSeek(d.input, after, 0);
  }
  return 1;
}

}  // namespace

int16_t rewindEntities(DrawingRecord& d) {
  if (!d.input) return 0;
  EntityReaderState& r = d.entityReader;
  pagedSeek(d.input, d.dir.entitiesStart, 0);
  r.inBlockDefinitions = 0;
  restartWalk(r);
  r.resumePosition = d.dir.entitiesStart;
  r.resumeInBlockDefinitions = 0;
  return 1;
}

int16_t readEntity(DrawingRecord& d) {
  DrawingInfo* info = d.info;
  SharedRecords& L = *d.shared;
  if (!info || !d.input || !L.readBuffer || !L.entity || !L.entityData) return 0;
  EntityReaderState& r = d.entityReader;
  const int32_t p = pagedTell(d.input);
  if (p != r.resumePosition || r.inBlockDefinitions != r.resumeInBlockDefinitions) restartWalk(r);
  int16_t result = 0;
  if (!r.stopped) {
    const bool atSectionEnd =
        !r.inBlockDefinitions && d.dir.entitiesEnd <= p && p < d.dir.extraStart;
    if (!atSectionEnd) result = readNext(d, info->version, p);
  }
  r.stopped = result == 0;
  // Each block definition is a walk of its own: definitions may share records
  // through jumps without repeating a walk.
  if (result == 1 && r.inBlockDefinitions && L.entity->type == entity::kEndblk)
    resetJumpGuard(r.loop);
  r.resumePosition = pagedTell(d.input);
  r.resumeInBlockDefinitions = r.inBlockDefinitions;
  return result;
}

}  // namespace dwg::format
