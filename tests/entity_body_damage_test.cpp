// Body codecs on damaged input: a string that does not fit its field or holds a
// zero byte cannot be copied faithfully and is refused (the frame then reports
// the drawing as damaged), and an encoder never reads past a field or writes past
// its buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "body_fixture.h"

namespace bodytest {
namespace {

using namespace dwg;  // version names

// A body whose string field holds `text`.
struct StringField {
  const char* name;
  uint8_t type;
  std::size_t capacity;  // characters the field holds
  std::vector<uint8_t> (*body)(const std::string& text);
  uint16_t options;
};

const StringField kStringFields[] = {
    {"TEXT text", TEXT, 1023, [](const std::string& s) { return Bytes().xy(0, 0).real(1).text(s).get(); }, 0},
    {"ATTDEF prompt", ATTDEF, 256,
     [](const std::string& s) { return Bytes().xy(0, 0).real(1).text("").text(s).text("").byte(0).get(); }, 0},
    {"ATTRIB tag", ATTRIB, 256,
     [](const std::string& s) { return Bytes().xy(0, 0).real(1).text("").text(s).byte(0).get(); }, 0},
    {"BLOCK xrefPath", BLOCK, 1075, [](const std::string& s) { return Bytes().xy(0, 0).text(s).get(); }, 0x0002},
    {"BLOCK blockName", BLOCK, 32, [](const std::string& s) { return Bytes().xy(0, 0).text(s).get(); }, 0x0004},
    {"DIMENSION text", DIMENSION, 289,
     [](const std::string& s) { return Bytes().word(0).xyz(0, 0, 0).xy(0, 0).byte(7).text(s).get(); }, 0x0006},
};

TEST(EntityBodyDamage, StringsMustFitTheirFieldsWithoutZeroBytes) {
  for (const StringField& f : kStringFields) {
    SCOPED_TRACE(f.name);
    struct Row {
      std::string text;
      bool accepted;
      const char* damage;
    };
    std::string withZero(f.capacity, 'A');
    withZero[f.capacity / 2] = '\0';
    const Row rows[] = {
        {std::string(f.capacity, 'A'), true, nullptr},
        {std::string(f.capacity + 1, 'A'), false, "a string longer than its field"},
        {withZero, false, "a string holding a zero byte"},
    };
    for (const Row& r : rows) {
      Harness h(AC1009);
      EntityData data = defaults(SEQEND);
      EntityRecord entity{};
      Decoded d = decode(h, f.type, f.body(r.text), 0, f.options, 0, entity, data);
      EXPECT_EQ(d.ok, r.accepted) << r.text.size() << " characters";
      EXPECT_STREQ(h.ctx.damage, r.damage);
      if (!r.accepted) continue;
      Encoded e = encode(h, f.type, entity, data);
      ASSERT_TRUE(e.ok);
      EXPECT_EQ(e.bytes, f.body(r.text));
    }
  }
}

TEST(EntityBodyDamage, EncoderRefusesAStringWithoutTerminator) {
  Harness h(AC1009);
  EntityData data = defaults(BLOCK);
  std::memset(data.block.blockName, 'N', sizeof data.block.blockName);
  Encoded e = encode(h, BLOCK, EntityRecord{}, data);
  EXPECT_FALSE(e.ok);
  EXPECT_STREQ(h.ctx.damage, "a string without its terminator");
}

TEST(EntityBodyDamage, EncoderStopsAtTheEndOfItsBuffer) {
  Harness h(AC1009);
  EntityData data = defaults(LINE);
  data.line.start[2] = 1;  // 48 bytes of body
  for (std::size_t capacity : {0, 8, 47}) {
    EXPECT_FALSE(encode(h, LINE, EntityRecord{}, data, capacity).ok) << capacity;
  }
  EXPECT_TRUE(encode(h, LINE, EntityRecord{}, data, 48).ok);
}

// A face count beyond the four slots writes the four slots.
TEST(EntityBodyDamage, FaceCountBeyondTheSlots) {
  Harness h(AC1009);
  EntityData data = defaults(VERTEX);
  data.vertex.faceCount = 9;
  for (int k = 0; k < 4; ++k) data.vertex.faces[k] = static_cast<int16_t>(k + 1);
  Encoded e = encode(h, VERTEX, EntityRecord{}, data);
  ASSERT_TRUE(e.ok);
  EXPECT_EQ(e.bytes, Bytes().word(1).word(2).word(3).word(4).get());
  EXPECT_EQ(e.options, 0x41E0);
}

}  // namespace
}  // namespace bodytest
