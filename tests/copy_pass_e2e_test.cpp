// The copy pass end to end through the real executable on real files: sample
// drawings rewritten with nothing to change give back their bytes (or their
// expected copies), the path rules on real drawings by switches, prompts answered
// from a file, and write errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "drawing_content.h"
#include "exe_runner.h"
#include "generated_drawing.h"
#include "host_situations.h"
#include "platform_fixture.h"
#include "samples.h"

namespace {

constexpr const char* kExamineNothing =
    "[Menu]\nExamineMenu=False\n[Fonts]\nExamineFonts=False\n[Xrefs]\nExamineXrefs=False\n";

class CopyPassTest : public TempDirTest {
 protected:
  void placeSample(const std::string& sample, const std::string& name = "plan.dwg") {
    std::filesystem::copy_file(samples::path(sample), at(name),
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(at(name), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
  }
  std::string sampleBytes(const std::string& sample) {
    std::vector<uint8_t> b = samples::bytes(sample);
    return std::string(b.begin(), b.end());
  }
  exe::Run run(const std::vector<std::string>& args, const std::string& input = "") {
    return exe::talviren(root_, args, input);
  }
  content::Names names(const std::string& name = "plan.dwg") { return content::read(at(name)); }
};

TEST_F(CopyPassTest, NothingToChangeGivesBackTheSameBytes) {
  TALVIREN_REQUIRE_SAMPLES();
  for (const auto& version : samples::versions()) {
    SCOPED_TRACE(version);
    // Examine settings off, and Return at every prompt of the default mode.
    for (bool examine : {false, true}) {
      SCOPED_TRACE(examine ? "Return at every prompt" : "Examine settings off");
      write("TALVIREN.INI", examine ? "" : kExamineNothing);
      placeSample(version + "-plain.dwg");
      exe::Run r = run({"plan"}, std::string(40, '\n'));
      EXPECT_EQ(r.status, 0) << r.out;
      EXPECT_TRUE(read("plan.dwg") == sampleBytes(version + "-plain.dwg"));
      EXPECT_TRUE(read("plan.bk1") == sampleBytes(version + "-plain.dwg"));
    }
    write("TALVIREN.INI", kExamineNothing);
    placeSample(version + "-quirks.dwg");
    exe::Run r = run({"plan"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(read("plan.dwg") == sampleBytes(version + "-quirks.expected.dwg"));
  }
}

TEST_F(CopyPassTest, StripSwitchRewritesFontsAndDefinitionXrefsOnly) {
  TALVIREN_REQUIRE_SAMPLES();
  placeSample("ac1009-plain.dwg");
  exe::Run r = run({"plan", "/X/PG:\\XREFS"});
  ASSERT_EQ(r.status, 0) << r.out;
  content::Names after = names();
  ASSERT_TRUE(after.opened);
  EXPECT_EQ(after.menu, "ACAD");
  EXPECT_EQ(after.fonts, (std::vector<std::string>{"TXT", "TE______.PFB", "TXT", "txt"}));
  // The BLOCK of the entities section is no xref and keeps its path; the erased
  // xref BLOCK keeps its path; the live one is stripped.
  EXPECT_EQ(after.entityXrefs, (std::vector<std::string>{"C:\\PROJ\\STRAY.DWG"}));
  ASSERT_EQ(after.definitionXrefs.size(), 6u);
  EXPECT_EQ(after.definitionXrefs[4], "G:\\XREFS\\BASE");
  EXPECT_EQ(after.definitionXrefs[5], "..\\XREF\\GRID.DWG");
  EXPECT_TRUE(after.definitionXrefErased[5]);
}

TEST_F(CopyPassTest, DriveSwitchChangesDrivesOnly) {
  TALVIREN_REQUIRE_SAMPLES();
  placeSample("ac1006-plain.dwg");
  // A font without a drive falls to the default mode, which asks for a name with
  // a directory: Return keeps it.
  exe::Run r = run({"plan", "/DE:"}, "\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("Old menu name"), std::string::npos);
  EXPECT_EQ(r.out.find("Old XREF"), std::string::npos);
  EXPECT_NE(r.out.find("\nOld font name: \\FONTS\\GOTHICE\n"), std::string::npos);
  EXPECT_EQ(r.out.find("\nOld font name: C:"), std::string::npos);
  content::Names after = names();
  EXPECT_EQ(after.fonts, (std::vector<std::string>{"TXT", "E:\\FONTS\\TXT", "\\FONTS\\GOTHICE",
                                                   "MONOTXT"}));
}

// Prompts answered from a file: menu, each font with a path, each xref; no
// prompt for the erased STYLE entry (its buffer holds another entry's name).
TEST_F(CopyPassTest, InteractiveAnswersFromStandardInput) {
  TALVIREN_REQUIRE_SAMPLES();
  placeSample("ac1009-plain.dwg");
  exe::Run r = run({"plan"}, "NEWMENU\nF:\\PS\\TE.PFB\n\nF:\\NEW\\BASE.DWG\n");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string expectedPrompts =
      "\nOld menu name: ACAD\nNew menu name (Return for no change): "
      "\nOld font name: C:\\PSFONTS\\TE______.PFB\nNew font name (Return for no change): "
      "\nOld font name: C:\\FONTS\\TXT\nNew font name (Return for no change): "
      "\nOld XREF: C:\\PROJ\\BASE.DWG\nNew XREF (Return for no change): ";
  EXPECT_NE(r.out.find(expectedPrompts), std::string::npos) << r.out;
  content::Names after = names();
  EXPECT_EQ(after.menu, "NEWMENU");
  EXPECT_EQ(after.fonts, (std::vector<std::string>{"TXT", "F:\\PS\\TE.PFB", "C:\\FONTS\\TXT", "txt"}));
  EXPECT_EQ(after.definitionXrefs[4], "F:\\NEW\\BASE.DWG");
  EXPECT_EQ(after.definitionXrefs[5], "..\\XREF\\GRID.DWG");
}

TEST_F(CopyPassTest, NoXrefPromptBeforeTheLastVersion) {
  TALVIREN_REQUIRE_SAMPLES();
  for (const char* version : {"ac1002", "ac1003", "ac1004", "ac1006"}) {
    SCOPED_TRACE(version);
    placeSample(std::string(version) + "-plain.dwg");
    exe::Run r = run({"plan", "/R"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("Old XREF"), std::string::npos);
    EXPECT_EQ(names().menu, "acad");
  }
}

TEST_F(CopyPassTest, ResetModeWritesTheConfiguredMenu) {
  TALVIREN_REQUIRE_SAMPLES();
  write("TALVIREN.INI", "[Menu]\nDefaultMenuName=MYMENU\n");
  placeSample("ac1004-plain.dwg");
  exe::Run r = run({"plan", "/A"});
  ASSERT_EQ(r.status, 0) << r.out;
  content::Names after = names();
  EXPECT_EQ(after.menu, "MYMENU");
  EXPECT_EQ(after.fonts, (std::vector<std::string>{"TXT", "SIMPLEX.SHX", "txt", "TXT"}));
}

// A write that the disk refuses ends the run with status 1; the drawing and its
// backup stay as they were, the new drawing stays under the temporary name as far
// as it was written, and the next run overwrites it. The disk fills up (a limit
// on the size of the files the run writes) in each section of the copy, for
// drawings of every version and the samples when present.
TEST_F(CopyPassTest, WriteErrorStopsTheRunAndKeepsTheDrawing) {
  if (situation::fileSizeLimit(0).empty()) GTEST_SKIP() << situation::kNoPrlimit;
  std::vector<std::pair<std::string, std::string>> drawings;  // what, bytes
  for (int16_t version = 0; version < 5; ++version) {
    ASSERT_TRUE(generated::make(at("made.dwg"), version));
    drawings.emplace_back("made, version " + std::to_string(version), read("made.dwg"));
  }
  // Past its first MiB a new drawing is written by the output's worker thread.
  ASSERT_TRUE(generated::make(at("made.dwg"), 4, 3 << 20));
  drawings.emplace_back("made, 3 MiB", read("made.dwg"));
  // Block definitions of over 256 KiB are copied ahead on several processors.
  ASSERT_TRUE(generated::make(at("made.dwg"), 4, 0, 1, 4000));
  drawings.emplace_back("made, 4,000 block definitions", read("made.dwg"));
  temp_folder::remove(at("made.dwg"));
  if (samples::available()) drawings.emplace_back("sample", sampleBytes("ac1009-plain.dwg"));
  for (const auto& [what, bytes] : drawings) {
    SCOPED_TRACE(what);
    write("plan.dwg", bytes);
    ASSERT_EQ(run({"plan", "/X"}).status, 0);
    const std::string rewritten = read("plan.dwg");
    ASSERT_FALSE(rewritten == bytes);  // the font paths are stripped
    // The limits fall in the sections of the new drawing.
    const generated::Layout l = generated::layoutOf(rewritten);
    const std::pair<const char*, int64_t> points[] = {
        {"header", l.entitiesStart / 2},
        {"entities", (l.entitiesStart + l.entitiesEnd) / 2},
        {"LAYER table", (l.layersStart + l.stylesStart) / 2},
        {"block definitions", (l.blocksStart + l.blocksEnd) / 2},
        {"finish", l.fileSize - 1},
    };
    for (const auto& [section, limit] : points) {
      SCOPED_TRACE(section);
      write("plan.dwg", bytes);
      write("plan.bk1", "old backup");
      exe::Run r = exe::talviren(root_, {"plan", "/X"}, "", situation::fileSizeLimit(limit));
      EXPECT_EQ(r.status, 1) << r.out;
      EXPECT_NE(r.out.find("Write error detected -- device full?\n"), std::string::npos) << r.out;
      EXPECT_TRUE(read("plan.dwg") == bytes);
      EXPECT_EQ(read("plan.bk1"), "old backup");
      // Written up to the limit, not beyond.
      EXPECT_EQ(static_cast<int64_t>(read("plan.$$$").size()), limit);
      exe::Run again = run({"plan", "/X"});
      EXPECT_EQ(again.status, 0) << again.out;
      EXPECT_TRUE(read("plan.dwg") == rewritten);
      EXPECT_TRUE(read("plan.bk1") == bytes);
      EXPECT_FALSE(exists("plan.$$$"));
    }
  }
}

// The same on a device that is really full: a tmpfs of six pages holds the
// drawing (four), its old backup (one) and one page of the new drawing.
TEST_F(CopyPassTest, FullDeviceStopsTheRunAndKeepsTheDrawing) {
  situation::TmpfsFolder disk(at("disk"), 6 * 4096);
  if (!disk.mounted()) GTEST_SKIP() << situation::kNoTmpfs;
  ASSERT_TRUE(generated::make(at("disk/plan.dwg"), 4));
  const std::string bytes = read("disk/plan.dwg");
  ASSERT_GT(bytes.size(), 3u * 4096);
  ASSERT_LE(bytes.size(), 4u * 4096);
  write("disk/plan.bk1", "old backup");
  exe::Run r = exe::talviren(at("disk"), {"plan", "/X"});
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("Write error detected -- device full?\n"), std::string::npos) << r.out;
  EXPECT_TRUE(read("disk/plan.dwg") == bytes);
  EXPECT_EQ(read("disk/plan.bk1"), "old backup");
  EXPECT_LE(read("disk/plan.$$$").size(), 4096u);
  // With room again, the next run overwrites the leftover and succeeds.
  ASSERT_TRUE(disk.resize(64 * 4096));
  exe::Run again = exe::talviren(at("disk"), {"plan", "/X"});
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_TRUE(read("disk/plan.bk1") == bytes);
  EXPECT_FALSE(exists("disk/plan.$$$"));
}

TEST_F(CopyPassTest, DamagedDrawingIsLeftAsItWas) {
  TALVIREN_REQUIRE_SAMPLES();
  std::string bytes = sampleBytes("ac1009-plain.dwg");
  // The entities section end (the long at 0x18) pushed far past the file: the
  // directory is refused.
  bytes[0x1B] = '\x7f';
  write("plan.dwg", bytes);
  write("plan.bk1", "old backup");
  exe::Run r = run({"plan", "/X"});
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_TRUE(read("plan.dwg") == bytes);
  EXPECT_EQ(read("plan.bk1"), "old backup");
  EXPECT_FALSE(exists("plan.$$$"));
}

}  // namespace
