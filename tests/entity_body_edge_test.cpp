// Body codecs on the forms a writer never makes and on the rules that span
// records: fields read and then dropped, DIMENSION points by type, VERTEX face
// slots, the SEQEND owner address, types without a body, the elevation sources.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "body_fixture.h"

namespace bodytest {
namespace {

using namespace dwg;  // version names

// A body as another writer may have made it: decoded, then written as this
// library writes it.
struct ReadWriteCase {
  const char* name;
  uint8_t type;
  int16_t version;
  // Handed to decode as the flags of the record. Bit 0x04 goes with bodies that leave out z: the
  // LINE row reads z values of 0 without it and is written back without them and with it.
  uint8_t flags;
  uint16_t options;
  // The z for points whose body stores x and y alone. It goes both to decode and to defaults(), so
  // the POINT row, which passes 2 and a body without z, expects a z of 2 although its expect
  // function sets just x and y.
  double elevation;
  std::vector<uint8_t> input;
  void (*expect)(EntityData&);  // applied to the defaults at the elevation
  std::vector<uint8_t> output;
  // The options the encoder must work out from the decoded data. They often differ from the
  // options read, since a field at its default loses its bit and a DIMENSION gains or loses point
  // bits by its type.
  uint16_t outOptions;
  uint8_t outFlags;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in
// messages instead of a dump of its bytes, so it has to stay in the namespace of ReadWriteCase.
void PrintTo(const ReadWriteCase& c, std::ostream* os) { *os << c.name; }

const std::vector<ReadWriteCase>& readWriteCases() {
  // Built on the first call and shared by reference afterwards. The INSERT row shows the usual
  // pattern: options 0x00FF announce 52 bytes of optional fields, all holding default values, so
  // the 70 bytes read become 18 bytes and options 0 when written.
  static const std::vector<ReadWriteCase> cases = {
      {"shape default rotation, width and oblique present", SHAPE, AC1009, 0, 0x000F, 0,
       Bytes().xy(1, 2).real(3).byte(9).real(0).byte(4).real(1).real(0),
       [](EntityData& d) { d.shape.insertion[0] = 1, d.shape.insertion[1] = 2, d.shape.scale = 3, d.shape.shapeNumber = 9, d.shape.styleIndex = 4; },
       Bytes().xy(1, 2).real(3).byte(9).byte(4), 0x0002, 0},
      {"insert with every default present", INSERT, AC1009, 0, 0x00FF, 0,
       Bytes().word(5).xy(1, 2).real(1).real(1).real(0).real(1).word(1).word(1).real(0).real(0),
       [](EntityData& d) { d.insert.blockIndex = 5, d.insert.insertion[0] = 1, d.insert.insertion[1] = 2; },
       Bytes().word(5).xy(1, 2), 0, 0},
      {"point angle bit before AC1006 reads nothing", POINT, AC1004, 0x04, 0x0002, 2, Bytes().xy(1, 2),
       [](EntityData& d) { d.point.point[0] = 1, d.point.point[1] = 2; }, Bytes().xy(1, 2), 0, 0},
      {"line z of 0 stored from AC1006", LINE, AC1006, 0, 0, 0, Bytes().xyz(1, 2, 0).xyz(3, 4, 0),
       [](EntityData& d) { d.line.start[0] = 1, d.line.start[1] = 2, d.line.end[0] = 3, d.line.end[1] = 4; },
       Bytes().xy(1, 2).xy(3, 4), 0, 0x04},
      {"text alignment fields at their defaults", TEXT, AC1004, 0, 0x007F, 0,
       Bytes().xy(0, 0).real(1).text("T").real(0).real(1).real(0).byte(0).byte(0).byte(0).xy(0, 0),
       [](EntityData& d) { d.text.options.height = 1, std::strcpy(d.text.text, "T"); },
       Bytes().xy(0, 0).real(1).text("T"), 0, 0},
      {"block base z from AC1006 becomes the common elevation", BLOCK, AC1006, 0, 0x0001, 0,
       Bytes().xy(1, 2).real(5), [](EntityData& d) { d.block.base[0] = 1, d.block.base[1] = 2, d.block.base[2] = 5; },
       Bytes().xy(1, 2), 0, 0},
      {"dimension reals under 0x0800 and 0x1000 are skipped", DIMENSION, AC1009, 0, 0x1800, 0,
       Bytes().word(1).xyz(0, 0, 0).xy(0, 0).real(7).real(8), [](EntityData& d) { d.dimension.blockIndex = 1; },
       Bytes().word(1).xyz(0, 0, 0).xy(0, 0).xyz(0, 0, 0).xyz(0, 0, 0), 0x0018, 0},
      {"radius dimension drops points 1 and 2", DIMENSION, AC1009, 0, 0x003A, 0,
       Bytes().word(0).xyz(0, 0, 0).xy(0, 0).byte(4).xyz(1, 1, 1).xyz(2, 2, 2).xyz(3, 3, 3),
       [](EntityData& d) {
         // Decoding keeps all three points; the loss happens on writing. Options 0x003A are the
         // type byte (0x02) and p1, p2 and p3 (0x08, 0x10, 0x20); type 4 writes p3 alone, which
         // leaves 0x02 + 0x20 = 0x0022.
         DimensionData& m = d.dimension;
         m.dimType = 4;
         for (int i = 0; i < 3; ++i) m.p1[i] = 1, m.p2[i] = 2, m.p3[i] = 3;
       },
       Bytes().word(0).xyz(0, 0, 0).xy(0, 0).byte(4).xyz(3, 3, 3), 0x0022, 0},
      {"angular dimension without arc point gets (0, 0)", DIMENSION, AC1009, 0, 0x003A, 0,
       Bytes().word(0).xyz(0, 0, 0).xy(0, 0).byte(2).xyz(1, 1, 1).xyz(2, 2, 2).xyz(3, 3, 3),
       [](EntityData& d) {
         // Type 2 writes all four points whether or not they were read, so the missing arc point
         // adds bit 0x40 (0x003A becomes 0x007A) and 16 zero bytes.
         DimensionData& m = d.dimension;
         m.dimType = 2;
         for (int i = 0; i < 3; ++i) m.p1[i] = 1, m.p2[i] = 2, m.p3[i] = 3;
       },
       Bytes().word(0).xyz(0, 0, 0).xy(0, 0).byte(2).xyz(1, 1, 1).xyz(2, 2, 2).xyz(3, 3, 3).xy(0, 0), 0x007A, 0},
      {"type 5 dimension in AC1006 has no points", DIMENSION, AC1006, 0, 0x001A, 0,
       Bytes().word(0).xyz(0, 0, 0).xy(0, 0).byte(5).xyz(1, 1, 1).xyz(2, 2, 2),
       [](EntityData& d) {
         // The points are still decoded because their option bits are set, but in AC1006 type 5
         // writes none of them, so just the type bit 0x0002 remains. In AC1009 the same type would
         // write all four.
         DimensionData& m = d.dimension;
         m.dimType = 5;
         for (int i = 0; i < 3; ++i) m.p1[i] = 1, m.p2[i] = 2;
       },
       Bytes().word(0).xyz(0, 0, 0).xy(0, 0).byte(5), 0x0002, 0},
      {"dimension clone and arc point take the elevation", DIMENSION, AC1006, 0x04, 0x0043, 3,
       Bytes().word(0).xyz(0, 0, 0).xy(0, 0).xy(1, 2).byte(2).xy(5, 6),
       [](EntityData& d) {
         // Options 0x0043 are the clone (0x01), the type byte (0x02) and the arc point (0x40).
         // Both points are stored as x and y, so arc[2] comes from the elevation 3. On writing,
         // type 2 adds p1, p2 and p3 as zeros: 0x43 + 0x38 = 0x7B.
         DimensionData& m = d.dimension;
         m.hasClone = 1, m.clone[0] = 1, m.clone[1] = 2, m.dimType = 2;
         m.arc[0] = 5, m.arc[1] = 6, m.arc[2] = 3;
       },
       Bytes().word(0).xyz(0, 0, 0).xy(0, 0).xy(1, 2).byte(2).xyz(0, 0, 0).xyz(0, 0, 0).xyz(0, 0, 0).xy(5, 6), 0x007B, 0},
      // Slot 2 stays slot 2; the missing slot 1 is written as the index 0.
      {"vertex face indices with a gap keep their slots", VERTEX, AC1009, 0, 0x40A0, 0, Bytes().word(7).word(9),
       [](EntityData& d) { d.vertex.faceCount = 3, d.vertex.faces[0] = 7, d.vertex.faces[2] = 9; },
       Bytes().word(7).word(0).word(9), 0x40E0, 0},
      {"vertex face record carries no extrusion", VERTEX, AC1009, 0, 0x4020, 0, Bytes().word(-4),
       [](EntityData& d) { d.vertex.faceCount = 1, d.vertex.faces[0] = -4; }, Bytes().word(-4), 0x4020, 0},
      // Nothing of a face record is left without indices: it is written as a
      // vertex at its location, which reads back the same.
      {"vertex face record without face indices", VERTEX, AC1009, 0, 0x4008, 2, Bytes().byte(128),
       [](EntityData& d) { d.vertex.flags = 128; }, Bytes().xy(0, 0).byte(128), 0x0008, 0},
      {"polyline extrusion bit before AC1006 reads nothing", POLYLINE, AC1004, 0, 0x0008, 1, Bytes(),
       [](EntityData&) {}, Bytes(), 0, 0},
  };
  return cases;
}

class BodyReadWrite : public ::testing::TestWithParam<ReadWriteCase> {};

// Checks the two directions separately: the decoded data against the defaults as changed by the
// row, then the bytes, options and flags encoded from that same data against the row's output.
TEST_P(BodyReadWrite, DecodesThenWritesAsThisLibraryDoes) {
  const ReadWriteCase& c = GetParam();
  Harness h(c.version);
  // Starts as a SEQEND, a type no row uses, so the test does not hand the decoder the defaults of
  // the type it is about to read.
  EntityData data = defaults(SEQEND);
  EntityRecord entity{};
  Decoded d = decode(h, c.type, c.input, c.flags, c.options, c.elevation, entity, data);
  ASSERT_TRUE(d.ok);
  // Fields that are dropped must still be read past. The two reals under 0x0800 and 0x1000 of a
  // DIMENSION count here although the decoded data shows no trace of them.
  EXPECT_EQ(d.consumed, c.input.size());
  EntityData expected = defaults(c.type, c.elevation);
  c.expect(expected);
  EXPECT_TRUE(sameBody(c.type, data, expected));

  Encoded e = encode(h, c.type, entity, data);
  ASSERT_TRUE(e.ok);
  EXPECT_EQ(e.bytes, c.output);
  EXPECT_EQ(e.options, c.outOptions);
  EXPECT_EQ(e.flags, c.outFlags);
}

// One test is made per row. GoogleTest requires the names that caseName returns to be unique
// within the suite.
INSTANTIATE_TEST_SUITE_P(Forms, BodyReadWrite, ::testing::ValuesIn(readWriteCases()), caseName<ReadWriteCase>);

// The definition points written per dimension type t and version.
TEST(DimensionBody, PointsFollowTheTypeNotWhatWasRead) {
  struct Row {
    int16_t version;
    uint16_t pointBits[8];  // options of p1 0x08, p2 0x10, p3 0x20, arc 0x40 per t
  };
  // Type 2 takes all four points: 0x08 + 0x10 + 0x20 + 0x40 = 0x78. The versions differ in types 5
  // and 6, which have points in AC1009 alone; type 7 has none in any row.
  const Row rows[] = {
      {AC1003, {0x18, 0x18, 0x78, 0x20, 0x20, 0, 0, 0}},
      {AC1006, {0x18, 0x18, 0x78, 0x20, 0x20, 0, 0, 0}},
      {AC1009, {0x18, 0x18, 0x78, 0x20, 0x20, 0x78, 0x18, 0}},
  };
  for (const Row& r : rows) {
    for (uint8_t t = 0; t < 8; ++t) {
      SCOPED_TRACE(testing::Message() << "version " << r.version << " type " << int(t));
      Harness h(r.version);
      EntityData data = defaults(DIMENSION);
      DimensionData& m = data.dimension;
      // The high bit must not change which points are chosen. It also keeps the type byte nonzero
      // for t = 0, so the one byte that base counts for it is expected for every t.
      m.dimType = static_cast<uint8_t>(0x80 | t);
      // All four points are filled for every type, so a point missing from the output was left out
      // because of the type and not because it was empty.
      for (double* p : {m.p1, m.p2, m.p3, m.arc}) p[0] = p[1] = p[2] = 1;
      Encoded e = encode(h, DIMENSION, EntityRecord{}, data);
      ASSERT_TRUE(e.ok);
      EXPECT_EQ(e.options & 0x78, r.pointBits[t]);
      const std::size_t pointSize = r.version >= AC1006 ? 24 : 16;
      // Block index, one point, two reals and the type byte: 2 + 24 + 16 + 1 = 43 bytes from
      // AC1006, 35 before. Type 2 in AC1009 then adds three points of 24 and the arc point, 131
      // bytes in all.
      const std::size_t base = 2 + pointSize + 16 + 1;
      std::size_t points = 0;
      for (uint16_t bit : {0x08, 0x10, 0x20}) points += (r.pointBits[t] & bit) ? pointSize : 0;
      // The arc point is x and y in every version, so it does not follow pointSize.
      points += (r.pointBits[t] & 0x40) ? 16 : 0;
      EXPECT_EQ(e.bytes.size(), base + points);
    }
  }
}

// INSERT with attributes or POLYLINE, then the entities they own, then SEQEND:
// the SEQEND carries the owner's output position, relative to the
// block-definitions start inside block definitions; a SEQEND with nothing
// pending is empty.
TEST(SeqendBody, OwnerAddressOnWriting) {
  constexpr int32_t kBlocksStart = 0x1000;
  struct Owner {
    uint8_t type;
    void (*build)(EntityData&);
    uint8_t member;
  };
  // An INSERT has to be marked as having attributes before a SEQEND is due; a POLYLINE needs no
  // mark.
  const Owner owners[] = {
      {INSERT, [](EntityData& d) { d.insert.hasAttributes = 0x80; }, ATTRIB},
      {POLYLINE, [](EntityData&) {}, VERTEX},
  };
  for (const Owner& o : owners) {
    for (bool inBlocks : {false, true}) {
      SCOPED_TRACE(testing::Message() << "owner " << int(o.type) << (inBlocks ? " in block definitions" : ""));
      Harness h(AC1009);
      // Set in both passes, so the pass outside block definitions also shows that the start is not
      // subtracted there.
      h.drawing->out.blocksStart = kBlocksStart;
      h.ctx.inBlockDefinitions = inBlocks;
      EntityData owner = defaults(o.type);
      o.build(owner);
      // The position must be set before the owner is encoded, because this is the value its SEQEND
      // has to carry.
      h.ctx.recordPosition = 0x1234;
      ASSERT_TRUE(encode(h, o.type, EntityRecord{}, owner).ok);
      // The members move the position on. Encoding them must not replace the remembered owner, or
      // the SEQEND would hold 0x12C0 instead of 0x1234.
      for (int32_t position : {0x1280, 0x12C0}) {
        h.ctx.recordPosition = position;
        ASSERT_TRUE(encode(h, o.member, EntityRecord{}, defaults(o.member)).ok);
      }
      h.ctx.recordPosition = 0x1300;
      Encoded seqend = encode(h, SEQEND, EntityRecord{}, defaults(SEQEND));
      ASSERT_TRUE(seqend.ok);
      // Inside block definitions the address is 0x1234 - 0x1000 = 0x234; outside it stays 0x1234.
      // The SEQEND's own position, 0x1300, plays no part.
      EXPECT_EQ(seqend.bytes, Bytes().lng(inBlocks ? 0x1234 - kBlocksStart : 0x1234).get());
      // The first SEQEND used up the pending owner, so a second one has nothing to write.
      EXPECT_TRUE(encode(h, SEQEND, EntityRecord{}, defaults(SEQEND)).bytes.empty());
    }
  }
  Harness h(AC1009);
  EXPECT_TRUE(encode(h, INSERT, EntityRecord{}, defaults(INSERT)).ok);  // no attributes
  EXPECT_TRUE(encode(h, SEQEND, EntityRecord{}, defaults(SEQEND)).bytes.empty());
}

TEST(SeqendBody, OwnerAddressOnReading) {
  struct Row {
    uint8_t type;
    uint8_t flags;
    std::vector<uint8_t> body;
    std::size_t seqendConsumes;
  };
  // On reading, bit 0x80 of the record flags tells that an INSERT has attributes and that its
  // SEQEND holds a 4-byte address. A POLYLINE makes its SEQEND hold one without any flag.
  const Row rows[] = {
      {INSERT, 0x80, Bytes().word(1).xy(0, 0), 4},
      {INSERT, 0x00, Bytes().word(1).xy(0, 0), 0},
      {POLYLINE, 0x00, Bytes(), 4},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "owner " << int(r.type) << " flags " << int(r.flags));
    Harness h(AC1004);
    EntityData data = defaults(SEQEND);
    EntityRecord entity{};
    // Must run first and on the same Harness: the pending owner is kept in the drawing's
    // entityReader between records, not in the data or the entity.
    ASSERT_TRUE(decode(h, r.type, r.body, r.flags, 0, 0, entity, data).ok);
    const std::vector<uint8_t> seqend = Bytes().lng(0x00ABCDEF);
    Decoded d = decode(h, SEQEND, seqend, 0, 0, 0, entity, data);
    ASSERT_TRUE(d.ok);
    // The same four bytes are offered in every row. With no owner pending they are left unread and
    // decoding still succeeds.
    EXPECT_EQ(d.consumed, r.seqendConsumes);
    // The flag is consumed: the next SEQEND is empty.
    Decoded next = decode(h, SEQEND, seqend, 0, 0, 0, entity, data);
    EXPECT_EQ(next.consumed, 0u);
    EXPECT_EQ(h.drawing->entityReader.ownerPending, 0);
  }
}

// 3DLINE, 3DFACE, DIMENSION in "AC1002", VIEWPORT before "AC1009" and ENDBLK:
// nothing read, EntityData left as it was, nothing written.
TEST(EntityBody, TypesWithoutBodyTouchNothing) {
  struct Row {
    uint8_t type;
    int16_t version;
  };
  const Row rows[] = {{LINE3D, AC1002}, {FACE3D, AC1002}, {DIMENSION, AC1002}, {VIEWPORT, AC1002},
                      {VIEWPORT, AC1006}, {ENDBLK, AC1009}, {ENDBLK, AC1002}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "type " << int(r.type) << " version " << r.version);
    Harness h(r.version);
    EntityData data;
    // A fill pattern instead of defaults, so that a decoder storing even a zero or a default value
    // is caught by the byte comparison below.
    std::memset(&data, 0xAB, sizeof data);
    const EntityData before = data;
    EntityRecord entity{};
    const std::vector<uint8_t> body = Bytes().xyz(1, 2, 3);
    // Options 0xFFFF claim every optional field and 24 bytes are there to read, yet none may be
    // consumed.
    Decoded d = decode(h, r.type, body, 0, 0xFFFF, 0, entity, data);
    EXPECT_TRUE(d.ok);
    EXPECT_EQ(d.consumed, 0u);
    EXPECT_EQ(std::memcmp(&data, &before, sizeof data), 0);
    Encoded e = encode(h, r.type, entity, data);
    EXPECT_TRUE(e.ok);
    EXPECT_TRUE(e.bytes.empty());
    EXPECT_EQ(e.options, 0);
    EXPECT_EQ(e.flags, 0);
  }
  Harness h(AC1009);
  // Codes the codecs do not know are refused in both directions, unlike the types above, which
  // succeed with an empty body.
  for (uint8_t code : {0, 5, 6, 10, 18, 25, 127}) {
    EntityData data = defaults(SEQEND);
    EntityRecord entity{};
    EXPECT_FALSE(decode(h, code, Bytes().xyz(1, 2, 3), 0, 0, 0, entity, data).ok) << int(code);
    EXPECT_FALSE(encode(h, code, entity, data).ok) << int(code);
  }
}

// elevationSource returns whether the type has a z to serve as elevation and, if so, stores it
// through the pointer; for the other types it returns false.
TEST(EntityBody, ElevationSources) {
  const uint8_t withSource[] = {LINE, POINT, CIRCLE, SHAPE, TEXT, ARC, TRACE, SOLID, BLOCK, INSERT,
                                ATTDEF, ATTRIB, POLYLINE, VERTEX};
  const uint8_t without[] = {ENDBLK, SEQEND, LINE3D, FACE3D, DIMENSION, VIEWPORT};
  for (uint8_t type : withSource) {
    double z = 0;
    EXPECT_TRUE(elevationSource(type, defaults(type, 4.5), &z)) << int(type);
    EXPECT_EQ(z, 4.5) << int(type);
  }
  for (uint8_t type : without) {
    double z = 0;
    EXPECT_FALSE(elevationSource(type, defaults(type, 4.5), &z)) << int(type);
  }
  // LINE: the start point's z; TRACE, SOLID: the first corner's.
  EntityData line = defaults(LINE);
  // The end's z differs from the start's, so taking the wrong point would give 9. As z begins at
  // 1, the expected 0 also proves that the call stored a value.
  line.line.end[2] = 9;
  double z = 1;
  ASSERT_TRUE(elevationSource(LINE, line, &z));
  EXPECT_EQ(z, 0);
  EntityData trace = defaults(TRACE);
  // Corners 0 and 3 get different heights, so the result 2 can come from the first corner but not
  // from the last.
  trace.trace.corner[0][2] = 2, trace.trace.corner[3][2] = 8;
  ASSERT_TRUE(elevationSource(TRACE, trace, &z));
  EXPECT_EQ(z, 2);
}

}  // namespace
}  // namespace bodytest
