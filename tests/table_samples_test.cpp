// The table records of every sample drawing, taken straight from the file bytes
// through the table descriptors: each decodes to the entry its JSON file lists, and
// encoding it again gives the record the copy must hold (the plain sample itself,
// or the expected copy of the quirks sample).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "frame_fixture.h"
#include "json.h"
#include "samples.h"
#include "table_test_util.h"
#include "tables/table_codec.h"

namespace {

using dwg::Table;
using tabletest::Bytes;

// The version number does double duty: it picks the name in samples::versions() and is passed to
// the dwg functions as the drawing version, so the two numberings must agree.
struct SampleCase {
  int16_t version;
  const char* kind;  // "plain" or "quirks"
};

// GoogleTest finds this through the argument's namespace, so it must stay beside SampleCase;
// without it a failing case would print as raw bytes.
void PrintTo(const SampleCase& c, std::ostream* os) { *os << c.version << " " << c.kind; }

// GoogleTest needs unique names of letters, digits and underscores, hence the underscore here
// where the sample file names use a hyphen.
std::string caseName(const testing::TestParamInfo<SampleCase>& info) {
  return samples::versions()[static_cast<std::size_t>(info.param.version)] + "_" + info.param.kind;
}

// The fixed part of the tolerance keeps values near zero comparable and the relative part grows
// with large ones: 0 allows 0.001, while 1000000 allows 1.001.
void expectNear(double expected, double actual, const std::string& what) {
  double tolerance = 1e-3 + 1e-6 * std::fabs(expected);
  EXPECT_NEAR(expected, actual, tolerance) << what;
}

// Stops at the first zero byte, so whatever lies behind the terminator in a text field is not
// compared here.
std::string textOf(const char* s) { return std::string(s); }

// A template because each table's layout is a type of its own; all it needs from E is the members
// name, flag and refIndex.
template <class E>
void checkFrame(const testjson::Value& json, int16_t version, const E& e) {
  EXPECT_EQ(json["name"].text, textOf(e.name));
  EXPECT_EQ(static_cast<int>(json["flag"].number), static_cast<int>(e.flag));
  if (json.has("refIndex")) {
    EXPECT_EQ(static_cast<int>(json["refIndex"].number), e.refIndex);
  } else {
    // Without a listed reference the entry must hold -1 before "AC1009", and 0 from that version
    // on.
    EXPECT_EQ(version < dwg::AC1009 ? -1 : 0, e.refIndex) << "refIndex missing from the JSON";
  }
}

// Looks the JSON key up as a field of the table's layout and compares by the field's kind. A
// failed ASSERT leaves only this function, so the caller goes on with the next key.
void checkField(Table t, const std::string& key, const testjson::Value& value, dwg::TableEntry& e) {
  SCOPED_TRACE(key);
  uint8_t* layout = tabletest::layoutBytes(e, t);
  // Dash lengths go first because their number varies: the list must be as long as dashCount, not
  // as the whole array. With dashCount 2, only two values are listed and compared.
  if (t == Table::Ltype && key == "dashLengths") {
    ASSERT_EQ(value.size(), static_cast<std::size_t>(e.ltype.dashCount));
    for (std::size_t i = 0; i < value.size(); ++i) expectNear(value[i].number, e.ltype.dashLengths[i], key);
    return;
  }
  const dwg::FieldLayout* f = tabletest::findField(t, key);
  ASSERT_NE(f, nullptr) << "no field " << key;
  if (f->kind == dwg::FieldKind::Text) {
    EXPECT_EQ(value.text, textOf(reinterpret_cast<const char*>(layout + f->member)));
  } else if (value.kind == testjson::Value::Array) {
    // Array elements are 8 bytes wide, so a list of 3 numbers needs a field of width 24. The check
    // also keeps the index below within the field.
    ASSERT_EQ(value.size() * 8, f->width());
    for (std::size_t i = 0; i < value.size(); ++i) expectNear(value[i].number, tabletest::fieldNumber(layout, *f, i), key);
  } else {
    expectNear(value.number, tabletest::fieldNumber(layout, *f), key);
  }
}

template <class E>
bool erasedOf(const E& e) {
  return e.erased != 0;
}

// The switch has no default, so a compiler can warn when a new Table value is not handled; Vx has
// no entry here and counts as not erased.
bool entryErased(Table t, const dwg::TableEntry& e) {
  switch (t) {
    case Table::Block: return erasedOf(e.block);
    case Table::Layer: return erasedOf(e.layer);
    case Table::Style: return erasedOf(e.style);
    case Table::Ltype: return erasedOf(e.ltype);
    case Table::View: return erasedOf(e.view);
    case Table::Ucs: return erasedOf(e.ucs);
    case Table::Vport: return erasedOf(e.vport);
    case Table::Appid: return erasedOf(e.appid);
    case Table::Dimstyle: return erasedOf(e.dimstyle);
    case Table::Vx: break;
  }
  return false;
}

// The record is needed only for erased entries, whose listed flag is compared with the file byte.
// For live entries the decoded fields are compared with the JSON.
void checkEntry(Table t, int16_t version, const testjson::Value& json, const Bytes& record, dwg::TableEntry& e) {
  bool erased = json.has("erased") && json["erased"].boolean;
  // Must come first: when the two disagree, the function returns before comparing fields that
  // would mean nothing.
  ASSERT_EQ(erased, entryErased(t, e));
  if (erased) {
    // An erased entry lists the flag byte of its record.
    EXPECT_EQ(static_cast<int>(json["flag"].number), record.at(0));
    // The VIEW entry keeps the record's flag byte even when erased, so it can be checked as well.
    if (t == Table::View) {
      EXPECT_EQ(record.at(0), e.view.flag);
    }
    return;
  }
  switch (t) {
    case Table::Block: checkFrame(json, version, e.block); break;
    case Table::Layer: checkFrame(json, version, e.layer); break;
    case Table::Style: checkFrame(json, version, e.style); break;
    case Table::Ltype: checkFrame(json, version, e.ltype); break;
    case Table::View: checkFrame(json, version, e.view); break;
    case Table::Ucs: checkFrame(json, version, e.ucs); break;
    case Table::Vport: checkFrame(json, version, e.vport); break;
    case Table::Appid: checkFrame(json, version, e.appid); break;
    case Table::Dimstyle: checkFrame(json, version, e.dimstyle); break;
    case Table::Vx: break;
  }
  // The JSON keys drive the loop, so a field the JSON omits goes unchecked. The four keys left out
  // were dealt with above.
  for (const auto& [key, value] : json.fields)
    if (key != "name" && key != "flag" && key != "refIndex" && key != "erased") checkField(t, key, value, e);
}

// BLOCK records are compared without the entity offset and the CRC, which the
// block-definition writer fills in after writeBlock.
void expectCopyRecord(Table t, int16_t version, Bytes written, Bytes expected) {
  // Sizes must match before the same offsets are blanked in both.
  ASSERT_EQ(written.size(), expected.size());
  if (t == Table::Block) {
    for (Bytes* b : {&written, &expected}) {
      std::fill_n(b->begin() + static_cast<std::ptrdiff_t>(dwg::blockEntityOffsetAt(version)), 4, 0);
      if (dwg::hasRecordCrc(version)) std::fill(b->end() - 2, b->end(), 0);
    }
  }
  EXPECT_EQ(expected, written);
}

class TableSamples : public testing::TestWithParam<SampleCase> {};

TEST_P(TableSamples, RecordsDecodeAsListedAndEncodeAsCopied) {
  TALVIREN_REQUIRE_SAMPLES();
  const SampleCase& c = GetParam();
  std::string base = samples::versions()[static_cast<std::size_t>(c.version)] + "-" + c.kind;
  Bytes file = samples::bytes(base + ".dwg");
  // A plain sample must encode back to its own bytes; a quirks sample is held against a separate
  // expected copy.
  Bytes copy = std::string(c.kind) == "plain" ? file : samples::bytes(base + ".expected.dwg");
  testjson::Value tables = testjson::load(samples::path(base + ".json"))["tables"];
  int checked = 0;
  for (int ti = 0; ti < dwg::kEntryTableCount; ++ti) {
    Table t = static_cast<Table>(ti);
    const dwg::TableLayout& layout = dwg::tableLayout(t);
    SCOPED_TRACE(dwg::tableFacts(layout.table).name);
    // A table newer than the version must be absent from the JSON too, and its descriptor is not
    // read.
    if (c.version < dwg::firstVersionOf(layout.table)) {
      EXPECT_FALSE(tables.has(dwg::tableFacts(layout.table).name));
      continue;
    }
    const testjson::Value& entries = tables[dwg::tableFacts(layout.table).name];
    tabletest::Descriptor in = tabletest::readDescriptor(file, t, c.version);
    tabletest::Descriptor out = tabletest::readDescriptor(copy, t, c.version);
    ASSERT_EQ(entries.size(), in.count);
    ASSERT_EQ(in.count, out.count);
    // Only the copy's record size must equal the version's standard size. The input's records are
    // cut by the size in its own descriptor, which may differ.
    uint16_t size = dwg::recordSizeOf(c.version, t);
    ASSERT_EQ(size, out.recordSize);
    // One entry serves the whole table and is cleared only here, so each decode works on what the
    // previous record left, as with the library's shared TableEntry.
    dwg::TableEntry entry{};
    dwg::clearTableLayout(t, entry);
    for (std::size_t i = 0; i < in.count; ++i) {
      SCOPED_TRACE("entry " + std::to_string(i));
      Bytes record = tabletest::recordOf(file, in, i);
      // The decoder wants a place for the offset; the value is not checked here.
      int32_t entityOffset = -1;
      ASSERT_TRUE(dwg::decodeTableRecord(t, c.version, dwg::ReadCursor(record.data(), record.size()), entry,
                                         &entityOffset));
      checkEntry(t, c.version, entries[i], record, entry);
      Bytes written(size);
      // Encodes the entry just as decoding left it, so a field lost on the way in shows up as a
      // byte difference.
      ASSERT_TRUE(dwg::encodeTableRecord(t, c.version, entry, written.data(), size));
      expectCopyRecord(t, c.version, written, tabletest::recordOf(copy, out, i));
      ++checked;
    }
  }
  // Guards against a pass without work: if the tables came out empty on both sides, the loops
  // would check nothing and still succeed.
  EXPECT_GT(checked, 20);
}

using Op = int16_t (*)(dwg::DrawingHandle);
// Indexed by the numeric value of Table, so this and kRead must keep the enum's order: BLOCK,
// LAYER, STYLE and so on to DIMSTYLE.
const Op kRewind[dwg::kEntryTableCount] = {dwg::rewindBlocks, dwg::rewindLayers, dwg::rewindStyles,
                                           dwg::rewindLtypes, dwg::rewindViews,  dwg::rewindUcss,
                                           dwg::rewindVports, dwg::rewindAppids, dwg::rewindDimstyles};
const Op kRead[dwg::kEntryTableCount] = {dwg::readBlock, dwg::readLayer, dwg::readStyle,
                                         dwg::readLtype, dwg::readView,  dwg::readUcs,
                                         dwg::readVport, dwg::readAppid, dwg::readDimstyle};

// The same through openDrawing and the table readers, with pages small enough
// that records straddle them.
TEST_P(TableSamples, TablesReadThroughTheLibraryAsListed) {
  TALVIREN_REQUIRE_SAMPLES();
  const SampleCase& c = GetParam();
  std::string base = samples::versions()[static_cast<std::size_t>(c.version)] + "-" + c.kind;
  Bytes file = samples::bytes(base + ".dwg");
  testjson::Value tables = testjson::load(samples::path(base + ".json"))["tables"];
  // Must exist before openDrawing, since the info table and the table entry used below are reached
  // through it.
  frame::LibraryRun run(4, 128);
  ASSERT_TRUE(run.ok);
  dwg::DrawingHandle h = dwg::openDrawing(samples::path(base + ".dwg").c_str());
  ASSERT_NE(0, h) << dwg::LibraryStatus << " " << dwg::damageReason();
  const dwg::DrawingInfo& info = *run.infoTable[h];
  for (int ti = 0; ti < dwg::kEntryTableCount; ++ti) {
    Table t = static_cast<Table>(ti);
    const dwg::TableLayout& layout = dwg::tableLayout(t);
    SCOPED_TRACE(dwg::tableFacts(layout.table).name);
    if (c.version < dwg::firstVersionOf(layout.table)) {
      EXPECT_EQ(0, info.entryCounts[dwg::entryCountSlot(t)]);
      continue;
    }
    const testjson::Value& entries = tables[dwg::tableFacts(layout.table).name];
    // With the counts equal, the loop below asks for exactly as many records as the drawing holds.
    ASSERT_EQ(static_cast<int32_t>(entries.size()), info.entryCounts[dwg::entryCountSlot(t)]);
    // The descriptor gives access to the raw records, so erased entries can be checked against
    // their flag byte in the file.
    tabletest::Descriptor in = tabletest::readDescriptor(file, t, c.version);
    // The reads carry no index: after the rewind each call must deliver the next record, which is
    // what pairs it with entries[i].
    ASSERT_EQ(1, kRewind[ti](h));
    for (std::size_t i = 0; i < entries.size(); ++i) {
      SCOPED_TRACE("entry " + std::to_string(i));
      ASSERT_EQ(1, kRead[ti](h));
      checkEntry(t, c.version, entries[i], tabletest::recordOf(file, in, i), *run.tableEntry);
    }
  }
  // Asked after the last read, so damage noted while reading any of the tables fails the test.
  EXPECT_FALSE(dwg::drawingDamaged()) << dwg::damageReason();
}

// Each of the five version numbers runs with both kinds, giving ten cases per test.
INSTANTIATE_TEST_SUITE_P(AllSamples, TableSamples,
                         testing::Values(SampleCase{0, "plain"}, SampleCase{0, "quirks"}, SampleCase{1, "plain"},
                                         SampleCase{1, "quirks"}, SampleCase{2, "plain"}, SampleCase{2, "quirks"},
                                         SampleCase{3, "plain"}, SampleCase{3, "quirks"}, SampleCase{4, "plain"},
                                         SampleCase{4, "quirks"}),
                         caseName);

}  // namespace
