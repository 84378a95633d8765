// readEntity on real files through the paged reader: the walk of the entities
// section and of block definitions, jump entities, the end conditions, extended
// data, entity identifiers, and every kind of bad input ending the walk safely.
#include <gtest/gtest.h>

#include "entity_file_fixture.h"
#include "entity_fixture.h"

namespace {

using namespace entity_test;
using Bytes = std::vector<uint8_t>;

// Filler ahead of the first section, so that sections start at position 32 and an absolute
// position differs from an offset into a section.
constexpr int32_t kPad = 32;

// A complete record before AC1009: 8 bytes and no optional field. The layer serves as a label by
// which the tests tell which records were read and in what order.
Bytes endblk(uint8_t layer) { return {0x0D, 0x00, 0x08, 0x00, layer, 0x00, 0x00, 0x00}; }
// The same record for AC1009, where two more bytes in the place of the CRC bring the length to 0A.
Bytes endblk1009(uint8_t layer) {
  return {0x0D, 0x00, 0x0A, 0x00, layer, 0x00, 0x00, 0x00, 0x00, 0x00};
}
// A jump record of 12 bytes with its address in bytes 4 to 7, low byte first. The last four bytes
// are filler.
Bytes jump(uint32_t address) {
  return {0x12,
          0x00,
          0x0C,
          0x00,
          static_cast<uint8_t>(address),
          static_cast<uint8_t>(address >> 8),
          static_cast<uint8_t>(address >> 16),
          static_cast<uint8_t>(address >> 24),
          0xEE,
          0xEE,
          0xEE,
          0xEE};
}
Bytes padding(std::size_t n) { return Bytes(n, 0xEE); }

// Computes the expected identifier with the library's own derivation and its current key. The
// tests therefore check which position goes into an identifier, and the key must not change
// between reading an entity and calling this.
std::string idOf(uint32_t q) {
  uint8_t id[4];
  dwg::deriveEntityId(q, dwg::lib().entityIdKey, id);
  return toHex(id, 4);
}

// Reads until 0 (at most `limit` times); the layers of the entities read.
std::vector<int> layersRead(dwg::DrawingHandle h, int limit = 50) {
  // The count is tested before the read, so a limit of 1 reads exactly one entity and leaves the
  // reader right behind it. That matters in block definitions, where one read too many runs into
  // the end of the file and counts as damage. A result of 0 does not tell an end from damage;
  // callers ask drawingDamaged for that.
  std::vector<int> layers;
  while (static_cast<int>(layers.size()) < limit && dwg::readEntity(h) == 1)
    layers.push_back(dwg::lib().entity->layerIndex);
  return layers;
}

// The parameter is the page size of the paged reader. An InputDrawing local to a test is destroyed
// before these members, so the drawing is closed while the library still runs and its directory
// still exists.
class EntityReader : public ::testing::TestWithParam<int16_t> {
 protected:
  frame::LibraryRun run{4, GetParam()};
  frame::TempDir dir;
};

TEST_P(EntityReader, EntitiesSectionEndsAtItsEndAndStaysEnded) {
  ASSERT_TRUE(run.ok);
  Bytes file = padding(kPad);
  append(file, endblk(1));
  append(file, endblk(2));
  const int32_t end = static_cast<int32_t>(file.size());
  append(file, endblk(9));  // a record after the end of the section is not read
  // The section covers positions 32 to 48; the record on layer 9 starts exactly at 48, which tests
  // the end as exclusive.
  InputDrawing in(dir, file, dwg::AC1004, {kPad, end, end, static_cast<int32_t>(file.size())});
  ASSERT_EQ(dwg::rewindEntities(in.handle), 1);
  EXPECT_EQ(layersRead(in.handle), (std::vector<int>{1, 2}));
  // Reading once more after the end must give 0 again and not move on to the record behind it.
  EXPECT_EQ(dwg::readEntity(in.handle), 0);
  EXPECT_FALSE(dwg::drawingDamaged());
  ASSERT_EQ(dwg::rewindEntities(in.handle), 1);
  EXPECT_EQ(layersRead(in.handle), (std::vector<int>{1, 2}));
}

// rewindEntities leaves block-definition mode: the end test holds again and the
// walk starts over at the entities start.
TEST_P(EntityReader, RewindLeavesBlockDefinitions) {
  ASSERT_TRUE(run.ok);
  Bytes file = padding(kPad);
  append(file, endblk(1));
  const int32_t end = static_cast<int32_t>(file.size());
  append(file, endblk(2));
  InputDrawing in(dir, file, dwg::AC1004, {kPad, end, end, static_cast<int32_t>(file.size())});
  in.seekBlocks(0);
  // Only one read: the definition is the last thing in the file, and a second read would report
  // damage and spoil the check at the end of the test.
  EXPECT_EQ(layersRead(in.handle, 1), (std::vector<int>{2}));
  ASSERT_EQ(dwg::rewindEntities(in.handle), 1);
  EXPECT_EQ(in.record().entityReader.inBlockDefinitions, 0);
  EXPECT_EQ(layersRead(in.handle), (std::vector<int>{1}));
  EXPECT_FALSE(dwg::drawingDamaged()) << dwg::damageReason();
}

TEST_P(EntityReader, EmptySectionReadsNothing) {
  ASSERT_TRUE(run.ok);
  Bytes file = padding(kPad);
  append(file, endblk(9));
  // Start and end are both 32, where a valid record lies, so the end has to be tested before
  // anything is read.
  InputDrawing in(dir, file, dwg::AC1004, {kPad, kPad, kPad, static_cast<int32_t>(file.size())});
  dwg::rewindEntities(in.handle);
  EXPECT_EQ(dwg::readEntity(in.handle), 0);
  EXPECT_FALSE(dwg::drawingDamaged());
}

TEST_P(EntityReader, EndMarkerAndCodesThatAreNoEntityStopTheWalkForGood) {
  ASSERT_TRUE(run.ok);
  // 0x7F is 0xFF without bit 7, the bit that marks erased entities. Only 0xFF is the end marker,
  // so the two must be told apart before that bit is masked off.
  for (uint8_t code : {0xFF, 0x00, 0x05, 0x06, 0x0A, 0x19, 0x7F}) {
    SCOPED_TRACE(static_cast<int>(code));
    Bytes file = padding(kPad);
    append(file, endblk(1));
    file.push_back(code);
    append(file, endblk(3));  // would read as an entity right after the code byte
    const int32_t end = static_cast<int32_t>(file.size());
    // A new drawing for each code: its constructor clears the damage state, which would otherwise
    // carry over from the previous code.
    InputDrawing in(dir, file, dwg::AC1004, {kPad, end, end, end});
    dwg::rewindEntities(in.handle);
    EXPECT_EQ(layersRead(in.handle), (std::vector<int>{1}));
    EXPECT_EQ(dwg::readEntity(in.handle), 0);
    // The end marker ends the section; a code that is no entity type before the
    // section's recorded end would cost the records after it: damage.
    EXPECT_EQ(dwg::drawingDamaged(), code != 0xFF);
    // Rewinding makes the reader usable again even after damage, and the walk stops at the same
    // place as before.
    dwg::rewindEntities(in.handle);
    EXPECT_EQ(layersRead(in.handle), (std::vector<int>{1}));
  }
}

// A file that ends before the recorded end of its entities section has lost the
// records up to it; a file that ends with the section has not.
TEST_P(EntityReader, FileEndBeforeTheSectionEndIsDamage) {
  ASSERT_TRUE(run.ok);
  // The file ends at position 40, so the recorded ends are 40, 41 and 80. A single missing byte is
  // enough to count as damage.
  for (int32_t missing : {0, 1, 40}) {
    SCOPED_TRACE(missing);
    Bytes file = padding(kPad);
    append(file, endblk(1));
    const int32_t end = static_cast<int32_t>(file.size()) + missing;
    InputDrawing in(dir, file, dwg::AC1004, {kPad, end, end, end});
    dwg::rewindEntities(in.handle);
    EXPECT_EQ(layersRead(in.handle), (std::vector<int>{1}));
    EXPECT_EQ(dwg::readEntity(in.handle), 0);
    EXPECT_EQ(dwg::drawingDamaged(), missing > 0);
  }
}

// A record that starts inside the entities section and ends past its recorded end
// has a wrong length (it would cover the records after it): damage.
TEST_P(EntityReader, RecordRunningPastTheSectionEndIsDamage) {
  ASSERT_TRUE(run.ok);
  Bytes file = padding(kPad);
  append(file, endblk(1));
  const int32_t second = append(file, endblk(2));
  append(file, endblk(3));
  // The second record starts at 40 and ends at 48 while the section ends at 43. Its start passes
  // the end test, so only its length can reveal the fault in the data.
  InputDrawing in(dir, file, dwg::AC1004, {kPad, second + 3, second + 3, second + 3});
  dwg::rewindEntities(in.handle);
  EXPECT_EQ(layersRead(in.handle), (std::vector<int>{1}));
  EXPECT_EQ(dwg::readEntity(in.handle), 0);
  EXPECT_TRUE(dwg::drawingDamaged());
  // Checks a fragment of the reason, so that damage found for some other cause does not satisfy
  // the test.
  EXPECT_NE(std::string(dwg::damageReason()).find("past the end of the entities section"),
            std::string::npos)
      << dwg::damageReason();
}

// A jump with bit 31 clear goes to an absolute position, with bit 31 set into the
// extra section; an entity reached by a jump gets the identifier of the jump's
// position.
TEST_P(EntityReader, JumpsOutsideBlockDefinitions) {
  ASSERT_TRUE(run.ok);
  Bytes file = padding(kPad);
  // The target is not known yet, so address 0 is written here and corrected once the file has been
  // laid out.
  const int32_t j1 = append(file, jump(0));
  append(file, padding(10));
  const int32_t target = append(file, endblk(5));
  // Bit 31 selects the extra section and the rest is the offset: the section starts at 102, and
  // 102 + 0x10 = 118 is the record on layer 6.
  const int32_t j2 = append(file, jump(0x80000010));
  const int32_t back = append(file, endblk(7));
  const int32_t end = static_cast<int32_t>(file.size());
  append(file, padding(20));
  const int32_t extra = static_cast<int32_t>(file.size());
  append(file, padding(0x10));
  append(file, endblk(6));
  const int32_t j3 = append(file, jump(static_cast<uint32_t>(back)));
  // Patching the low byte is enough because the target, position 54, is below 256.
  file[j1 + 4] = static_cast<uint8_t>(target);
  InputDrawing in(dir, file, dwg::AC1004, {kPad, end, end, extra});
  dwg::lib().entityIdKey = 0x5A5AA5A5;
  dwg::rewindEntities(in.handle);
  // The walk goes from 32 to 54, from 62 to 118 and from 126 back to 74, then ends at 82. The
  // records at 118 and 126 lie behind the section's end and are still read, so the end test cannot
  // simply compare positions once a jump has led into the extra section.
  const struct {
    int layer;
    int32_t idPosition;
  } expected[] = {{5, j1}, {6, j2}, {7, j3}};
  for (const auto& e : expected) {
    ASSERT_EQ(dwg::readEntity(in.handle), 1);
    EXPECT_EQ(dwg::lib().entity->layerIndex, e.layer);
    EXPECT_EQ(dwg::lib().entity->type, dwg::entity::kEndblk);
    EXPECT_EQ(toHex(dwg::lib().entity->entityId, 4), idOf(static_cast<uint32_t>(e.idPosition)));
  }
  EXPECT_EQ(dwg::readEntity(in.handle), 0);
  EXPECT_FALSE(dwg::drawingDamaged());
}

// Inside block definitions there is no end test, every jump is relative to the
// section start (bit 31 or not), and identifiers carry bit 31.
TEST_P(EntityReader, JumpsInsideBlockDefinitions) {
  ASSERT_TRUE(run.ok);
  Bytes file = padding(kPad);
  append(file, endblk(1));
  const int32_t end = static_cast<int32_t>(file.size());
  // The blocks start at 40, so offset 0x20 is position 72, where the record on layer 8 lies. Bit
  // 31 is ignored here: taken as an offset into the extra section, the address would lie past the
  // end of the file.
  const int32_t blocks = append(file, jump(0x80000020));
  append(file, padding(0x20 - 12));
  append(file, endblk(8));
  const int32_t j2 = append(file, jump(0x00000040));
  // The second jump ends at offset 0x34; the filler brings the next record to offset 0x40, its
  // target.
  append(file, padding(0x40 - 0x34));
  append(file, endblk(9));
  const int32_t extra = static_cast<int32_t>(file.size());
  InputDrawing in(dir, file, dwg::AC1004, {kPad, end, blocks, extra});
  in.seekBlocks(0);
  ASSERT_EQ(dwg::readEntity(in.handle), 1);
  EXPECT_EQ(dwg::lib().entity->layerIndex, 8);
  // The position is that of the jump at the start of the section, not of the ENDBLK it leads to.
  EXPECT_EQ(toHex(dwg::lib().entity->entityId, 4),
            idOf(static_cast<uint32_t>(blocks) | 0x80000000u));
  ASSERT_EQ(dwg::readEntity(in.handle), 1);
  EXPECT_EQ(dwg::lib().entity->layerIndex, 9);
  EXPECT_EQ(toHex(dwg::lib().entity->entityId, 4), idOf(static_cast<uint32_t>(j2) | 0x80000000u));
  EXPECT_FALSE(dwg::drawingDamaged());
}

// The entities section may end with the file (after a jump into the extra
// section); a block definition may not: its ENDBLK must come first.
TEST_P(EntityReader, FileEndingWhereARecordWouldStart) {
  ASSERT_TRUE(run.ok);
  Bytes file = padding(kPad);
  append(file, jump(0x80000000));
  // One position, 44, serves as the end of the entities, the start of the blocks and the start of
  // the extra section, so both walks below read the same ENDBLK.
  const int32_t end = static_cast<int32_t>(file.size());
  append(file, endblk(3));
  InputDrawing in(dir, file, dwg::AC1004, {kPad, end, end, end});
  dwg::rewindEntities(in.handle);
  EXPECT_EQ(layersRead(in.handle), (std::vector<int>{3}));
  EXPECT_FALSE(dwg::drawingDamaged());

  // No damage has been recorded up to here, so the damage checked below stems from this second
  // walk.
  in.seekBlocks(0);
  EXPECT_EQ(layersRead(in.handle), (std::vector<int>{3}));
  EXPECT_TRUE(dwg::drawingDamaged());
  EXPECT_NE(std::string(dwg::damageReason()).find("block definition"), std::string::npos)
      << dwg::damageReason();
}

// Two definitions that end in the same records through jumps, the second one
// right after the first: reading the second is no loop.
TEST_P(EntityReader, DefinitionsSharingTheirEndThroughJumps) {
  ASSERT_TRUE(run.ok);
  Bytes file = padding(kPad);
  const int32_t blocks = static_cast<int32_t>(file.size());
  append(file, jump(0x20));
  append(file, padding(0x20 - 12));
  append(file, endblk(1));
  // This second definition starts at offset 0x28, directly behind the ENDBLK at 0x20, and jumps
  // back to it. In one continuous walk that would be a loop.
  append(file, jump(0x20));
  InputDrawing in(dir, file, dwg::AC1004, {kPad, kPad, blocks, static_cast<int32_t>(file.size())});
  in.seekBlocks(0);
  EXPECT_EQ(layersRead(in.handle, 1), (std::vector<int>{1}));
  // Seeking starts a new walk: the jump to 0x20 followed for the first definition must not count
  // against this one.
  in.seekBlocks(0x28);
  EXPECT_EQ(layersRead(in.handle, 1), (std::vector<int>{1}));
  EXPECT_FALSE(dwg::drawingDamaged()) << dwg::damageReason();
}

TEST_P(EntityReader, JumpChainsThatLoopEndTheWalkAsDamage) {
  ASSERT_TRUE(run.ok);
  // The addresses are absolute. In the last row the records lie at 32, 40, 52, 60 and 68: the jump
  // at 40 leads to 60, the one at 68 back to 52, and the records at 52, 60 and 68 then repeat
  // without returning to the lead-in.
  const struct {
    const char* name;
    std::vector<Bytes> records;
  } rows[] = {
      {"jump to itself", {jump(kPad)}},
      {"two jumps to each other", {jump(kPad + 12), jump(kPad)}},
      {"an entity and a jump back to it", {endblk(1), jump(kPad)}},
      {"a longer cycle behind a lead-in",
       {endblk(1), jump(kPad + 28), endblk(2), endblk(3), jump(kPad + 20)}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Bytes file = padding(kPad);
    for (const Bytes& r : row.records) append(file, r);
    const int32_t end = static_cast<int32_t>(file.size());
    InputDrawing in(dir, file, dwg::AC1004, {kPad, end, end, end});
    dwg::rewindEntities(in.handle);
    // The limit stops a loop that contains entities if the reader misses it. The first two rows
    // yield no entity at all, so there the reader's own loop detection has to end the call.
    const std::vector<int> layers = layersRead(in.handle, 1000);
    // Allows a few rounds before the loop is noticed, but not an unbounded repetition.
    EXPECT_LT(layers.size(), 20u);
    EXPECT_EQ(dwg::readEntity(in.handle), 0);
    EXPECT_TRUE(dwg::drawingDamaged());
    EXPECT_NE(std::string(dwg::damageReason()).find("loop"), std::string::npos)
        << dwg::damageReason();
  }
}

TEST_P(EntityReader, ALongChainOfForwardJumpsIsNoLoop) {
  ASSERT_TRUE(run.ok);
  Bytes file = padding(kPad);
  // Each jump leads to the position right behind itself, 12 bytes on, which puts the ENDBLK at 32
  // + 60 * 12 = 752. Loop detection must therefore not give up after some small number of jumps.
  for (int i = 0; i < 60; ++i) append(file, jump(static_cast<uint32_t>(file.size() + 12)));
  append(file, endblk(4));
  const int32_t end = static_cast<int32_t>(file.size());
  InputDrawing in(dir, file, dwg::AC1004, {kPad, end, end, end});
  dwg::rewindEntities(in.handle);
  EXPECT_EQ(layersRead(in.handle), (std::vector<int>{4}));
  EXPECT_FALSE(dwg::drawingDamaged()) << dwg::damageReason();
}

TEST_P(EntityReader, ExtendedDataGoesToItsBuffer) {
  ASSERT_TRUE(run.ok);
  Bytes file = padding(kPad);
  // Length 0x11 is 9 bytes up to the extra flags, 2 + 3 of extended data, one byte that ENDBLK
  // does not use, and the CRC. The unused byte must not disturb the walk.
  append(file, hex("0D 40 11 00 01 00 00 00 02 03 00 AA BB CC 00 00 00"));
  append(file, endblk1009(2));
  const int32_t end = static_cast<int32_t>(file.size());
  InputDrawing in(dir, file, dwg::AC1009, {kPad, end, end, end});
  dwg::rewindEntities(in.handle);
  ASSERT_EQ(dwg::readEntity(in.handle), 1);
  EXPECT_EQ(dwg::lib().entity->hasExtendedData, 1);
  EXPECT_EQ(dwg::lib().inputExtendedDataLength, 3);
  EXPECT_EQ(toHex(dwg::lib().inputExtendedData, 3), "AA BB CC");
  ASSERT_EQ(dwg::readEntity(in.handle), 1);
  // The second record has no extended data, so the flag left by the first one has to be cleared by
  // the read.
  EXPECT_EQ(dwg::lib().entity->hasExtendedData, 0);
  EXPECT_EQ(dwg::lib().entity->layerIndex, 2);
  EXPECT_FALSE(dwg::drawingDamaged());
}

TEST_P(EntityReader, RecordLargerThanTheFormatsTableRecordsIsReadWhole) {
  ASSERT_TRUE(run.ok);
  Bytes big = hex("0D 00 30 75 01 00 00 00");  // length 30000
  // ENDBLK has no body, so these bytes belong to no field. The next record is found by the length
  // alone, which must count them.
  big.resize(30000, 0xEE);
  Bytes file = padding(kPad);
  append(file, big);
  append(file, endblk(2));
  const int32_t end = static_cast<int32_t>(file.size());
  InputDrawing in(dir, file, dwg::AC1004, {kPad, end, end, end});
  dwg::rewindEntities(in.handle);
  EXPECT_EQ(layersRead(in.handle), (std::vector<int>{1, 2}));
  EXPECT_FALSE(dwg::drawingDamaged()) << dwg::damageReason();
}

// A record that must end the walk, and a fragment of the damage reason that shows it was refused
// for the intended cause.
struct BadRecord {
  const char* name;
  int16_t version;
  Bytes record;
  const char* reason;
};

TEST_P(EntityReader, BadRecordsEndTheWalkAsDamage) {
  ASSERT_TRUE(run.ok);
  // The length 0x400E is 9 + 2 + 16385 + 2 with the CRC, so the data fits its entity and only the
  // buffer size can refuse it.
  Bytes hugeXdata = hex("0D 40 0E 40 01 00 00 00 02 01 40");  // 16385 bytes of extended data
  hugeXdata.resize(0x400E, 0x11);
  Bytes longName = hex("0C 00 44 00 01 00 04 00");  // "AC1009" BLOCK named by 40 characters
  longName.resize(24, 0);
  longName.push_back(40);
  longName.push_back(0);
  // Up to 68 bytes, the length in the header: 24 bytes, the name length word, 40 characters, and
  // two more in the place of the CRC.
  longName.resize(68, 'A');
  // Each row breaks one rule. With "a field runs past the record" the thickness bytes are in the
  // file, but length 8 leaves no room for them. In the row reaching into the CRC, length 16 less
  // the header and the CRC leaves 6 bytes for an 8-byte thickness.
  const BadRecord rows[] = {
      {"a block name longer than its field", dwg::AC1009, longName, "longer than its buffer"},
      {"file ends inside the record", dwg::AC1004, hex("0D 08 14 00 01 00 00 00 00 00"),
       "file ends"},
      {"file ends inside the header", dwg::AC1004, hex("0D 00 08"), "file ends"},
      {"file ends inside the header of a jump", dwg::AC1004, hex("12 00 0C 00 10 00"), "file ends"},
      {"length shorter than the header", dwg::AC1004, hex("0D 00 04 00 01 00 00 00"),
       "shorter than its header"},
      {"a field runs past the record", dwg::AC1004,
       hex("0D 08 08 00 01 00 00 00 00 00 00 00 00 00 00 00"), "run past"},
      {"extended data before AC1009", dwg::AC1004, hex("0D 40 0C 00 01 00 00 00 02 00 00 00"),
       "cannot hold"},
      {"extended data longer than its entity", dwg::AC1009,
       hex("0D 40 0F 00 01 00 00 00 02 09 00 00 00 00 00 00"), "longer than its entity"},
      {"extended data larger than its buffer", dwg::AC1009, hugeXdata, "larger than its buffer"},
      {"AC1009 field reaching into the CRC", dwg::AC1009,
       hex("0D 08 10 00 01 00 00 00 00 00 00 00 00 00 F0 3F"), "run past"},
      {"jump beyond the file", dwg::AC1004, jump(0x03FFFFFF), "outside the file"},
  };
  for (const BadRecord& row : rows) {
    SCOPED_TRACE(row.name);
    Bytes file = padding(kPad);
    append(file, row.record);
    const int32_t end = static_cast<int32_t>(file.size());
    InputDrawing in(dir, file, row.version, {kPad, end, end, end});
    dwg::rewindEntities(in.handle);
    EXPECT_EQ(dwg::readEntity(in.handle), 0);
    // The walk stays ended: a second call neither tries the record again nor goes on behind it.
    EXPECT_EQ(dwg::readEntity(in.handle), 0);
    EXPECT_TRUE(dwg::drawingDamaged());
    EXPECT_NE(std::string(dwg::damageReason()).find(row.reason), std::string::npos)
        << dwg::damageReason();
  }
}

TEST_P(EntityReader, ViewportWithoutVxEntryHasLinkMinusOneAndTheWalkGoesOn) {
  ASSERT_TRUE(run.ok);
  Bytes file = padding(kPad);
  append(file, hex("18 00 08 00 01 00 00 00"));
  append(file, endblk(2));
  const int32_t end = static_cast<int32_t>(file.size());
  InputDrawing in(dir, file, dwg::AC1006, {kPad, end, end, end});
  dwg::rewindEntities(in.handle);
  // A leftover value from an earlier viewport, so that -1 can only have been written by the read.
  dwg::lib().entityData->viewport.vxLink = 5;
  ASSERT_EQ(dwg::readEntity(in.handle), 1);
  EXPECT_EQ(dwg::lib().entity->type, dwg::entity::kViewport);
  EXPECT_EQ(dwg::lib().entityData->viewport.vxLink, -1);
  EXPECT_EQ(layersRead(in.handle), (std::vector<int>{2}));
}

TEST_P(EntityReader, EntityIdDiffersBetweenRunsWithDifferentKeys) {
  ASSERT_TRUE(run.ok);
  Bytes file = padding(kPad);
  append(file, endblk(1));
  const int32_t end = static_cast<int32_t>(file.size());
  InputDrawing in(dir, file, dwg::AC1004, {kPad, end, end, end});
  std::string ids[2];
  const uint32_t keys[2] = {0x01234567, 0x89ABCDEF};
  // This index hides the fixture member of the same name inside the loop.
  for (int run = 0; run < 2; ++run) {
    dwg::lib().entityIdKey = keys[run];
    // Goes back to the same record, so the position is equal in both rounds and the key is the
    // only difference.
    dwg::rewindEntities(in.handle);
    ASSERT_EQ(dwg::readEntity(in.handle), 1);
    ids[run] = toHex(dwg::lib().entity->entityId, 4);
  }
  EXPECT_NE(ids[0], ids[1]);
}

// Page sizes so small that headers, extended data and records straddle pages.
INSTANTIATE_TEST_SUITE_P(PageSizes, EntityReader,
                         ::testing::Values(int16_t{4096}, int16_t{16}, int16_t{64}));

}  // namespace
