// The copy pass, section by section in the order the writer assembles the file:
// header, entities, the tables the version has, block definitions, finish.
#include "driver/copy_pass.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "driver/copy_step.h"
#include "driver/library_start.h"
#include "driver/program_exit.h"
#include "dwg/library.h"
#include "platform/dos.h"
#include "platform/stop_signals.h"

namespace driver {
namespace {

using dwg::DrawingHandle;
using dwg::Table;

// Table loops count with a 16-bit index; a larger count is not copied at all
// rather than copied in part.
constexpr int32_t kMaxTableCount = 32767;

// Thrown when a write is refused because the record to be written came from a
// damaged input: the copy is abandoned, which is no write error.
struct CopyAbandoned {};
// Thrown between two records once a stop signal has come: the copy is abandoned
// and its partial file removed, the drawing stays as it was.
struct CopyInterrupted {};

void stopPoint() {
  if (platform::stopSignal() != 0) throw CopyInterrupted{};
}

// The names changed by the copy in hand (and after it, by the last copy).
std::vector<NameChange>& lastChanges() {
  static std::vector<NameChange> changes;
  return changes;
}

// Applies one rule to a name and notes the change it made.
template <typename Rule>
void applyRule(NameKind kind, int32_t record, char* name, Rule&& rule) {
  std::string before = name;
  std::forward<Rule>(rule)();
  if (before != name) lastChanges().push_back({kind, record, std::move(before), name});
}

// The path rules of talviren's switches and settings.
class PathNameRules final : public NameRules {
 public:
  explicit PathNameRules(const RuleOptions& rules) : rules_(rules) {}
  void menu(char* menuName) override { rewriteMenuName(rules_, menuName); }
  void font(int32_t, char* fontName) override {
    if (rules_.settings.examineFonts) rewriteFontName(rules_, fontName);
  }
  void bigFont(int32_t, char*) override {}
  void xref(int32_t, char* xrefPath) override {
    if (rules_.settings.examineXrefs) rewriteXrefPath(rules_, xrefPath);
  }

 private:
  const RuleOptions& rules_;
};

class DrawingCopy {
 public:
  DrawingCopy(NameRules& rules, DrawingHandle in, DrawingHandle out)
      : rules_(rules), records_(sharedRecords()), in_(in), out_(out) {}

  // Copies everything after the header and finishes the output.
  void copyBody() {
    copyEntities();
    for (const dwg::TableOperations& steps : dwg::kTableOperations)
      if (dwg::tablePresent(outputVersion(), steps.table)) copyTable(steps);
    copyBlockDefinitions();
    stopPoint();
    check(dwg::finishDrawing(out_));
  }

  // A damaged input is abandoned at the first record found damaged, written or
  // not: the copy can only be thrown away, and a damaged drawing that claims far
  // more records than it holds would otherwise be copied to the end first.
  void check(int16_t written) {
    stopIfDamaged();
    if (written == 0) stopOnWriteError(in_);
  }

  static void stopIfDamaged() {
    if (dwg::drawingDamaged()) throw CopyAbandoned{};
  }

  const char* incompleteReason() const { return incomplete_; }

 private:
  const dwg::DrawingInfo& inputInfo() const { return *records_.drawingInfoTable[in_]; }
  int16_t outputVersion() const { return records_.drawingInfoTable[out_]->writeVersion; }
  int32_t entryCount(Table t) const { return inputInfo().entryCounts[dwg::entryCountSlot(t)]; }

  void copyCurrentEntity() {
    stopPoint();
    if (records_.entity->hasExtendedData) dwg::copyExtendedData();
    check(dwg::writeEntity(out_));
  }

  // A large section's plain records are copied on several processors first; the
  // loop takes the rest, if any, one record at a time.
  void copyEntities() {
    dwg::rewindEntities(in_);
    dwg::beginEntities(out_);
    check(dwg::copyEntitiesInParallel(in_, out_, [] { return platform::stopSignal() == 0; }));
    while (dwg::readEntity(in_) == 1) copyCurrentEntity();
  }

  void copyTable(const dwg::TableOperations& steps) {
    steps.rewind(in_);
    steps.begin(out_, 0);
    int32_t count = entryCount(steps.table);
    for (int32_t i = 0; i < count; ++i) {
      stopPoint();
      steps.read(in_);
      stopIfDamaged();
      // An erased style keeps no font name of its own (the buffer still holds
      // another entry's), so no rule is applied to it.
      if (steps.table == Table::Style && !records_.tableEntry->style.erased) applyStyleRules(i);
      check(steps.write(out_));
    }
  }

  void applyStyleRules(int32_t index) {
    dwg::StyleEntry& style = records_.tableEntry->style;
    applyRule(NameKind::font, index, style.fontName,
              [&] { rules_.font(index, style.fontName); });
    // A shape file keeps no big font; the reader leaves its name empty.
    if (style.bigFontName[0] != '\0')
      applyRule(NameKind::bigFont, index, style.bigFontName,
                [&] { rules_.bigFont(index, style.bigFontName); });
  }

  // The copying threads of the definitions copied ahead live while the loop runs,
  // however it ends.
  struct DefinitionsAhead {
    DefinitionsAhead(DrawingHandle in, DrawingHandle out) { dwg::beginBlockDefinitionsAhead(in, out); }
    ~DefinitionsAhead() { dwg::endBlockDefinitionsAhead(); }
    DefinitionsAhead(const DefinitionsAhead&) = delete;
    DefinitionsAhead& operator=(const DefinitionsAhead&) = delete;
  };

  // A large section's definitions are copied ahead on several processors; each
  // one that copy holds as the loop would copy it is written from there.
  void copyBlockDefinitions() {
    dwg::beginBlockDefinitions(out_);
    dwg::rewindBlocks(in_);
    const DefinitionsAhead ahead(in_, out_);
    int32_t count = entryCount(Table::Block);
    for (int32_t i = 0; i < count; ++i) {
      stopPoint();
      dwg::beginBlockDefinition(out_, i);
      dwg::readBlock(in_);
      stopIfDamaged();
      if (records_.tableEntry->block.erased == 1) {
        check(dwg::writePlaceholderBlock(out_, i));
        continue;
      }
      dwg::seekBlockEntities(in_);
      const int16_t copied = dwg::copyBlockDefinitionAhead(in_, out_);
      if (copied < 0) check(0);
      if (copied == 0 && !copyDefinitionEntities(i))
        incomplete_ = "a block definition has no end (ENDBLK)";
      dwg::endBlockEntities(in_);
    }
  }

  // The entities of one definition up to and including its ENDBLK; false when the
  // reader stopped before it, or when a BLOCK entity follows the first entity: a
  // BLOCK opens a definition, so the reading ran on into another definition.
  bool copyDefinitionEntities(int32_t block) {
    for (bool first = true; dwg::readEntity(in_) == 1; first = false) {
      const dwg::EntityRecord& entity = *records_.entity;
      if (!first && entity.type == dwg::entity::kBlock) return false;
      char* xrefPath = records_.entityData->block.xrefPath;
      if (!entity.erased && entity.type == dwg::entity::kBlock && xrefPath[0] != '\0')
        applyRule(NameKind::xref, block, xrefPath, [&] { rules_.xref(block, xrefPath); });
      bool endOfDefinition = entity.type == dwg::entity::kEndblk;
      copyCurrentEntity();
      if (endOfDefinition) return true;
    }
    return false;
  }

  NameRules& rules_;
  const SharedRecords& records_;
  DrawingHandle in_;
  DrawingHandle out_;
  const char* incomplete_ = nullptr;
};

// The name of the first table whose count the 16-bit loops cannot cover, or null.
const char* uncoveredTable(const dwg::DrawingInfo& info) {
  for (int t = 0; t < dwg::kTableCount; ++t) {
    int32_t count = info.entryCounts[dwg::entryCountSlot(static_cast<Table>(t))];
    if (count < 0 || count > kMaxTableCount) return dwg::kTableFacts[t].name;
  }
  return nullptr;
}

// ": <the host's reason>" after a message about a file the system could not open
// or create, when the library's status says the file itself failed.
std::string hostReason() {
  const int error = platform::lastError();
  if (dwg::LibraryStatus != dwg::kStatusCannotOpen || error == 0) return {};
  return std::string(": ") + std::strerror(error);
}

// A second line that says why a file that exists could not be read as a drawing.
void explainOpenFailure() {
  if (dwg::LibraryStatus == dwg::kStatusUnknownVersion)
    std::fputs("  (not a drawing of a known version; left unchanged)\n", stdout);
  else if (dwg::drawingDamaged())
    std::printf("  (damaged drawing, left unchanged: %s)\n", dwg::damageReason());
}

void reportNotReplaced(const char* drawing, const char* why) {
  std::printf("\n%s is damaged and was left unchanged: %s.\n", drawing, why);
}

// The new drawing's file, made as this run's own before anything is written into
// it (see platform::createOwnedFile): an entry in the way is never written
// through, and a new copy another run is still making is left to it.
bool makeOutputFile(const char* drawingPath, const char* outputPath) {
  switch (platform::createOwnedFile(outputPath, drawingPath)) {
    case platform::OwnedFile::created:
      return true;
    case platform::OwnedFile::inUse:
      std::printf("\n%s left unchanged: its new copy %s is being made by another run.\n",
                  drawingPath, outputPath);
      return false;
    case platform::OwnedFile::unknown:
      std::printf("\n%s left unchanged: %s is in the way, and this file system cannot tell "
                  "whether another run is making it (delete it if none is).\n",
                  drawingPath, outputPath);
      return false;
    case platform::OwnedFile::failed:
      break;
  }
  const int error = platform::lastError();
  std::printf("Error opening output file %s%s%s\n", outputPath, error != 0 ? ": " : "",
              error != 0 ? std::strerror(error) : "");
  return false;
}

void reportInterrupted(const char* drawing) {
  std::printf("\n%s left unchanged: the run was stopped by %s.\n", drawing,
              platform::stopSignalName(platform::stopSignal()));
}

}  // namespace

[[noreturn]] void stopOnWriteError(int16_t in) {
  dwg::closeDrawing(in);
  std::fputs("Write error detected -- device full?\n", stdout);
  std::fflush(stdout);
  endProgram(kExitError);
}

NameField nameField(NameKind kind) {
  switch (kind) {
    case NameKind::menu: return {kMenuNameRoom, 59};  // the header keeps 14 + 45 characters
    case NameKind::font:
    case NameKind::bigFont: return {kFontNameRoom, kFontNameRoom - 1};
    case NameKind::xref: break;
  }
  return {kXrefPathRoom, kXrefPathRoom - 1};
}

const std::vector<NameChange>& namesChangedByLastCopy() { return lastChanges(); }

int16_t copyDrawing(const RuleOptions& rules, const char* inputPath, const char* outputPath) {
  PathNameRules pathRules(rules);
  return copyDrawing(pathRules, inputPath, outputPath);
}

int16_t copyDrawing(NameRules& rules, const char* inputPath, const char* outputPath) {
  lastChanges().clear();
  if (platform::stopSignal() != 0) {
    reportInterrupted(inputPath);
    return 0;
  }
  dwg::resetDrawingDefaults();
  DrawingHandle in = dwg::openDrawing(inputPath);
  if (in == 0) {
    std::printf("Error opening input file %s%s\n", inputPath, hostReason().c_str());
    explainOpenFailure();
    return 0;
  }
  const SharedRecords& records = sharedRecords();
  const dwg::DrawingInfo& inputInfo = *records.drawingInfoTable[in];
  if (const char* table = uncoveredTable(inputInfo)) {
    dwg::closeDrawing(in);
    std::printf("\n%s was left unchanged: its %s table has more entries than can be copied.\n",
                inputPath, table);
    return 0;
  }
  if (!makeOutputFile(inputPath, outputPath)) {
    dwg::closeDrawing(in);
    return 0;
  }
  DrawingHandle out = dwg::createDrawing(outputPath, inputInfo.version, 0);
  if (out == 0) {
    std::printf("Error opening output file %s%s\n", outputPath, hostReason().c_str());
    dwg::closeDrawing(in);
    platform::deleteFile(outputPath);
    return 0;
  }
  records.drawingInfoTable[out]->sourceHandle = in;
  char* menuName = records.header->menuName;
  applyRule(NameKind::menu, 0, menuName, [&] { rules.menu(menuName); });
  DrawingCopy copy(rules, in, out);
  bool interrupted = false;
  try {
    stopPoint();
    copy.check(dwg::writeHeader(out, 1));
    copy.copyBody();
  } catch (const CopyAbandoned&) {
    // Finishing is the only way to close an output drawing and free its handle and
    // stream buffer; the file is removed below.
    dwg::finishDrawing(out);
  } catch (const CopyInterrupted&) {
    dwg::finishDrawing(out);
    interrupted = true;
  }
  const char* damage = dwg::drawingDamaged() ? dwg::damageReason() : copy.incompleteReason();
  dwg::closeDrawing(in);
  if (interrupted) {
    platform::deleteFile(outputPath);
    reportInterrupted(inputPath);
    return 0;
  }
  if (damage) {
    lastChanges().clear();
    platform::deleteFile(outputPath);
    reportNotReplaced(inputPath, damage);
    return 0;
  }
  return 1;
}

CopyStep makeCopyStep(const Settings& settings, const BatchOptions& options) {
  return [&settings, &options](const char* drawingPath, const char* tempPath) -> int16_t {
    RuleOptions rules{settings, options};
    return copyDrawing(rules, drawingPath, tempPath);
  };
}

}  // namespace driver
