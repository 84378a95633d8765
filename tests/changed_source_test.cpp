// A drawing that another program changes while the run has it in hand: written
// to in place or replaced (write and rename) during its copy, or between its
// copy and its replacement. The run leaves it as the other program made it,
// deletes its own copy, names it, and ends with status 2; the other drawings
// are done.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "batch_fixture.h"

namespace {

enum class Change { inPlace, sameSizeInPlace, replaced };

class ChangedSourceTest : public BatchTest {
 protected:
  // What another program does to a drawing: past the file times' clock tick
  // (coarse on some kernels), it rewrites it in place or saves a new file and
  // renames it over the drawing.
  static void changeFile(const std::string& path, Change how) {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    if (how == Change::replaced) {
      std::ofstream(path + ".save", std::ios::binary) << "saved by another program";
      std::filesystem::rename(path + ".save", path);
      return;
    }
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file << (how == Change::inPlace ? "saved by another program" : "OLD");
  }

  void layOut() {
    for (const auto& name : entries()) std::filesystem::remove_all(at(name));
    for (int i = 0; i < 4; ++i) write("d" + std::to_string(i) + ".dwg", "old " + std::to_string(i));
  }
};

const struct {
  const char* name;
  Change how;
} kChanges[] = {{"rewritten in place", Change::inPlace},
                {"rewritten in place, same size", Change::sameSizeInPlace},
                {"replaced by a rename", Change::replaced}};

// The copy of d1 is torn: d1 changes while it is being copied.
TEST_F(ChangedSourceTest, ADrawingChangedDuringItsCopyIsLeftToTheOtherProgram) {
  for (const auto& change : kChanges)
    for (int workers : {1, 3}) {
      SCOPED_TRACE(std::string(change.name) + (workers > 1 ? " on workers" : " in one process"));
      layOut();
      const std::string d1 = at("d1.dwg");
      const Change how = change.how;
      copyStep = [d1, how](const char* drawingPath, const char* tempPath) -> int16_t {
        const int16_t copied = copyThroughLayer(drawingPath, tempPath);
        if (std::string(drawingPath) == "C:D1.DWG") changeFile(d1, how);
        return copied;
      };
      context.workers = workers;
      const std::string theirs = how == Change::sameSizeInPlace ? "OLD 1" : "saved by another program";
      EXPECT_EQ(run({"*.dwg", "/X"}), driver::kExitIncomplete) << output;
      EXPECT_EQ(read("d1.dwg"), theirs);
      EXPECT_FALSE(exists("d1.$$$")) << "the torn copy is deleted";
      EXPECT_FALSE(exists("d1.bk1"));
      EXPECT_NE(output.find("C:D1.DWG left as it is: it changed while it was copied"),
                std::string::npos)
          << output;
      for (int i : {0, 2, 3}) EXPECT_EQ(read("d" + std::to_string(i) + ".dwg"), "NEW old " + std::to_string(i));
    }
}

// d0 is copied and waits for its replacement while d2 is copied; then another
// program saves d0. Its save is kept, and the copy of the old d0 is deleted.
TEST_F(ChangedSourceTest, ADrawingSavedAfterItsCopyKeepsTheOtherProgramsSave) {
  for (const auto& change : kChanges) {
    SCOPED_TRACE(change.name);
    layOut();
    const std::string d0 = at("d0.dwg");
    const Change how = change.how;
    copyStep = [d0, how](const char* drawingPath, const char* tempPath) -> int16_t {
      if (std::string(drawingPath) == "C:D2.DWG") changeFile(d0, how);
      return copyThroughLayer(drawingPath, tempPath);
    };
    context.workers = 1;
    const std::string theirs = how == Change::sameSizeInPlace ? "OLD 0" : "saved by another program";
    EXPECT_EQ(run({"*.dwg", "/X"}), driver::kExitIncomplete) << output;
    EXPECT_EQ(read("d0.dwg"), theirs);
    EXPECT_FALSE(exists("d0.$$$"));
    EXPECT_FALSE(exists("d0.bk1")) << "no backup of a drawing left alone";
    EXPECT_NE(output.find("C:D0.DWG left as it is: another program changed it after it was copied"),
              std::string::npos)
        << output;
    for (int i : {1, 2, 3}) EXPECT_EQ(read("d" + std::to_string(i) + ".dwg"), "NEW old " + std::to_string(i));
  }
}

}  // namespace
