// The VX table: the record codec, the reader's chain walk and ordinals, and the
// writer's fix-up that links the ordinals again.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "blocks/vx_chain.h"
#include "blocks/vx_record.h"
#include "io/crc.h"

namespace {

// Checks the VX code on bytes and vectors in memory, with no drawing opened. For reading,
// walkVxChain collects the file positions of the linked records and vxOrdinal turns a position and
// a flag into an ordinal. For writing, VxChainLinks goes the other way: it is told the ordinal of
// each record and gives back the first index and the next indexes. Both directions use the same
// example, a chain of record 2 and then record 1. The record tests cover the byte layout, whose
// words are stored low byte first.
uint16_t wordAt(const uint8_t* p, std::size_t at) {
  return static_cast<uint16_t>(p[at] | p[at + 1] << 8);
}

// The seal is the CRC-16 of all bytes before the last two, XORed with kSealVx. A change to any of
// those bytes therefore needs a new seal.
bool sealedVx(const uint8_t* record) {
  return (dwg::crc16(0, record, dwg::kVxRecordSize - 2) ^ dwg::kSealVx) ==
         wordAt(record, dwg::kVxCrcOffset);
}

TEST(VxRecord, EncodesTheLayoutAndSealsIt) {
  dwg::VxRecord in{};
  in.flag = 0x81;
  std::strcpy(in.name, "*VIEWPORT1");
  in.refIndex = -2;
  in.viewportAddress = 0x00012345;
  in.nextIndex = 7;
  uint8_t record[dwg::kVxRecordSize];
  // Filled with a value other than zero, so that a byte the encoder fails to write shows up, above
  // all in the name padding.
  std::memset(record, 0xEE, sizeof record);
  dwg::encodeVxRecord(in, record);

  EXPECT_EQ(record[0], 0x81);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(record + 1), 10), "*VIEWPORT1");
  for (std::size_t i = 11; i < 33; ++i) EXPECT_EQ(record[i], 0) << "name padding at " << i;
  EXPECT_EQ(wordAt(record, 33), 0xFFFE);
  // The address is stored low word first: 0x2345 at 35 and 0x0001 at 37.
  EXPECT_EQ(wordAt(record, 35) | wordAt(record, 37) << 16, 0x00012345);
  EXPECT_EQ(wordAt(record, 39), 7);
  EXPECT_TRUE(sealedVx(record));

  dwg::VxRecord out = dwg::decodeVxRecord(record, sizeof record);
  EXPECT_EQ(out.flag, in.flag);
  EXPECT_STREQ(out.name, in.name);
  EXPECT_EQ(out.refIndex, in.refIndex);
  EXPECT_EQ(out.viewportAddress, in.viewportAddress);
  EXPECT_EQ(out.nextIndex, in.nextIndex);
}

TEST(VxRecord, FullNameAndShortRecords) {
  uint8_t record[48];
  std::memset(record, 'N', sizeof record);  // a name of 32 characters without terminator
  record[0] = 0x01;
  record[33] = 0x05;
  record[34] = 0x00;
  dwg::VxRecord full = dwg::decodeVxRecord(record, sizeof record);
  EXPECT_EQ(std::string(full.name), std::string(32, 'N'));
  EXPECT_EQ(full.refIndex, 5);

  // A record size that ends inside the name: what lies beyond reads as zero.
  dwg::VxRecord shortRecord = dwg::decodeVxRecord(record, 20);
  // Of 20 bytes the first is the flag, which leaves 19 for the name. The buffer still holds 5 at
  // offset 33, so a refIndex of 0 shows that the given size limits the reading.
  EXPECT_EQ(std::string(shortRecord.name), std::string(19, 'N'));
  EXPECT_EQ(shortRecord.refIndex, 0);
  EXPECT_EQ(shortRecord.viewportAddress, 0u);
  EXPECT_EQ(shortRecord.nextIndex, 0);
}

TEST(VxRecord, NextIndexRewriteKeepsTheSeal) {
  dwg::VxRecord in{};
  in.flag = 1;
  in.nextIndex = 2;
  uint8_t record[dwg::kVxRecordSize];
  dwg::encodeVxRecord(in, record);
  // The two bytes of 0x0102 differ, so a swapped byte order would show. The next index lies inside
  // the sealed bytes, so the CRC has to be renewed with it.
  dwg::setVxNextIndex(record, 0x0102);
  EXPECT_EQ(wordAt(record, dwg::kVxNextOffset), 0x0102);
  EXPECT_TRUE(sealedVx(record));
}

struct WalkCase {
  const char* name;
  uint16_t firstIndex;
  std::vector<uint16_t> next;   // next index of each record; the table's size is next.size()
  std::vector<uint16_t> chain;  // records recorded in order
};

TEST(VxChain, WalkRecordsTheChainAndAlwaysEnds) {
  std::vector<uint16_t> longChain(21);
  // Stops before record 20, whose next index stays 0 and ends the chain. The chain has 20 entries,
  // of which the walk records the first 16.
  for (uint16_t i = 1; i < 20; ++i) longChain[i] = static_cast<uint16_t>(i + 1);
  std::vector<uint16_t> first16;
  for (uint16_t i = 1; i <= 16; ++i) first16.push_back(i);
  const WalkCase cases[] = {
      {"three records, first 2, 2 links to 1", 2, {0, 0, 1}, {2, 1}},
      {"first index 0 records record 0 (do-while)", 0, {0, 0, 0}, {0}},
      {"record 0 that does not end the chain", 0, {3, 0, 0, 0}, {0, 3}},
      {"loop 1 -> 2 -> 1", 1, {0, 2, 1}, {1, 2}},
      {"record linking to itself", 2, {0, 0, 2}, {2}},
      {"chain longer than 16 entries", 1, longChain, first16},
      {"next index outside the table", 1, {0, 9, 0}, {1}},
      {"first index outside the table", 5, {0, 0, 0}, {}},
  };
  constexpr int32_t kStart = 1000;
  constexpr uint16_t kSize = 48;
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.name);
    int reads = 0;
    // The callback stands in for reading a record from the file: it gets the index and position
    // and returns the next index. Record 2 is expected at 1000 + 2 * 48 = 1096. An index outside
    // the table must end the walk before the callback is called.
    dwg::VxChainPositions walk =
        dwg::walkVxChain(c.firstIndex, static_cast<int32_t>(c.next.size()), kStart, kSize,
                         [&](uint16_t index, int32_t position) {
                           ++reads;
                           EXPECT_LT(index, c.next.size());
                           EXPECT_EQ(position, kStart + index * kSize);
                           return c.next.at(index);
                         });
    ASSERT_EQ(walk.count, static_cast<int16_t>(c.chain.size()));
    for (std::size_t i = 0; i < c.chain.size(); ++i)
      EXPECT_EQ(walk.position[i], kStart + c.chain[i] * kSize);
    // No record is read twice: in the loop 1 -> 2 -> 1 the walk ends after two reads, on meeting
    // record 1 again.
    EXPECT_LE(reads, static_cast<int>(c.chain.size()));
  }
}

TEST(VxChain, OrdinalFromChainPositions) {
  // The ordinal is the place in this list plus one, so 300 gives 3. Only bit 0 of the flag counts:
  // 0x41 gives the same result as 0x01.
  const int32_t positions[] = {100, 200, 300};
  struct Case {
    int32_t position;
    uint8_t flag;
    int16_t ordinal;
  } const cases[] = {
      {100, 0x01, 1},  {300, 0x01, 3},
      {300, 0x41, 3},  {200, 0x00, 0},  // in the chain but flag bit 0 clear
      {400, 0x01, -1},                  // flag bit 0 set, not among the positions
      {0, 0x01, -1},                    // cleared positions do not match address 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    EXPECT_EQ(dwg::vxOrdinal(positions, 3, c.position, c.flag), c.ordinal);
  }
}

struct LinkCase {
  const char* name;
  // Element i belongs to record i + 1, here and in next, since record 0 has no row.
  std::vector<uint16_t> ordinals;  // ordinal word of records 1, 2, ...
  uint16_t firstIndex;
  std::vector<uint16_t> next;  // next index of records 1, 2, ...
};

TEST(VxChain, FixUpLinksTheRunFromOrdinalOne) {
  std::vector<uint16_t> ordinals16, next16;
  for (uint16_t r = 1; r <= 16; ++r) {
    ordinals16.push_back(r);
    next16.push_back(r < 16 ? static_cast<uint16_t>(r + 1) : 0);
  }
  // In the case with ordinal 2 twice, record 1 links to record 2, the first with ordinal 2, and
  // that one to record 4, which has ordinal 3. Record 3 is left out and gets 0. In the gap case
  // the run stops at 2, so even ordinal 4 is not linked to 5.
  const LinkCase cases[] = {
      {"copy of the three-record chain", {2, 1}, 2, {0, 1}},
      {"a single entry", {0, 0, 1}, 3, {0, 0, 0}},
      {"no ordinals", {0, 0}, 0, {0, 0}},
      {"gap after 2: the entries after it are not linked", {1, 2, 4, 5}, 1, {2, 0, 0, 0}},
      {"ordinal 2 twice: the first record takes part", {1, 2, 2, 3}, 1, {2, 4, 0, 0}},
      {"no ordinal 1", {2, 3}, 0, {0, 0}},
      {"a word above 16 is no ordinal", {1, 17}, 1, {0, 0}},
      {"sixteen entries", ordinals16, 1, next16},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    // All records are noted before anything is asked, because a link can point to a later record.
    // Record 0 is noted with ordinal 1 ahead of the others; if it counted, it would take the place
    // of the real first entry.
    dwg::VxChainLinks links;
    links.note(0, 1);  // record 0 never belongs to the chain
    for (std::size_t i = 0; i < c.ordinals.size(); ++i)
      links.note(static_cast<uint16_t>(i + 1), c.ordinals[i]);
    EXPECT_EQ(links.firstIndex(), c.firstIndex);
    for (std::size_t i = 0; i < c.ordinals.size(); ++i) {
      SCOPED_TRACE(i + 1);
      EXPECT_EQ(links.nextIndexOf(static_cast<uint16_t>(i + 1), c.ordinals[i]), c.next[i]);
    }
    EXPECT_EQ(links.nextIndexOf(0, 1), 0);
  }
}

}  // namespace
