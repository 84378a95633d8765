// NameList: order of addition, duplicates without regard to case, stored indices,
// and the failed flag when memory runs out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/memory.h"
#include "support/name_list.h"

using support::NameList;

namespace {
int blocksLeft = 0;
void* limitedAllocator(std::size_t size) { return blocksLeft-- > 0 ? std::malloc(size) : nullptr; }
struct LimitedMemory {
  explicit LimitedMemory(int blocks) {
    blocksLeft = blocks;
    support::setBlockAllocator(limitedAllocator);
  }
  ~LimitedMemory() { support::setBlockAllocator(nullptr); }
};
}  // namespace

TEST(NameListTest, DuplicatesIgnoringCaseAreAddedOnce) {
  NameList list;
  EXPECT_EQ(list.add("PLAN.DWG"), 0);
  EXPECT_EQ(list.add("plan.dwg"), 0);
  EXPECT_EQ(list.add("SITE.DWG"), 1);
  EXPECT_EQ(list.count(), 2);
  EXPECT_STREQ(list.get(1), "SITE.DWG");
  EXPECT_STREQ(list.get(0), "PLAN.DWG");
  EXPECT_EQ(list.get(2), nullptr);
  EXPECT_EQ(list.get(-1), nullptr);
  EXPECT_TRUE(list.contains("Site.Dwg"));
  EXPECT_FALSE(list.contains("SITE"));
}

TEST(NameListTest, OnlyLettersAToZAreFolded) {
  NameList list;
  list.add("\xC9TAGE.DWG");  // upper-case E acute in Latin-1
  EXPECT_EQ(list.add("\xE9TAGE.DWG"), 1);
  EXPECT_EQ(list.count(), 2);
  EXPECT_EQ(list.add(""), 2);
  EXPECT_EQ(list.add(""), 2);
}

TEST(NameListTest, SortKeepsStoredIndices) {
  NameList list;
  list.add("b");
  list.add("a");
  list.add("B");
  list.sort();
  EXPECT_STREQ(list.get(0), "b");
  EXPECT_STREQ(list.get(1), "a");
  EXPECT_EQ(list.count(), 2);
  // After the sort a text already held answers its new position, and is not added.
  EXPECT_EQ(list.add("A"), 0);
  EXPECT_EQ(list.add("B"), 1);
  EXPECT_EQ(list.count(), 2);
  EXPECT_TRUE(list.contains("a"));
}

TEST(NameListTest, ListOfTensOfThousandsOfNames) {
  NameList list;
  for (int i = 0; i < 20000; ++i) list.add(("C:PLAN" + std::to_string(i) + ".DWG").c_str());
  for (int i = 0; i < 20000; i += 7) list.add(("c:plan" + std::to_string(i) + ".dwg").c_str());
  ASSERT_EQ(list.count(), 20000);
  EXPECT_STREQ(list.get(19999), "C:PLAN19999.DWG");
  EXPECT_TRUE(list.contains("C:PLAN12345.DWG"));
  EXPECT_FALSE(list.contains("C:PLAN20000.DWG"));
}

TEST(NameListTest, ClearEmptiesTheList) {
  NameList list;
  list.add("A");
  list.clear();
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(list.get(0), nullptr);
  EXPECT_EQ(list.add("B"), 0);
}

TEST(NameListTest, FailedGrowthOrCopyStopsAdding) {
  struct Row {
    int blocks;        // blocks the allocator serves before failing
    int16_t answer;    // answer of the add that fails
    int16_t countAfter;
  };
  // Each add takes two blocks: the grown array, then the copy of the text.
  const Row rows[] = {{2, 0, 1}, {3, 1, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.blocks);
    NameList list;
    {
      LimitedMemory memory(row.blocks);
      EXPECT_EQ(list.add("FIRST"), 0);
      EXPECT_EQ(list.add("SECOND"), row.answer);
    }
    EXPECT_TRUE(list.failed());
    EXPECT_EQ(list.count(), row.countAfter);
    EXPECT_EQ(list.add("THIRD"), 0);
    EXPECT_EQ(list.count(), row.countAfter);
    EXPECT_STREQ(list.get(0), "FIRST");
    list.clear();
    EXPECT_TRUE(list.failed());
  }
}
