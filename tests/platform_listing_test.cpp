// The DOS layer's kept folder listings: a change by another program is seen at the
// next look-up, the layer's own changes at once, and in a folder that others keep
// changing a change of theirs within a second. Names are looked up in upper case
// while the host spells them in lower case, so every look-up goes through the
// listing (an exact spelling is found without it).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "hosts/forwarding_host.h"
#include "platform/dos.h"
#include "platform/host/host.h"
#include "platform_fixture.h"

namespace {

class ListingTest : public TempDirTest {
 protected:
  bool found(const std::string& dosName) { return !platform::resolveExisting(dosName.c_str()).empty(); }

  // Changes by "another program", each followed by a look-up: the first reading
  // and 32 readings for others' changes, each of which is seen. The folder is busy
  // after them (what others change next may go unseen for up to a second).
  void makeBusy() {
    for (int i = 0; i < 33; ++i) {
      const std::string name = "x" + std::to_string(i) + ".dwg";
      write(name);
      SCOPED_TRACE(name);
      EXPECT_TRUE(found("X" + std::to_string(i) + ".DWG"));
    }
  }
};

// Counts the host's look-ups of paths whose last component is spelled `last`.
class LookUpCountingHost : public test_host::ForwardingHost {
 public:
  explicit LookUpCountingHost(std::string last) : last_(std::move(last)) {}
  void done(test_host::Call call, const test_host::Args& a, int64_t) override {
    if ((call == test_host::Call::infoAt || call == test_host::Call::open) && a.path != nullptr &&
        a.path->size() >= last_.size() &&
        a.path->compare(a.path->size() - last_.size(), last_.size(), last_) == 0)
      ++count_;
  }
  int count() const { return count_; }

 private:
  std::string last_;
  int count_ = 0;
};

struct HostInUse {
  explicit HostInUse(platform::Host* host) : before(platform::useHost(host)) {}
  ~HostInUse() { platform::useHost(before); }
  platform::Host* before;
};

TEST_F(ListingTest, ChangesOfOtherProgramsAreSeenAtTheNextLookUp) {
  write("a.dwg");
  ASSERT_TRUE(found("A.DWG"));
  EXPECT_FALSE(found("B.DWG"));
  write("b.dwg");
  EXPECT_TRUE(found("B.DWG"));
  std::filesystem::rename(at("a.dwg"), at("c.dwg"));
  EXPECT_FALSE(found("A.DWG"));
  EXPECT_TRUE(found("C.DWG"));
  // A new sibling also changes how a new name is spelled.
  EXPECT_EQ(platform::resolveForCreate("D.BK1"), at("D.BK1"));
  write("d.dwg");
  EXPECT_EQ(platform::resolveForCreate("D.BK1"), at("d.bk1"));
}

TEST_F(ListingTest, BusyFolderSeesItsOwnChangesAtOnceAndOthersWithinASecond) {
  makeBusy();
  struct Step {
    const char* what;
    int (*run)();
    const char* gone;
    const char* present;
  };
  const Step steps[] = {
      {"rename", [] { return platform::renameFile("X1.DWG", "y1.dwg"); }, "X1.DWG", "Y1.DWG"},
      {"link", [] { return platform::linkFile("X2.DWG", "y2.dwg"); }, "", "Y2.DWG"},
      {"replace", [] { return platform::replaceFile("X3.DWG", "X4.DWG"); }, "X3.DWG", "X4.DWG"},
      {"delete", [] { return platform::deleteFile("X5.DWG"); }, "X5.DWG", "X6.DWG"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    write("other-" + std::string(step.what));  // another program keeps the folder changing
    ASSERT_EQ(step.run(), 0);
    if (*step.gone) {
      EXPECT_FALSE(found(step.gone));
    }
    EXPECT_TRUE(found(step.present));
  }
  std::FILE* created = platform::openStream("new.$$$", "w+b");
  ASSERT_NE(created, nullptr);
  std::fclose(created);
  EXPECT_TRUE(found("NEW.$$$"));

  write("late.dwg");
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  EXPECT_TRUE(found("LATE.DWG"));
}

// In a busy folder the recent listing answers for a name it holds, without a
// look-up of the name as spelled (here the upper-case DOS name of a lower-case
// file, which would fail); a name it does not hold is still looked for on the
// disk, so a file another program has just made under that exact spelling is
// found.
TEST_F(ListingTest, BusyFolderAnswersFromItsListingWithoutTryingTheSpellingAsGiven) {
  write("probe.dwg");
  if (std::filesystem::exists(at("PROBE.DWG")))
    GTEST_SKIP() << "this file system ignores case: an upper-case name is found as spelled, "
                    "so no look-up goes through the listing and the folder never becomes busy";
  makeBusy();
  write("other.dwg");  // another program changes the folder: the listing is not current
  {
    LookUpCountingHost host("X7.DWG");
    HostInUse using_(&host);
    const std::string path = platform::resolveExisting("X7.DWG");
    ASSERT_GE(path.size(), 6u);
    EXPECT_EQ(path.substr(path.size() - 6), "x7.dwg");
    EXPECT_EQ(host.count(), 0);
  }
  write("NEWER.DWG");
  {
    LookUpCountingHost host("NEWER.DWG");
    HostInUse using_(&host);
    EXPECT_TRUE(found("NEWER.DWG"));
    EXPECT_GT(host.count(), 0);
  }
  EXPECT_FALSE(found("NONE.DWG"));
}

}  // namespace
