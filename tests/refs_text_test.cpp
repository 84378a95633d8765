// The texts of reports, plans and change logs: code page 437 in UTF-8 and
// RFC 4180 records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/code_page.h"
#include "support/csv_text.h"

namespace {

TEST(CodePageTest, EveryByteComesBackExactly) {
  std::string bytes;
  // Byte 0 is left out because the third test expects a zero character to be refused on the way
  // back.
  for (int b = 1; b < 256; ++b) bytes += static_cast<char>(b);
  const std::string text = support::codePageToUtf8(bytes);
  // The result is an optional, so a refusal compares unequal and fails here too.
  EXPECT_EQ(support::utf8ToCodePage(text), bytes);
  // Control bytes are shown as signs, never as themselves.
  for (char c : text) EXPECT_FALSE(c > 0 && c < 0x20) << static_cast<int>(c);
}

TEST(CodePageTest, KnownCharacters) {
  struct Case {
    std::string bytes, text;
  };
  // 0x01 and 0x7F are control codes in ASCII but have printable signs in this code page.
  for (const Case& c : {Case{"C:\\FONTS\\ROMANS.SHX", "C:\\FONTS\\ROMANS.SHX"}, Case{"\x82", "\xC3\xA9"},
                        Case{"\x01", "\xE2\x98\xBA"}, Case{"\x7F", "\xE2\x8C\x82"}, Case{"\xB0", "\xE2\x96\x91"}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(support::codePageToUtf8(c.bytes), c.text);
    EXPECT_EQ(support::utf8ToCodePage(c.text), c.bytes);
  }
}

TEST(CodePageTest, RefusesWhatNoByteShows) {
  // A raw 0x01 is refused because byte 1 is written as a sign. The last three are malformed UTF-8:
  // a lead byte alone, an overlong slash, and a byte that UTF-8 never uses.
  for (const std::string& text : std::vector<std::string>{"\xE2\x82\xAC" /* euro sign */, "\x01", std::string(1, '\0'), "\xC3", "\xC0\xAF",
                                 "\xFF"})
    EXPECT_FALSE(support::utf8ToCodePage(text).has_value()) << text;
}

TEST(CsvTest, FieldsAreQuotedWhereNeededAndReadBack) {
  const std::vector<std::string> fields = {"plain", "a,b", "say \"x\"", " lead", "", "C:\\A\\B"};
  const std::string record = support::csvRecord(fields);
  EXPECT_EQ(record, "plain,\"a,b\",\"say \"\"x\"\"\",\" lead\",,C:\\A\\B\r\n");
  const auto records = support::readCsv("\xEF\xBB\xBF" + record + "\n" + record);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].fields, fields);
  EXPECT_EQ(records[1].line, 3);
  EXPECT_EQ(records[1].fields, fields);
}

TEST(CsvTest, BrokenLinesAreErrorsOfTheirOwnLine) {
  const auto records = support::readCsv("a,\"b\nc,d\ne,f\"g\nh,\"i\"j\n");
  ASSERT_EQ(records.size(), 4u);
  EXPECT_FALSE(records[0].error.empty());
  EXPECT_EQ(records[0].fields, std::vector<std::string>{"a"});
  EXPECT_TRUE(records[1].error.empty());
  EXPECT_FALSE(records[2].error.empty());
  EXPECT_FALSE(records[3].error.empty());
  EXPECT_EQ(records[3].line, 4);
}

}  // namespace
