// Putting the new drawing in place when a step of the replacement is refused, in
// real file system situations (a folder in the way, immutable files, a file that
// can take no more hard links): the drawing's name keeps a complete drawing, the
// new one stays under its temporary name, and one line says where each file is.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "batch_fixture.h"
#include "host_situations.h"

namespace {

// The folder of the extra hard links of a drawing, kept from row to row.
constexpr const char* kLinks = "links";

constexpr const char* kUnchanged =
    "C:PLAN.DWG left unchanged, the new drawing stays under C:PLAN.$$$.\n";

struct Row {
  const char* what;
  bool createBackup;
  std::function<bool()> arrange;  // false: the host cannot make the situation
  bool immutableNewFile;                    // the new drawing is made immutable once written
  // Afterwards: the content of the drawing, of the backup (nullopt: no such file;
  // "/" a folder), of the temporary name (nullopt: none), and the line printed.
  std::string drawing;
  std::optional<std::string> backup;
  std::optional<std::string> temp;
  std::string line;
};

class ReplaceDrawingTest : public BatchTest {
 protected:
  std::optional<std::string> content(const std::string& name) const {
    if (!exists(name)) return std::nullopt;
    if (std::filesystem::is_directory(at(name))) return std::string("/");
    return read(name);
  }

  void immutable(const std::string& name) {
    guards.push_back(std::make_unique<situation::Immutable>(at(name)));
  }

  // `unavailable`: why the test is skipped when a row's situation cannot be made.
  void runRows(const std::vector<Row>& rows, const char* unavailable = nullptr) {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.what);
      guards.clear();
      for (const auto& name : entries())
        if (name != kLinks) std::filesystem::remove_all(at(name));
      write("plan.dwg", "old");
      if (!row.arrange()) {
        guards.clear();
        ASSERT_NE(unavailable, nullptr);
        GTEST_SKIP() << unavailable;
      }
      copyStep = [this, &row](const char* drawingPath, const char* tempPath) -> int16_t {
        int16_t made = copyThroughLayer(drawingPath, tempPath);
        if (row.immutableNewFile) immutable("plan.$$$");
        return made;
      };
      context.settings.createBackup = row.createBackup;
      bool replaced = row.line.empty();
      EXPECT_EQ(run({"plan"}), replaced ? driver::kExitDone : driver::kExitIncomplete);
      EXPECT_EQ(context.totals.rewritten, replaced ? 1 : 0);
      EXPECT_EQ(content("plan.dwg"), row.drawing);
      EXPECT_EQ(content("plan.bk1"), row.backup);
      EXPECT_EQ(content("plan.$$$"), row.temp);
      if (!replaced) {
        EXPECT_NE(output.find("\n" + row.line), std::string::npos) << output;
      }
    }
    guards.clear();
  }

  std::vector<std::unique_ptr<situation::Immutable>> guards;
};

TEST_F(ReplaceDrawingTest, FolderInTheWayOfTheBackup) {
  const std::string refused = std::string("Unable to make C:PLAN.bk1 the backup of C:PLAN.DWG: ") +
                              kUnchanged;
  auto folder = [this] {
    makeDir("plan.bk1/inside");
    return true;
  };
  runRows({
      {"with backups", true, folder, false, "old", "/", "NEW old", refused},
      // Without backups the backup name plays no part.
      {"without backups", false, folder, false, "NEW old", "/", std::nullopt, ""},
  });
}

TEST_F(ReplaceDrawingTest, ImmutableFiles) {
  write("probe", "");
  if (!situation::Immutable(at("probe")).set()) GTEST_SKIP() << situation::kNoImmutable;
  auto immutableDrawing = [this] {
    immutable("plan.dwg");
    return true;
  };
  auto immutableBackup = [this] {
    write("plan.bk1", "older");
    immutable("plan.bk1");
    return true;
  };
  const std::string replacing = "Unable to replace C:PLAN.DWG by C:PLAN.$$$: ";
  // An immutable drawing is read-only to every user: it is not copied at all.
  const std::string readOnly = "Skipped C:PLAN.DWG: the drawing is read-only.\n";
  const std::string backup = std::string("Unable to make C:PLAN.bk1 the backup of C:PLAN.DWG: ") +
                             kUnchanged;
  runRows({
      {"drawing, without backups", false, immutableDrawing, false, "old", std::nullopt,
       std::nullopt, readOnly},
      {"drawing, with backups", true, immutableDrawing, false, "old", std::nullopt, std::nullopt,
       readOnly},
      {"old backup", true, immutableBackup, false, "old", "older", "NEW old", backup},
      // The drawing's second name under the backup name is taken away again.
      {"new drawing, with backups", true, [] { return true; }, true, "old", std::nullopt, "NEW old",
       replacing + kUnchanged},
      {"new drawing, without backups", false, [] { return true; }, true, "old", std::nullopt,
       "NEW old",
       replacing + kUnchanged},
  });
}

// Where the drawing can take no second name (as on file systems without hard
// links), its copy becomes the backup, and goes again when the new drawing cannot
// take its place; the drawing never leaves its name.
TEST_F(ReplaceDrawingTest, DrawingThatCanTakeNoMoreLinks) {
  write("probe", "");
  const bool immutables = situation::Immutable(at("probe")).set();
  // The links are made once: a later row takes one of them back as the drawing
  // (whose content is "old" as well) and tops them up again.
  auto fullOfLinks = [this] {
    write("plan.bk1", "older");
    if (exists("links/0")) std::filesystem::rename(at("links/0"), at("plan.dwg"));
    return situation::fillLinks(at("plan.dwg"), at(kLinks));
  };
  std::vector<Row> rows = {
      {"copied to the backup name", true, fullOfLinks, false, "NEW old", "old", std::nullopt, ""},
  };
  if (immutables)
    rows.push_back({"copy taken away again", true, fullOfLinks, true, "old", std::nullopt,
                    "NEW old",
                    std::string("Unable to replace C:PLAN.DWG by C:PLAN.$$$: ") + kUnchanged});
  runRows(rows, situation::kNoLinkLimit);
  if (!immutables) GTEST_SKIP() << "a failed replacement not tried: " << situation::kNoImmutable;
}

}  // namespace
