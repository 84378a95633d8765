// The sample drawings: every one opens and its header variables, raw blocks and
// settings block equal those of its JSON file; and each one's header image,
// written again with the drawing as its source, equals the expected copy.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "dwg/library.h"
#include "format/header_layout.h"
#include "frame/library_state.h"
#include "frame_fixture.h"
#include "header_fixture.h"
#include "json.h"
#include "sample_names.h"
#include "samples.h"

namespace {

using dwg::HeaderVar;
using dwg::VarKind;

std::string hex(const uint8_t* p, std::size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

testjson::Value loadJson(const std::string& name) {
  std::ifstream in(samples::path(name));
  std::stringstream ss;
  ss << in.rdbuf();
  return testjson::Parser(ss.str()).parse();
}

// Names the JSON gives for the rows of a version: every row but the descriptors
// of the tables and the words the drawing only stores.
std::set<std::string> rowNames(int version) {
  std::set<std::string> names;
  for (const HeaderVar& v : dwg::kHeaderVars) {
    if (v.kind == VarKind::Descriptor || v.kind == VarKind::StoredWord) continue;
    if (version >= v.when.minVersion && version <= v.when.maxVersion) names.insert(v.name);
  }
  return names;
}

const HeaderVar* rowNamed(const std::string& name) {
  for (const HeaderVar& v : dwg::kHeaderVars)
    if (name == v.name) return &v;
  return nullptr;
}

void expectNear(double got, const testjson::Value& want) {
  EXPECT_NEAR(got, want.number, std::max(1e-6, std::fabs(want.number) * 1e-9));
}

int64_t integerOf(const HeaderVar& v, const uint8_t* f, int i) {
  switch (v.kind) {
    case VarKind::Byte: return f[0];
    case VarKind::Long: {
      int32_t l;
      std::memcpy(&l, f, 4);
      return l;
    }
    default: {
      int16_t w;
      std::memcpy(&w, f + 2 * i, 2);
      return w;
    }
  }
}

void checkVariable(const HeaderVar& v, const testjson::Value& want, const dwg::HeaderRecord& h,
                   const dwg::DrawingRecord& d) {
  const auto* f = reinterpret_cast<const uint8_t*>(&h) + v.field;
  switch (v.kind) {
    case VarKind::Real:
      for (int i = 0; i < v.count; ++i) {
        double r;
        std::memcpy(&r, f + 8 * i, 8);
        expectNear(r, v.count == 1 ? want : want[static_cast<std::size_t>(i)]);
      }
      return;
    case VarKind::Text:
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(f), strnlen(reinterpret_cast<const char*>(f), v.width)),
                want.text);
      return;
    case VarKind::Bytes: EXPECT_EQ(hex(f, v.width), want.text); return;
    case VarKind::MenuHead:
    case VarKind::MenuTail: EXPECT_EQ(std::string(h.menuName), want.text); return;
    case VarKind::Raw:
      EXPECT_EQ(hex(reinterpret_cast<const uint8_t*>(&d.raw) + v.field, v.width), want.text);
      return;
    case VarKind::Descriptor512: {
      uint8_t b[6];
      dwg::TableDescriptor t = d.dir.ac1006Descriptor;
      std::memcpy(b, &t.recordSize, 2);
      std::memcpy(b + 2, &t.count, 4);
      EXPECT_EQ(hex(b, 6), want.text);
      return;
    }
    default:
      if (v.kind == VarKind::Word && v.count > 1) {
        for (int i = 0; i < v.count; ++i) EXPECT_EQ(integerOf(v, f, i), want[static_cast<std::size_t>(i)].number);
      } else {
        EXPECT_EQ(integerOf(v, f, 0), want.number);
      }
  }
}

struct Opened {
  frame::LibraryRun lib;
  dwg::DrawingHandle handle = 0;
  explicit Opened(const std::string& name) {
    dwg::resetDrawingDefaults();
    handle = dwg::openDrawing(samples::path(name).c_str());
  }
};

class HeaderSamples : public ::testing::TestWithParam<std::string> {};

TEST_P(HeaderSamples, HeaderVariablesEqualTheJsonFile) {
  TALVIREN_REQUIRE_SAMPLES();
  const std::string base = GetParam();
  Opened o(base + ".dwg");
  ASSERT_NE(o.handle, 0) << dwg::damageReason();
  const dwg::DrawingRecord& d = *dwg::drawingRecord(o.handle);
  const int version = o.lib.infoTable[o.handle]->version;
  testjson::Value json = loadJson(base + ".json");
  const testjson::Value& header = json["header"];

  std::set<std::string> keys;
  for (const auto& [name, want] : header.fields) {
    SCOPED_TRACE(name);
    keys.insert(name);
    if (name == "settings") {
      // The JSON leaves the level byte (0x11) to the writer.
      uint8_t block[14];
      std::memcpy(block, d.dir.settingsBlock, 14);
      block[0x11 - 6] = 0;
      EXPECT_EQ(hex(block, 14), want.text);
      continue;
    }
    const HeaderVar* v = rowNamed(name);
    ASSERT_NE(v, nullptr);
    checkVariable(*v, want, *o.lib.header, d);
  }
  keys.erase("settings");
  std::set<std::string> rows = rowNames(version);
  rows.erase("hdr635");  // the JSON leaves out what the VX writer sets again in a copy
  for (const std::string& k : keys) EXPECT_TRUE(rows.count(k)) << "the JSON has " << k;
  for (const std::string& r : rows) EXPECT_TRUE(keys.count(r)) << "the JSON lacks " << r;
  EXPECT_FALSE(dwg::drawingDamaged()) << dwg::damageReason();
}

// The header image written from an opened sample equals the header of the copy
// the sample's makers expect, except the places that finishDrawing and the
// writers of later sections fill in.
TEST_P(HeaderSamples, HeaderImageWrittenFromTheDrawingEqualsTheExpectedCopy) {
  TALVIREN_REQUIRE_SAMPLES();
  const std::string base = GetParam();
  const bool quirks = base.find("quirks") != std::string::npos;
  Opened o(base + ".dwg");
  ASSERT_NE(o.handle, 0) << dwg::damageReason();
  const int version = o.lib.infoTable[o.handle]->version;
  std::vector<uint8_t> expected = samples::bytes(quirks ? base + ".expected.dwg" : base + ".dwg");
  auto out = headertest::encode(*o.lib.header, version, dwg::drawingRecord(o.handle));
  ASSERT_TRUE(out->ok);
  std::vector<bool> skip(out->length, false);
  auto leave = [&](int from, int n) {
    for (int i = from; i < from + n && i < static_cast<int>(skip.size()); ++i) skip[i] = true;
  };
  leave(0, 6);
  leave(0x14, 0x5E - 0x14);
  for (const HeaderVar& v : dwg::kHeaderVars)
    if (v.kind == VarKind::Descriptor) leave(v.offset, 10);
  if (version == dwg::AC1009) {
    leave(0x4EE, 8);  // the handle seed, advanced by placeholder blocks
    leave(0x635, 2);  // set by the VX writer
    leave(0x6BD, 2);  // the header CRC
  }
  ASSERT_GE(expected.size(), out->length);
  for (std::size_t i = 0; i < out->length; ++i) {
    if (!skip[i] && out->img.b[i] != expected[i]) ADD_FAILURE() << "byte 0x" << std::hex << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Samples, HeaderSamples, ::testing::ValuesIn(samples::drawingNames()), samples::testName);

}  // namespace
