// Reading entity records from bytes: the header and its stop results, the common
// fields as each version stores them, the jump address rule, the entity
// identifier and the guard against jump chains that loop.
#include <gtest/gtest.h>

#include <set>

#include "entity_fixture.h"

namespace {

using namespace entity_test;
using dwg::EntityRecord;
using dwg::HeaderResult;

// The result depends on the first byte alone. 0xFF is recognized as a whole byte, before the
// erased bit is split off; otherwise it would read as code 0x7F, which is no entity. 0x85 is code
// 5 with the erased bit and is refused just like 0x05.
TEST(EntityHeader, StopsAtEndMarkerAndCodesThatAreNoEntityAfterOneByte) {
  const struct {
    uint8_t typeByte;
    HeaderResult result;
  } rows[] = {{0xFF, HeaderResult::EndMarker}, {0x00, HeaderResult::NotEntity},
              {0x05, HeaderResult::NotEntity}, {0x06, HeaderResult::NotEntity},
              {0x0A, HeaderResult::NotEntity}, {0x19, HeaderResult::NotEntity},
              {0x7F, HeaderResult::NotEntity}, {0x85, HeaderResult::NotEntity}};
  for (const auto& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.typeByte));
    // The seven bytes after the type form a plausible header with length 8, so a reader that went
    // on would not fail by itself. The offset of 1 below is what shows that it stopped.
    const Bytes record = {row.typeByte, 0x00, 0x08, 0x00, 0x01, 0x00, 0x00, 0x00};
    dwg::ReadCursor in(record.data(), record.size());
    // A fresh drawing per row, because the decoder leaves its results in entityReader and values
    // from the row before could hide a failure.
    auto d = drawing();
    EntityRecord e{};
    EXPECT_EQ(dwg::decodeEntityHeader(in, d->entityReader, e), row.result);
    EXPECT_EQ(in.offset(), 1u);
  }
}

TEST(EntityHeader, EveryEntityCodeIsAccepted) {
  for (int code = 1; code <= 24; ++code) {
    // 5, 6 and 10 are the codes refused above. 18 is the jump, which has a result of its own and
    // is tested next.
    if (code == 5 || code == 6 || code == 10 || code == 18) continue;
    SCOPED_TRACE(code);
    // Little-endian header: type with the erased bit 0x80, flags 0, length 8, layer 7, options
    // 0x1234.
    const Bytes record = {
        static_cast<uint8_t>(code | 0x80), 0x00, 0x08, 0x00, 0x07, 0x00, 0x34, 0x12};
    dwg::ReadCursor in(record.data(), record.size());
    auto d = drawing();
    EntityRecord e{};
    ASSERT_EQ(dwg::decodeEntityHeader(in, d->entityReader, e), HeaderResult::Entity);
    // The type comes out without bit 0x80, which goes to `erased`: for code 1 the byte 0x81 gives
    // type 1 and erased 1.
    EXPECT_EQ(e.type, code);
    EXPECT_EQ(e.erased, 1);
    EXPECT_EQ(e.layerIndex, 7);
    EXPECT_EQ(d->entityReader.options, 0x1234);
    // The length counts the 8 header bytes themselves, so 8 - 8 leaves nothing for fields and
    // body.
    EXPECT_EQ(d->entityReader.remainingLength, 0);
  }
}

TEST(EntityHeader, JumpEntityYieldsItsAddress) {
  // In a jump the four bytes that hold layer and options in an entity form one address: 10 00 00
  // 80 is 0x80000010. The EE bytes lie behind the header and must not get into it.
  const Bytes record = hex("12 00 0C 00 10 00 00 80 EE EE EE EE");
  dwg::ReadCursor in(record.data(), record.size());
  auto d = drawing();
  EntityRecord e{};
  ASSERT_EQ(dwg::decodeEntityHeader(in, d->entityReader, e), HeaderResult::Jump);
  // The address is kept raw, with bit 31 still set; turning it into a file position is the work of
  // jumpTarget.
  EXPECT_EQ(d->entityReader.jumpAddress, 0x80000010u);
}

// Flags bit 0x40 adds a ninth header byte. A length of 0x0C leaves 12 - 9 = 3, 9 leaves 0, and 8
// is too short once the extra byte is there. The last two rows have a valid length but end inside
// the header, which is Truncated and not BadLength.
TEST(EntityHeader, ExtraFlagsCountAgainstTheLength) {
  const struct {
    const char* record;
    HeaderResult result;
    uint16_t remaining;
    int16_t hasExtendedData;
  } rows[] = {
      {"0D 40 0C 00 01 00 00 00 02 00 00 00", HeaderResult::Entity, 3, 1},
      {"0D 40 09 00 01 00 00 00 04", HeaderResult::Entity, 0, 0},
      {"0D 40 08 00 01 00 00 00 00", HeaderResult::BadLength, 0, 0},
      {"0D 00 07 00 01 00 00 00", HeaderResult::BadLength, 0, 0},
      {"0D 40 0C 00 01 00 00 00", HeaderResult::Truncated, 0, 0},
      {"0D 00 08 00 01 00", HeaderResult::Truncated, 0, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.record);
    const Bytes record = hex(row.record);
    dwg::ReadCursor in(record.data(), record.size());
    auto d = drawing();
    EntityRecord e{};
    ASSERT_EQ(dwg::decodeEntityHeader(in, d->entityReader, e), row.result);
    // The two remaining columns are fillers in the failing rows, so they are not compared there.
    if (row.result != HeaderResult::Entity) continue;
    EXPECT_EQ(d->entityReader.remainingLength, row.remaining);
    EXPECT_EQ(e.hasExtendedData, row.hasExtendedData);
  }
}

// A header reads the same from a buffer that ends right after it (shorter than the
// fixed start for the one-byte stops) as from one with more bytes after it, and
// any shorter buffer of an entity or jump header is a truncated one.
TEST(EntityHeader, ReadsTheSameWhateverFollowsAndTruncatedWhenCut) {
  // Tries each type byte with and without the extra flags byte, and with two values of that byte:
  // 256 * 2 * 2 = 1024 headers, each cut at every possible point.
  for (int t = 0; t <= 0xFF; ++t)
    for (uint8_t flags : {uint8_t{0x00}, uint8_t{0x40}})
      for (uint8_t extra : {uint8_t{0x02}, uint8_t{0x04}}) {
        SCOPED_TRACE(testing::Message() << t << " " << int{flags} << " " << int{extra});
        // Length 0x0C covers the longest header of 9 bytes, so a bad length cannot get in the way
        // of the cut being tested.
        const Bytes whole = {static_cast<uint8_t>(t), flags, 0x0C, 0x00, 0x07, 0x00, 0x34, 0x12,
                             extra, 0xEE, 0xEE, 0xEE};
        dwg::ReadCursor in(whole.data(), whole.size());
        auto d = drawing();
        EntityRecord e{};
        const HeaderResult result = dwg::decodeEntityHeader(in, d->entityReader, e);
        // What the full buffer took sets the measure: 1 byte for a stop code, 8 for an entity, 9
        // with the extra flags byte.
        const std::size_t used = in.offset();
        // Runs from the empty buffer up to exactly the bytes used. Every length below `used` must
        // be refused, and `used` itself must be enough.
        for (std::size_t n = 0; n <= used; ++n) {
          SCOPED_TRACE(n);
          const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
          dwg::ReadCursor c(cut.data(), cut.size());
          auto d2 = drawing();
          EntityRecord e2{};
          const HeaderResult r2 = dwg::decodeEntityHeader(c, d2->entityReader, e2);
          // A truncated header promises no field values, so nothing but the result is compared.
          if (n < used) {
            EXPECT_EQ(r2, HeaderResult::Truncated);
            continue;
          }
          EXPECT_EQ(r2, result);
          EXPECT_EQ(c.offset(), used);
          // Both sides began with a zeroed record and a fresh drawing. For a stop code, equality
          // therefore also means that the bytes behind the first one left no trace in the record
          // or the reader.
          EXPECT_EQ(e2.type, e.type);
          EXPECT_EQ(e2.erased, e.erased);
          EXPECT_EQ(e2.layerIndex, e.layerIndex);
          EXPECT_EQ(e2.hasExtendedData, e.hasExtendedData);
          EXPECT_EQ(d2->entityReader.flags, d->entityReader.flags);
          EXPECT_EQ(d2->entityReader.options, d->entityReader.options);
          EXPECT_EQ(d2->entityReader.extraFlags, d->entityReader.extraFlags);
          EXPECT_EQ(d2->entityReader.remainingLength, d->entityReader.remainingLength);
          EXPECT_EQ(d2->entityReader.jumpAddress, d->entityReader.jumpAddress);
        }
      }
}

// Common fields of single records, as the versions store them.
struct FieldRow {
  const char* name;
  int16_t version;
  // Copied to entityReader.inBlockDefinitions before decoding; the AC1006 handle depends on it.
  bool inBlock;
  // The whole record in hex, header included. Its length field matches the number of bytes, and
  // the AC1009 rows end with two checksum bytes.
  const char* record;
  std::function<void(const EntityRecord&)> check;
  // Bytes taken after the header by the common fields. Left-over bytes, such as the checksum in
  // AC1009, are not counted.
  std::size_t fieldBytesUsed;
};

// The second byte of each record is the flags byte: 0x01 color, 0x02 linetype, 0x20 handle, 0x40
// extra flags. The fields follow the header in that order, and type 0x0D has no body to confuse
// the count.
const FieldRow kFieldRows[] = {
    {"AC1004 color byte 0 is by block, linetype FF by block", dwg::AC1004, false,
     "0D 03 0A 00 01 00 00 00 00 FF",
     [](const EntityRecord& e) {
       // AC1004 stores both as single bytes, 00 and FF here. The linetype in AC1009 is the word
       // 0x7FFE instead, as the next row shows, and both forms must end up as the same index.
       EXPECT_EQ(e.color, dwg::kColorByBlock);
       EXPECT_EQ(e.linetypeIndex, dwg::kLinetypeByBlock);
     },
     2},
    {"AC1009 linetype word", dwg::AC1009, false, "0D 02 0C 00 01 00 00 00 FE 7F 00 00",
     [](const EntityRecord& e) { EXPECT_EQ(e.linetypeIndex, dwg::kLinetypeByBlock); }, 2},
    {"absent fields take their defaults", dwg::AC1009, false, "0D 00 0A 00 04 00 00 00 00 00",
     [](const EntityRecord& e) {
       // Flags 0 means that no field is stored, so these values come from the decoder. The layer
       // is part of the header and is there regardless.
       EXPECT_EQ(e.color, dwg::kColorByLayer);
       EXPECT_EQ(e.linetypeIndex, dwg::kLinetypeByLayer);
       EXPECT_EQ(e.thickness, 0.0);
       EXPECT_EQ(e.handleLength, 0);
       EXPECT_EQ(e.layerIndex, 4);
     },
     0},
    {"handle of length 3 is right-aligned", dwg::AC1009, false,
     "0D 20 0E 00 01 00 00 00 03 01 2A 7F 00 00",
     [](const EntityRecord& e) {
       // One length byte and three handle bytes make the 4 used. The handle fills the end of the
       // 8-byte array, with zeros in front.
       EXPECT_EQ(e.handleLength, 3);
       EXPECT_EQ(toHex(e.handle, 8), "00 00 00 00 00 01 2A 7F");
     },
     4},
    {"handle length 9 keeps a zero handle and takes no bytes", dwg::AC1009, false,
     "0D 60 10 00 01 00 00 00 04 09 01 00 AA BB 00 00",
     [](const EntityRecord& e) {
       // 9 exceeds the 8 bytes a handle can have. The length is kept as read but no handle bytes
       // are skipped, so the word 01 00 follows at once: 1 + 2 = 3 bytes used, and AA BB is left
       // over.
       EXPECT_EQ(e.handleLength, 9);
       EXPECT_EQ(toHex(e.handle, 8), "00 00 00 00 00 00 00 00");
       EXPECT_EQ(e.inPaperSpace, 1);  // the word right after the length byte
     },
     3},
    {"AC1006 handle inside block definitions is not read", dwg::AC1006, true,
     "0D 20 0C 00 01 00 00 00 03 01 2A 7F",
     [](const EntityRecord& e) { EXPECT_EQ(e.handleLength, 0); }, 0},
    {"AC1006 handle outside block definitions", dwg::AC1006, false,
     "0D 20 0C 00 01 00 00 00 03 01 2A 7F",
     [](const EntityRecord& e) { EXPECT_EQ(e.handleLength, 3); }, 4},
    {"AC1004 handle flag has no field", dwg::AC1004, false, "0D 20 0C 00 01 00 00 00 03 01 2A 7F",
     [](const EntityRecord& e) { EXPECT_EQ(e.handleLength, 0); }, 0},
    {"AC1009 extended flags word: paper space", dwg::AC1009, false,
     "0D 40 0D 00 01 00 00 00 04 01 00 00 00",
     [](const EntityRecord& e) { EXPECT_EQ(e.inPaperSpace, 1); }, 2},
    {"AC1006 extended flags word is not read", dwg::AC1006, false,
     "0D 40 0B 00 01 00 00 00 04 01 00",
     [](const EntityRecord& e) { EXPECT_EQ(e.inPaperSpace, 0); }, 0},
    {"AC1009 wrong CRC is read normally", dwg::AC1009, false,
     "0D 23 11 00 01 00 00 00 05 FE 7F 03 01 2A 7F 00 00",
     [](const EntityRecord& e) {
       // The last two bytes are 00 00 where the right checksum would be 4C 8B, as the test below
       // has it. Color 1, linetype 2 and handle 4 bytes make the 7 used.
       EXPECT_EQ(e.color, 5);
       EXPECT_EQ(e.handleLength, 3);
     },
     7},
};

void PrintTo(const FieldRow& row, std::ostream* os) { *os << row.name; }

class CommonFields : public ::testing::TestWithParam<FieldRow> {};

TEST_P(CommonFields, Decoded) {
  const FieldRow& row = GetParam();
  auto d = drawing();
  // Has to be set before decode, which consults it when it meets a handle in an AC1006 record.
  d->entityReader.inBlockDefinitions = row.inBlock;
  EntityRecord e{};
  dwg::EntityData data{};
  const Decoded in = decode(*d, row.version, hex(row.record), e, data);
  // Fatal, like the next assertion: after a refused record the row's check would look at fields
  // that were never filled.
  ASSERT_EQ(in.header, HeaderResult::Entity);
  ASSERT_TRUE(in.ok);
  row.check(e);
  EXPECT_EQ(in.fieldBytesUsed, row.fieldBytesUsed);
}

INSTANTIATE_TEST_SUITE_P(Rows, CommonFields, ::testing::ValuesIn(kFieldRows),
                         [](const auto& info) { return testName(info.param.name); });

TEST(CommonFields, WrongCrcIsWrittenCorrectly) {
  // 17 bytes, 0x11: header 8, color 1, linetype 2, handle 4, checksum 2.
  const Bytes good = hex("0D 23 11 00 01 00 00 00 05 FE 7F 03 01 2A 7F 4C 8B");
  Bytes damaged = good;
  // Index 15 is the first checksum byte. XOR with a nonzero value is sure to change it, here from
  // 4C to 16, while the fields stay intact.
  damaged[15] ^= 0x5A;
  auto d = drawing();
  EntityRecord e{};
  dwg::EntityData data{};
  ASSERT_TRUE(decode(*d, dwg::AC1009, damaged, e, data).ok);
  // Encodes what was decoded from the damaged record. The output equals the good one, so the
  // checksum is worked out anew and not carried over from the input.
  const Encoded out = encode(*d, dwg::AC1009, e, data, true, false);
  ASSERT_TRUE(out.ok);
  EXPECT_EQ(toHex(out.bytes), toHex(good));
}

// Flags bit 0x04: a common elevation before "AC1006" (and for other types from
// then on); for LINE, POINT, 3DLINE and 3DFACE from "AC1006" it means "no z".
TEST(CommonFields, ElevationPlacementByTypeAndVersion) {
  const Bytes fields = hex("00 00 00 00 00 00 14 40");  // the real 5.0
  const struct {
    uint8_t type;
    int16_t version;
    bool elevationRead;
  } rows[] = {
      {dwg::entity::kLine, dwg::AC1004, true},    {dwg::entity::kLine, dwg::AC1006, false},
      {dwg::entity::kPoint, dwg::AC1002, true},   {dwg::entity::kPoint, dwg::AC1009, false},
      {dwg::entity::kLine3d, dwg::AC1003, true},  {dwg::entity::kLine3d, dwg::AC1006, false},
      {dwg::entity::kFace3d, dwg::AC1009, false}, {dwg::entity::kCircle, dwg::AC1009, true},
      {dwg::entity::kInsert, dwg::AC1006, true},  {dwg::entity::kEndblk, dwg::AC1002, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::Message() << "type " << int(row.type) << " version " << row.version);
    auto d = drawing();
    // Sets the flag directly instead of decoding a header, so that type and version alone decide
    // what the bit means.
    d->entityReader.flags = dwg::entity::kFlagElevation;
    EntityRecord e{};
    e.type = row.type;
    dwg::ReadCursor in(fields.data(), fields.size());
    // A value that neither outcome allows: the expected 0.0 must be written by the decoder, not
    // left over from here.
    double elevation = -1;
    ASSERT_TRUE(dwg::decodeCommonFields(in, row.version, d->entityReader, e, elevation));
    EXPECT_EQ(elevation, row.elevationRead ? 5.0 : 0.0);
    // Besides the value, the position counts: where the bit means "no z", the 8 bytes belong to
    // what follows and must stay unread.
    EXPECT_EQ(in.offset(), row.elevationRead ? 8u : 0u);
  }
}

TEST(CommonFields, RecordEndingInsideAFieldFails) {
  // Each length field matches the bytes present, so the header is accepted and the failure comes
  // from the fields. The thickness finds 4 of its 8 bytes, the handle 3 of 5 and the linetype 1 of
  // 2.
  const char* records[] = {
      "0D 08 0C 00 01 00 00 00 00 00 00 00",  // thickness needs 8 bytes
      "0D 20 0C 00 01 00 00 00 05 01 2A 7F",  // handle needs 5 bytes
      "0D 02 09 00 01 00 00 00 FE",           // "AC1009" linetype is a word
  };
  for (const char* record : records) {
    SCOPED_TRACE(record);
    auto d = drawing();
    EntityRecord e{};
    dwg::EntityData data{};
    const Bytes bytes = hex(record);
    dwg::ReadCursor in(bytes.data(), bytes.size());
    ASSERT_EQ(dwg::decodeEntityHeader(in, d->entityReader, e), HeaderResult::Entity);
    // A second cursor over just what follows the header, so that the end of the record is the
    // limit the fields run into.
    dwg::ReadCursor fields(in.position(), in.remaining());
    double elevation = 0;
    EXPECT_FALSE(dwg::decodeEntityRecord(fields, *d, dwg::AC1009, e, data, elevation));
  }
}

TEST(JumpTarget, ByBit31AndSection) {
  // Two different starts, so that a target computed from the wrong section cannot match by chance.
  const int32_t blocksStart = 0x2000, extraStart = 0x5000;
  // Outside blocks, bit 31 chooses the extra section: 0x80000010 gives 0x5000 + 0x10 = 0x5010.
  // Inside blocks the bit is ignored and both forms give 0x2010. The low 26 bits are the offset,
  // so 0x7C000123 leaves 0x123 and 0xFFFFFFFF leaves 0x03FFFFFF.
  const struct {
    uint32_t address;
    bool inBlock;
    int64_t target;
  } rows[] = {
      {0x00000010, false, 0x10},
      {0x80000010, false, extraStart + 0x10},
      {0x00000010, true, blocksStart + 0x10},
      {0x80000010, true, blocksStart + 0x10},
      {0x7C000123, false, 0x123},
      {0xFFFFFFFF, false, extraStart + 0x03FFFFFF},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::Message() << std::hex << row.address << " in block " << row.inBlock);
    EXPECT_EQ(dwg::jumpTarget(row.address, row.inBlock, blocksStart, extraStart), row.target);
  }
}

TEST(EntityId, BytesOfThePositionMixedWithTheKey) {
  // With key 0 the rows show the byte order alone: 0x11223344 becomes 22 44 11 33. The key is then
  // applied by XOR to the reordered bytes, its low half to the first two: 22 ^ 55 = 77, 44 ^ 55 =
  // 11, 11 ^ AA = BB, 33 ^ AA = 99.
  const struct {
    uint32_t q, key;
    const char* id;
  } rows[] = {
      {0x11223344, 0x00000000, "22 44 11 33"},
      {0x11223344, 0xAAAA5555, "77 11 BB 99"},
      {0x800003A1, 0x00000000, "00 A1 80 03"},
  };
  for (const auto& row : rows) {
    uint8_t id[4];
    dwg::deriveEntityId(row.q, row.key, id);
    EXPECT_EQ(toHex(id, 4), row.id);
  }
}

TEST(EntityId, DiffersBetweenRunsWithDifferentKeys) {
  uint8_t a[4], b[4];
  // The same position goes into both calls, so a difference can come from the key alone.
  dwg::deriveEntityId(0x3A1, 0x12345678, a);
  dwg::deriveEntityId(0x3A1, 0x9ABCDEF0, b);
  EXPECT_NE(toHex(a, 4), toHex(b, 4));
}

TEST(JumpLoop, ChainsThatRepeatAreFoundAndOthersAreNot) {
  // A walk that enters a cycle after a lead-in is caught within a few rounds.
  for (int lead : {0, 1, 7}) {
    for (int cycle : {1, 2, 3, 50}) {
      SCOPED_TRACE(::testing::Message() << "lead " << lead << " cycle " << cycle);
      dwg::JumpLoopGuard guard;
      // The guard remembers earlier targets, so each walk needs a reset one.
      dwg::resetJumpGuard(guard);
      int steps = 0;
      bool found = false;
      // The cap ends the walk if the guard never reports a loop; the test then fails instead of
      // hanging.
      for (; steps < 10000 && !found; ++steps) {
        // Lead-in targets start at 1000 and cycle targets at 5000, so the lead-in never recurs.
        // Lead 1 with cycle 2 walks 1000, 5000, 5001, 5000 and so on.
        const int32_t target = steps < lead ? 1000 + steps : 5000 + (steps - lead) % cycle;
        found = dwg::jumpRepeats(guard, target);
      }
      EXPECT_TRUE(found);
      // `steps` equals the number of targets offered, the one that was reported included. The
      // bound grows with the walk: lead 7 and cycle 50 allow 4 * 57 + 2 = 230.
      EXPECT_LE(steps, 4 * (lead + cycle) + 2);
    }
  }
  dwg::JumpLoopGuard guard;
  dwg::resetJumpGuard(guard);
  // 6250 rising targets without a repeat. A long chain alone must not count as a loop, and the
  // first false report ends the test.
  for (int32_t target = 0; target < 100000; target += 16)
    ASSERT_FALSE(dwg::jumpRepeats(guard, target));
}

}  // namespace
