// The String class: construction, copies, operators, sub-strings, stream input,
// and the assertions with their exact texts, line numbers and exit status 3.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "death_message.h"
#include "support/memory.h"
#include "support/string2.h"

using support::String;

namespace {

// An allocator that serves `allowed` blocks and then fails; it records the sizes.
int allowedBlocks = 0;
std::vector<std::size_t> requestedSizes;
void* countingAllocator(std::size_t size) {
  requestedSizes.push_back(size);
  // The size is recorded before this check, so refused requests are listed too. With 0 allowed,
  // the first call compares 0, fails and leaves -1, so later calls fail as well.
  if (allowedBlocks-- <= 0) return nullptr;
  return std::malloc(size);
}
// Scopes share the two globals above and must not be nested: an inner one would reset the count,
// and its end would take the allocator away from the outer one.
struct AllocatorScope {
  explicit AllocatorScope(int allowed) {
    allowedBlocks = allowed;
    requestedSizes.clear();
    support::setBlockAllocator(countingAllocator);
  }
  ~AllocatorScope() { support::setBlockAllocator(nullptr); }
};

std::string assertionText(const char* expression, int line) {
  return "Assertion failed: " + std::string(expression) + ", file STRING2.CPP, line " +
         std::to_string(line) + "\n";
}

}  // namespace

TEST(StringTest, EmptyTextHasLengthZeroAndOneByteBlock) {
  AllocatorScope scope(10);
  String s("");
  EXPECT_EQ(s.size(), 0);
  EXPECT_TRUE(!s);
  EXPECT_STREQ(s.c_str(), "");
  // Checked before the last line builds another String, which would add a request. The single byte
  // is the terminator. ASSERT stops the test here so that the index below can't reach into an
  // empty list.
  ASSERT_EQ(requestedSizes.size(), 1u);
  EXPECT_EQ(requestedSizes[0], 1u);
  EXPECT_FALSE(!String("a"));
}

TEST(StringTest, CopiesOwnTheirText) {
  String a("PLAN");
  String b(a);
  String c("x");
  c = a;
  // If b shared its block with a, this write would make a read "CLAN" too.
  b[0] = 'C';
  EXPECT_STREQ(a.c_str(), "PLAN");
  EXPECT_STREQ(b.c_str(), "CLAN");
  EXPECT_STREQ(c.c_str(), "PLAN");
  EXPECT_EQ(c.size(), 4);
}

TEST(StringTest, SelfAssignmentIsReportedAndChangesNothing) {
  String a("KEEP");
  String& same = a;
  testing::internal::CaptureStdout();
  a = same;
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Attempted assignment of a String to itself\n");
  EXPECT_STREQ(a.c_str(), "KEEP");
}

TEST(StringTest, AppendingToItselfDoublesTheText) {
  String a("AB");
  // The right operand is also the target, so its text must stay readable until it has been copied
  // twice; releasing the old block first would lose it.
  a += a;
  EXPECT_STREQ(a.c_str(), "ABAB");
  EXPECT_EQ(a.size(), 4);
  a += String("C");
  EXPECT_STREQ(a.c_str(), "ABABC");
}

TEST(StringTest, ComparisonsAreByteOrderOfUnsignedValues) {
  struct Row {
    const char* left;
    const char* right;
    int order;  // sign of left - right
  };
  // 0xE9 is 233 and 'z' is 122, but a signed char would hold 0xE9 as -23 and reverse the last row.
  const Row rows[] = {
      {"abc", "abc", 0}, {"abc", "abd", -1}, {"ab", "abc", -1},
      {"b", "abc", 1},   {"a", "A", 1},      {"\xE9", "z", 1},  // 0xE9 above 'z' as unsigned
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.left) + " vs " + row.right);
    String l(row.left), r(row.right);
    EXPECT_EQ(l == r, row.order == 0);
    EXPECT_EQ(l != r, row.order != 0);
    EXPECT_EQ(l < r, row.order < 0);
    EXPECT_EQ(l > r, row.order > 0);
    EXPECT_EQ(l <= r, row.order <= 0);
    EXPECT_EQ(l >= r, row.order >= 0);
  }
}

TEST(StringTest, SubStrings) {
  struct Row {
    int16_t index, subLength;
    const char* expected;
  };
  // A length of 0 means up to the end, and one past the end is cut: from index 1, both 0 and 9
  // give the four characters "ELLO".
  const Row rows[] = {{1, 2, "EL"}, {1, 0, "ELLO"}, {1, 9, "ELLO"}, {0, 5, "HELLO"}, {4, 1, "O"}};
  const String hello("HELLO");
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.index) + "," + std::to_string(row.subLength));
    String sub = hello(row.index, row.subLength);
    EXPECT_STREQ(sub.c_str(), row.expected);
    EXPECT_EQ(sub.size(), static_cast<int16_t>(std::strlen(row.expected)));
  }
}

TEST(StringTest, StreamReadsWordsOfAtMost99Characters) {
  std::istringstream in("  word1 word2");
  String s;
  in >> s;
  EXPECT_STREQ(s.c_str(), "word1");
  in >> s;
  EXPECT_STREQ(s.c_str(), "word2");

  std::istringstream longWord(std::string(150, 'w'));
  // The first read stops after 99 of the 150 characters and leaves the other 51 in the stream for
  // the next read.
  longWord >> s;
  EXPECT_EQ(s.size(), 99);
  longWord >> s;
  EXPECT_EQ(s.size(), 51);

  std::ostringstream out;
  out << String("shown");
  EXPECT_EQ(out.str(), "shown");
}

TEST(StringTest, TextLongerThanTheLengthCountIsCut) {
  // The expected sizes hold only while kMaxLength is at most 40000. The text is then already full,
  // so the append below must drop all four characters.
  std::string huge(40000, 'x');
  String s(huge.c_str());
  EXPECT_EQ(s.size(), String::kMaxLength);
  s += String("more");
  EXPECT_EQ(s.size(), String::kMaxLength);
  EXPECT_EQ(std::strlen(s.c_str()), static_cast<std::size_t>(String::kMaxLength));
}

// Every assertion: the statement, the reported expression and line.
struct AssertionRow {
  const char* name;
  std::function<void()> statement;
  const char* expression;
  // The line the message reports, which is compared exactly; it refers to STRING2.CPP, not to this
  // table.
  int line;
};

class StringAssertionTest : public testing::TestWithParam<AssertionRow> {};

TEST_P(StringAssertionTest, ReportsExpressionFileAndLineAndExitsWith3) {
  const AssertionRow& row = GetParam();
  // The statement runs in a child process, so neither its exit nor its allocator reaches later
  // tests. The anchors allow no other text on stderr around the message.
  EXPECT_EXIT(row.statement(), testing::ExitedWithCode(3),
              "^" + literalPattern(assertionText(row.expression, row.line)) + "$");
}

INSTANTIATE_TEST_SUITE_P(
    Assertions, StringAssertionTest,
    testing::Values(
        AssertionRow{"Construct", [] { AllocatorScope s(0); String a("x"); }, "sPtr != 0", 15},
        AssertionRow{"Copy",
                     [] {
                       String a("x");
                       AllocatorScope s(0);
                       String b(a);
                     },
                     "sPtr != 0", 25},
        AssertionRow{"Assign",
                     [] {
                       String a("x"), b("y");
                       AllocatorScope s(0);
                       b = a;
                     },
                     "sPtr != 0", 45},
        AssertionRow{"Append",
                     [] {
                       String a("x");
                       AllocatorScope s(0);
                       a += a;
                     },
                     "sPtr != 0", 60},
        AssertionRow{"IndexPastEnd",
                     [] {
                       String a("HELLO");
                       a[5] = 'x';
                     },
                     "subscript >= 0 && subscript < length", 100},
        AssertionRow{"IndexNegative",
                     [] {
                       const String a("HELLO");
                       (void)a[-1];
                     },
                     "subscript >= 0 && subscript < length", 100},
        AssertionRow{"SubIndexPastEnd", [] { String("HELLO")(5, 1); },
                     "index >= 0 && index < length && subLength >= 0", 110},
        AssertionRow{"SubOfEmpty", [] { String("")(0, 0); },
                     "index >= 0 && index < length && subLength >= 0", 110},
        AssertionRow{"SubNegativeLength", [] { String("HELLO")(1, -1); },
                     "index >= 0 && index < length && subLength >= 0", 110},
        AssertionRow{"SubBlock",
                     [] {
                       String a("HELLO");
                       AllocatorScope s(0);
                       a(1, 2);
                     },
                     "sub.sPtr != 0", 123}),
    [](const testing::TestParamInfo<AssertionRow>& info) { return std::string(info.param.name); });
