// The entities of every sample drawing, read through openDrawing and readEntity:
// each entity of the entities section and of every block definition has the
// common fields its JSON file lists, and copying the entities section writes the
// bytes of the plain sample itself, or of the expected copy of the quirks sample.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "entity_fixture.h"
#include "format/entity_format.h"
#include "frame/library_state.h"
#include "frame_fixture.h"
#include "json.h"
#include "samples.h"
#include "writer/writer_frame.h"

namespace {

using entity_test::toHex;

// The position in this table is the type code of the entity record: code 1 is "LINE", code 13
// "ENDBLK" and code 24 "VIEWPORT". A new entity type needs its name at its own code, and the table
// must reach as far as kLastType, because checkCommon tests the code against kLastType only before
// it indexes here.
constexpr const char* kTypeNames[] = {
    "",      "LINE",     "POINT",  "CIRCLE", "SHAPE",  "",          "",        "TEXT",   "ARC",
    "TRACE", "",         "SOLID",  "BLOCK",  "ENDBLK", "INSERT",    "ATTDEF",  "ATTRIB", "SEQEND",
    "JUMP",  "POLYLINE", "VERTEX", "3DLINE", "3DFACE", "DIMENSION", "VIEWPORT"};

struct SampleCase {
  // Serves both as an index into samples::versions() and as the version given to createDrawing, so
  // that list must keep the order of the dwg version constants.
  int16_t version;
  const char* kind;
};
// GoogleTest finds this overload by argument type and uses it to show the parameter in messages.
void PrintTo(const SampleCase& c, std::ostream* os) { *os << c.version << " " << c.kind; }
// GoogleTest wants letters, digits and underscores in a parameter name, so the hyphen of the file
// names becomes an underscore.
std::string caseName(const testing::TestParamInfo<SampleCase>& info) {
  return samples::versions()[static_cast<std::size_t>(info.param.version)] + "_" + info.param.kind;
}
// The stem shared by a sample's files; callers append ".json", ".dwg" or ".expected.dwg".
std::string sampleName(const SampleCase& c) {
  return samples::versions()[static_cast<std::size_t>(c.version)] + "-" + c.kind;
}

// Turns the spaced upper-case output of toHex into the form the JSON files use: the bytes 01 2A
// become "012a".
std::string lowerHex(const uint8_t* p, std::size_t n) {
  std::string s = toHex(p, n), out;
  // The cast to unsigned char matters because tolower is undefined for negative values other than
  // EOF.
  for (char c : s)
    if (c != ' ') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The common fields of the entity in the buffers against its JSON object.
void checkCommon(const testjson::Value& json, int16_t version) {
  // This is the library's shared record, so the check applies to whatever the latest readEntity
  // left there and must run before the next read.
  const dwg::EntityRecord& e = *dwg::lib().entity;
  // Guards the table lookup on the next line. A fatal assertion leaves only this function, so the
  // caller's loop goes on with the next entity.
  ASSERT_LE(e.type, dwg::entity::kLastType);
  ASSERT_EQ(json["type"].text, kTypeNames[e.type]);
  EXPECT_EQ(json["erased"].boolean, e.erased == 1);
  EXPECT_EQ(static_cast<int>(json["layer"].number), e.layerIndex);
  EXPECT_EQ(static_cast<int>(json["color"].number), e.color);
  EXPECT_EQ(static_cast<int>(json["linetype"].number), e.linetypeIndex);
  EXPECT_NEAR(json["thickness"].number, e.thickness, 1e-6);
  // Handles are right-aligned in eight bytes: with a length of 3 the text starts at handle + 5. A
  // length outside 0 to 8 gives an empty text instead of a read outside the array.
  const std::string handle = e.handleLength >= 0 && e.handleLength <= 8
                                 ? lowerHex(e.handle + 8 - e.handleLength, e.handleLength)
                                 : "";
  // A missing key and a null value both mean that the entity has no handle; extended data and
  // extrusion follow the same rule.
  if (json.has("handle") && !json["handle"].isNull()) {
    EXPECT_EQ(json["handle"].text, handle);
  } else {
    EXPECT_EQ(e.handleLength, 0);
  }
  const bool paperSpace = json.has("paperSpace") && json["paperSpace"].boolean;
  EXPECT_EQ(paperSpace, e.inPaperSpace == 1);
  if (json.has("xdata") && !json["xdata"].isNull()) {
    // Fatal, so that the input buffer is compared only when the record says it has extended data.
    ASSERT_EQ(e.hasExtendedData, 1);
    EXPECT_EQ(json["xdata"].text,
              lowerHex(dwg::lib().inputExtendedData, dwg::lib().inputExtendedDataLength));
  } else {
    EXPECT_EQ(e.hasExtendedData, 0);
  }
  if (json.has("extrusion") && !json["extrusion"].isNull()) {
    ASSERT_EQ(e.hasExtrusion, 1);
    // The tolerance is wider than for the thickness: a difference of 0.0005 passes here but would
    // fail there.
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(json["extrusion"][static_cast<std::size_t>(i)].number, e.extrusion[i], 1e-3);
  } else {
    EXPECT_EQ(e.hasExtrusion, 0);
  }
  (void)version;
}

class EntitySamples : public ::testing::TestWithParam<SampleCase> {
 protected:
  void SetUp() override {
    // Absent samples skip the test rather than fail it, and a skip or fatal failure in SetUp also
    // keeps the test body from running, so the bodies can rely on an open drawing.
    if (!samples::available()) GTEST_SKIP() << "sample drawings not found at " << samples::dir();
    ASSERT_TRUE(run.ok);
    json = testjson::load(samples::path(sampleName(GetParam()) + ".json"));
    in = dwg::openDrawing(samples::path(sampleName(GetParam()) + ".dwg").c_str());
    ASSERT_NE(in, 0) << "LibraryStatus " << dwg::LibraryStatus;
  }
  // Declared first, so the library run is set up before the other members and ended after them.
  frame::LibraryRun run;
  testjson::Value json;
  dwg::DrawingHandle in = 0;
};

TEST_P(EntitySamples, EntitiesSectionDecodesAsListed) {
  const testjson::Value& entities = json["entities"];
  ASSERT_EQ(dwg::rewindEntities(in), 1);
  std::size_t n = 0;
  // The counter rises only after a successful read and check, so at the end it is the number of
  // entities read. The assertion on it stops the test before an unlisted entity would index past
  // the JSON array.
  for (; dwg::readEntity(in) == 1; ++n) {
    SCOPED_TRACE(::testing::Message() << "entity " << n);
    ASSERT_LT(n, entities.size());
    checkCommon(entities[n], GetParam().version);
  }
  EXPECT_EQ(n, entities.size());
  // The loop ends on any result but 1; this demands that the end is reported as 0, again on a
  // repeated call.
  EXPECT_EQ(dwg::readEntity(in), 0);
  EXPECT_FALSE(dwg::drawingDamaged()) << dwg::damageReason();
}

TEST_P(EntitySamples, BlockDefinitionsDecodeAsListed) {
  const testjson::Value& blocks = json["blocks"];
  ASSERT_EQ(dwg::rewindBlocks(in), 1);
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    SCOPED_TRACE(::testing::Message() << "block " << b);
    ASSERT_EQ(dwg::readBlock(in), 1);
    const testjson::Value& listed = blocks[b]["entities"];
    // Each block goes through readBlock, seekBlockEntities, the entity reads and endBlockEntities,
    // in that order.
    ASSERT_EQ(dwg::seekBlockEntities(in), 1);
    std::size_t n = 0;
    bool ended = false;
    // The two cheap conditions come first so that no entity is read after the ENDBLK or beyond the
    // listed ones.
    while (!ended && n < listed.size() && dwg::readEntity(in) == 1) {
      SCOPED_TRACE(::testing::Message() << "entity " << n);
      checkCommon(listed[n], GetParam().version);
      // The ENDBLK is itself listed, checked and counted: a block with nothing else in it ends
      // with n at 1.
      ended = dwg::lib().entity->type == dwg::entity::kEndblk;
      ++n;
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(n, listed.size());
    dwg::endBlockEntities(in);
  }
  EXPECT_FALSE(dwg::drawingDamaged()) << dwg::damageReason();
}

// The entities section copied entity by entity holds the bytes the writer must
// produce: those of the plain sample, or of the quirks sample's expected copy.
TEST_P(EntitySamples, CopiedEntitiesSectionIsTheExpectedBytes) {
  const SampleCase& c = GetParam();
  // The kind is wrapped in a std::string because == on two char pointers would compare addresses,
  // not text.
  const std::vector<uint8_t> expected =
      samples::bytes(sampleName(c) + (std::string(c.kind) == "quirks" ? ".expected.dwg" : ".dwg"));
  frame::TempDir dir;
  const std::string outPath = dir.file("OUT.DWG");
  const dwg::DrawingHandle out = dwg::createDrawing(outPath.c_str(), c.version, 0);
  ASSERT_NE(out, 0);
  // Set before the header is written, so the link to the source is in place for all the output
  // that follows.
  dwg::drawingInfo(out)->sourceHandle = in;
  ASSERT_NE(dwg::writeHeader(out, 1), 0);
  ASSERT_EQ(dwg::beginEntities(out), 1);
  const int32_t start = dwg::outputTell(*dwg::drawingRecord(out));
  ASSERT_EQ(dwg::rewindEntities(in), 1);
  int count = 0;
  while (dwg::readEntity(in) == 1) {
    // Reading fills the input buffer, while writeEntity takes extended data from the output
    // buffer, so the bytes must be moved between the two calls.
    if (dwg::lib().entity->hasExtendedData == 1) dwg::copyExtendedData();
    ASSERT_EQ(dwg::writeEntity(out), 1) << "entity " << count;
    ++count;
  }
  // Taken before finishDrawing, while the output record is still in use and nothing has been
  // written after the last entity.
  const int32_t end = dwg::outputTell(*dwg::drawingRecord(out));
  dwg::finishDrawing(out);
  EXPECT_FALSE(dwg::drawingDamaged()) << dwg::damageReason();
  const std::vector<uint8_t> written = frame::readFile(outPath);
  // The expected file states its own section bounds at offsets 20 and 24. Once both agree with the
  // positions noted while writing, the same offset can be compared in both files.
  ASSERT_EQ(start, static_cast<int32_t>(frame::getLong(expected, 20)));
  ASSERT_EQ(end, static_cast<int32_t>(frame::getLong(expected, 24)));
  ASSERT_LE(static_cast<std::size_t>(end), written.size());
  for (int32_t at = start; at < end; ++at) {
    if (written[static_cast<std::size_t>(at)] != expected[static_cast<std::size_t>(at)]) {
      // Shows up to 16 bytes from each file, fewer near its end, and stops there, since one
      // shifted byte would otherwise report nearly every later one.
      ADD_FAILURE() << "first difference at offset " << at << ": "
                    << toHex(written.data() + at, std::min<std::size_t>(16, written.size() - at))
                    << " instead of "
                    << toHex(expected.data() + at, std::min<std::size_t>(16, expected.size() - at));
      break;
    }
  }
}

const SampleCase kCases[] = {
    {dwg::AC1002, "plain"},  {dwg::AC1003, "plain"},  {dwg::AC1004, "plain"},
    {dwg::AC1006, "plain"},  {dwg::AC1009, "plain"},  {dwg::AC1002, "quirks"},
    {dwg::AC1003, "quirks"}, {dwg::AC1004, "quirks"}, {dwg::AC1006, "quirks"},
    {dwg::AC1009, "quirks"},
};
INSTANTIATE_TEST_SUITE_P(Samples, EntitySamples, ::testing::ValuesIn(kCases), caseName);

}  // namespace
