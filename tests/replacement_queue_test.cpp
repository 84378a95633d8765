// The drawings waiting for their new copy to reach the disk: which names make a
// drawing wait for the others, and the batch's outcome with copies in flight (each
// drawing its own new copy, every copy in place at the end or at a stop).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "batch_fixture.h"
#include "driver/replacement_queue.h"

namespace {

using Files = std::set<std::string>;

// The names are copied without a length check, so each literal must fit its array in DrawingNames.
driver::DrawingNames namesOf(const char* drawing, const char* temp, const char* backup) {
  driver::DrawingNames names;
  std::strcpy(names.drawingPath, drawing);
  std::strcpy(names.tempPath, temp);
  std::strcpy(names.backupPath, backup);
  names.namesWhole = true;
  return names;
}

TEST_F(BatchTest, DrawingMeetsAWaitingOneThroughAnyOfItsNames) {
  // PLAN.DWG waits with its new copy; SAME.DWG is a second name of its file.
  const auto arrange = [this] {
    // Each row needs a fresh start: finishing the queue in the row before replaced plan.dwg and
    // may have left a backup.
    for (const auto& name : entries()) std::filesystem::remove(at(name));
    write("plan.dwg", "old");
    write("plan.$$$", "NEW old");
    write("site.dwg", "other");
    // The link comes after plan.dwg is written, since it needs an existing file. It gives one file
    // two names with no text in common, so only a comparison of the files themselves can find the
    // match.
    return link(at("plan.dwg").c_str(), at("same.dwg").c_str()) == 0;
  };
  struct Row {
    const char* what;
    driver::DrawingNames names;
    bool backups;
    bool meets;
  };
  // Each matching row meets the waiting drawing in a single way, so a failure points to the
  // comparison that broke. The two rows with C:PLAN.BK1 and C:PLAN.ABC differ only in the backups
  // setting: a shared backup name counts only when backups are made.
  const Row rows[] = {
      {"same drawing, other case", namesOf("c:plan.dwg", "C:X.$$$", "C:X.BK1"), true, true},
      {"same temporary name", namesOf("C:PLAN.OLD", "C:PLAN.$$$", "C:PLAN.BK2"), true, true},
      {"its backup is the waiting drawing", namesOf("C:PLAN.ABC", "C:P.$$$", "C:PLAN.DWG"), true, true},
      {"same backup name", namesOf("C:PLAN.ABC", "C:P.$$$", "C:PLAN.BK1"), true, true},
      {"same backup name, no backups made", namesOf("C:PLAN.ABC", "C:P.$$$", "C:PLAN.BK1"), false, false},
      {"the waiting drawing's file under another name", namesOf("C:SAME.DWG", "C:SAME.$$$", "C:SAME.BK1"), true, true},
      {"another drawing", namesOf("C:SITE.DWG", "C:SITE.$$$", "C:SITE.BK1"), true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_TRUE(arrange());
    context.settings.createBackup = row.backups;
    driver::RunNames done;
    driver::ReplacementQueue queue(context, done);
    // An empty queue meets nothing, so a match further down can only come from the drawing added
    // in between.
    EXPECT_FALSE(queue.meets(row.names));
    platform::FileVersion copied;
    // The version is taken while plan.dwg still holds "old", before the queue can put the new copy
    // in its place.
    ASSERT_TRUE(platform::fileVersion("C:PLAN.DWG", copied));
    queue.add(namesOf("C:PLAN.DWG", "C:PLAN.$$$", "C:PLAN.BK1"), false, copied);
    EXPECT_EQ(queue.meets(row.names), row.meets);
    queue.finishAll();
    // Only waiting drawings are met: once the queue is finished, even the same drawing name no
    // longer matches.
    EXPECT_FALSE(queue.meets(row.names));
    EXPECT_EQ(read("plan.dwg"), "NEW old");
  }
}

TEST_F(BatchTest, DrawingsSharingTheirTemporaryNameEachGetTheirOwnNewCopy) {
  // PLAN.DWG, PLAN.OLD and PLAN.ABC all copy through PLAN.$$$: each takes the
  // name only once the one before is in place. With backups they also share
  // PLAN.BK1, which keeps the original of the first: the other two are skipped.
  for (bool backups : {false, true}) {
    SCOPED_TRACE(backups ? "with backups" : "without backups");
    for (const auto& name : entries()) std::filesystem::remove(at(name));
    write("plan.dwg", "a");
    write("plan.old", "b");
    write("plan.abc", "c");
    // The order of the list matters: plan.dwg comes first, so its original "a" is the one that
    // PLAN.BK1 keeps.
    write("list.txt", "plan.dwg\nplan.old\nplan.abc\n");
    context.settings.createBackup = backups;
    EXPECT_EQ(run({"x", "@list.txt"}), backups ? driver::kExitIncomplete : driver::kExitDone);
    EXPECT_EQ(read("plan.dwg"), "NEW a");
    // Making a backup of "b" under the same name would destroy the only copy of "a", so with
    // backups this drawing keeps its old content.
    EXPECT_EQ(read("plan.old"), backups ? "b" : "NEW b");
    EXPECT_EQ(read("plan.abc"), backups ? "c" : "NEW c");
    if (backups) {
      EXPECT_EQ(read("plan.bk1"), "a");
      for (const char* skipped : {"C:PLAN.OLD", "C:PLAN.ABC"})
        EXPECT_NE(output.find(std::string("\nSkipped ") + skipped +
                              ": its backup name C:PLAN.bk1 holds the backup of a drawing "
                              "rewritten earlier in this run.\n"),
                  std::string::npos)
            << output;
      EXPECT_EQ(context.totals.skipped, 2);
      // The exact set of names also shows that no PLAN.$$$ is left behind.
      EXPECT_EQ(entries(), (Files{"list.txt", "plan.abc", "plan.bk1", "plan.dwg", "plan.old"}));
    } else {
      EXPECT_EQ(entries(), (Files{"list.txt", "plan.abc", "plan.dwg", "plan.old"}));
    }
  }
}

TEST_F(BatchTest, SameDrawingNamedTwiceIsCopiedOnce) {
  write("plan.dwg", "old");
  // Both lines lead to C:PLAN.DWG, the first by way of the default extension. A second copy would
  // turn "NEW old" into "NEW NEW old" and could put "NEW old" in the backup in place of the
  // original.
  write("list.txt", "plan\nplan.dwg\n");
  EXPECT_EQ(run({"x", "@list.txt"}), driver::kExitDone);
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_EQ(read("plan.dwg"), "NEW old");
  EXPECT_EQ(read("plan.bk1"), "old");
  EXPECT_NE(output.find("\nSkipped C:PLAN.DWG: already rewritten in this run.\n"), std::string::npos);
}

TEST_F(BatchTest, ManyDrawingsInFlightAreAllPutInPlace) {
  // One more than three times the group size, so work done in full groups only would leave a
  // drawing over. That one must be in place at the end as well.
  constexpr int kDrawings = 3 * driver::ReplacementQueue::kGroupDrawings + 1;
  Files expected;
  for (int i = 0; i < kDrawings; ++i) {
    const std::string stem = "d" + std::to_string(i);
    // The content is the drawing's own stem, so a copy or backup that went to the wrong drawing
    // shows up in the comparisons below.
    write(stem + ".dwg", stem);
    expected.insert({stem + ".dwg", stem + ".bk1"});
  }
  EXPECT_EQ(run({"*"}), driver::kExitDone);
  EXPECT_EQ(context.totals.rewritten, kDrawings);
  EXPECT_EQ(entries(), expected);
  for (int i = 0; i < kDrawings; ++i) {
    const std::string stem = "d" + std::to_string(i);
    EXPECT_EQ(read(stem + ".dwg"), "NEW " + stem);
    EXPECT_EQ(read(stem + ".bk1"), stem);
  }
}

TEST_F(BatchTest, StopDuringACopyPutsTheDrawingsCopiedBeforeInPlace) {
  for (const char* stem : {"a", "b", "c"}) write(std::string(stem) + ".dwg", stem);
  write("list.txt", "a\nb\nc\n");
  copyStep = [](const char* drawing, const char* temp) -> int16_t {
    // The stop comes before C's new copy is begun, when A and B have already been copied. It
    // surfaces as the exit status of run, so the checks after it still execute.
    if (std::strcmp(drawing, "C:C.DWG") == 0) driver::endProgram(driver::kExitError);
    return copyThroughLayer(drawing, temp);
  };
  EXPECT_EQ(run({"x", "@list.txt"}), driver::kExitError);
  EXPECT_EQ(read("a.dwg"), "NEW a");
  EXPECT_EQ(read("b.dwg"), "NEW b");
  EXPECT_EQ(read("c.dwg"), "c");
  // C has neither a backup nor a temporary file, while A and B have their backups and no temporary
  // names remain.
  EXPECT_EQ(entries(), (Files{"a.bk1", "a.dwg", "b.bk1", "b.dwg", "c.dwg", "list.txt"}));
  // The drawings put in place because of the stop are counted like others: A and B make 2.
  EXPECT_EQ(context.totals.rewritten, 2);
}

}  // namespace
