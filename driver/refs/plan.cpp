// Reading and checking a plan, and matching it with a drawing's names.
#include "driver/refs/plan.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>

#include "driver/batch_options.h"
#include "driver/change_log.h"
#include "driver/drawing_names.h"
#include "platform/dos.h"
#include "support/code_page.h"
#include "support/csv_text.h"
#include "support/text_compare.h"

namespace refs {
namespace {

using driver::NameKind;

// Reads a plan into changes grouped by drawing, and later pairs those changes with the names found
// in each drawing. readPlan splits the file into CSV records, findColumns finds the needed columns
// by their header names (-1 while not found), and PlanReader checks each row before it adds a
// change. In the second stage plannedChange is asked about each name of a drawing and sets `met`
// on the change it matches, and unmetChanges then reports the changes still without that mark.
struct Columns {
  int drawing = -1, kind = -1, record = -1, stored = -1, wanted = -1;
  std::size_t count = 0;
};

// Columns may stand in any order: a header "new,drawing,kind,record,stored" puts `wanted` at 0.
// Unknown names are passed over, and of two columns with the same name the first counts, because a
// slot is filled only while it is negative.
bool findColumns(const support::CsvRecord& header, Columns& c) {
  for (std::size_t i = 0; i < header.fields.size(); ++i) {
    const std::string& name = header.fields[i];
    int* slot = name == "drawing" ? &c.drawing
                : name == "kind"  ? &c.kind
                : name == "record" ? &c.record
                : name == "stored" ? &c.stored
                : name == "new"    ? &c.wanted
                                   : nullptr;
    if (slot && *slot < 0) *slot = static_cast<int>(i);
  }
  // Unknown columns count too, since row() compares the number of fields in each row with this.
  c.count = header.fields.size();
  return header.error.empty() && c.drawing >= 0 && c.kind >= 0 && c.record >= 0 && c.stored >= 0 &&
         c.wanted >= 0;
}

// Gives an empty text for a column past the end of the row. row() needs that, as it fetches the
// drawing name before it has checked the row's length.
std::string field(const support::CsvRecord& r, int column) {
  return column >= 0 && static_cast<std::size_t>(column) < r.fields.size() ? r.fields[static_cast<std::size_t>(column)]
                                                                           : std::string();
}

// The batch's name of a drawing (upper case, extension added), or "" when the
// DOS name has no file-name part.
std::string batchName(const std::string& dos) {
  driver::DrawingNames names;
  support::copyText(names.drawingPath, sizeof names.drawingPath, dos.c_str());
  // drawingPath is passed as a writable buffer, so the name returned below is what nameDrawing
  // left in it.
  if (driver::nameDrawing(names.drawingPath, sizeof names.drawingPath, names, ".bk1") != 0 ||
      !names.namesWhole)
    return {};
  return names.drawingPath;
}

// Checks the rows in file order and collects them in the caller's Plan. It keeps references to the
// file name and the plan, so both must outlive it. finish must follow the last row: a bad row may
// name a drawing that has no entry yet, and only finish applies such refusals.
class PlanReader {
 public:
  PlanReader(const std::string& file, Plan& plan) : file_(file), plan_(plan) {}

  // The row's shape is checked first, because in a broken row the values may sit in the wrong
  // columns. An empty "new" then ends the work, so rows nobody filled are not checked further. The
  // drawing is looked up last, as that reads the disk and may add an entry to the plan.
  void row(const support::CsvRecord& r, const Columns& c) {
    const std::string drawing = field(r, c.drawing);
    if (!r.error.empty()) return bad(r.line, drawing, "broken CSV line: " + r.error);
    if (r.fields.size() != c.count)
      return bad(r.line, drawing,
                 "broken CSV line: " + std::to_string(r.fields.size()) + " fields, the header has " +
                     std::to_string(c.count));
    const std::string wantedText = field(r, c.wanted);
    if (wantedText.empty()) return;  // no change asked
    if (drawing.empty()) return bad(r.line, drawing, "no drawing named");
    const std::optional<NameKind> kind = driver::nameKindOf(field(r, c.kind));
    if (!kind) return bad(r.line, drawing, "unknown kind \"" + field(r, c.kind) + "\"");
    const std::string recordText = field(r, c.record);
    int32_t record = 0;
    // Only the menu may leave the record empty, and it then keeps the number 0.
    if (!(*kind == NameKind::menu && recordText.empty()) && !parseRecord(recordText, record))
      return bad(r.line, drawing, "the record \"" + recordText + "\" is no entry number");
    const std::optional<std::string> stored = support::utf8ToCodePage(field(r, c.stored));
    if (!stored) return bad(r.line, drawing, "the stored value holds a character no byte of code page 437 shows");
    const std::optional<std::string> wanted = support::utf8ToCodePage(wantedText);
    if (!wanted) return bad(r.line, drawing, "the new value holds a character the field cannot hold (not in code page 437)");
    // The length is measured after conversion, so it counts bytes of the field: an é is two bytes
    // in the plan but one in code page 437.
    const std::size_t most = driver::nameField(*kind).mostKept;
    if (wanted->size() > most)
      return bad(r.line, drawing,
                 "the new value has " + std::to_string(wanted->size()) + " characters, the field holds at most " +
                     std::to_string(most));
    DrawingPlan* plan = drawingOf(drawing, r.line);
    if (!plan) return;
    for (const PlannedChange& other : plan->changes)
      if (other.kind == *kind && other.record == record)
        return bad(r.line, drawing, "a second row for " + placeOf(*kind, record) + " (the first is line " +
                                        std::to_string(other.line) + ")");
    plan->changes.push_back({*kind, record, *stored, *wanted, r.line});
  }

  // Counts the row, and refuses its drawing when one is named. drawingOf passes an empty name,
  // since there the drawing itself could not be accepted. A drawing without an entry yet is
  // remembered in refusedShown_.
  void bad(int line, const std::string& drawing, const std::string& reason) {
    std::fprintf(stderr, "%s:%d: %s\n", file_.c_str(), line, reason.c_str());
    ++plan_.badRows;
    if (drawing.empty()) return;
    const auto known = byShown_.find(drawing);
    if (known != byShown_.end()) {
      plan_.drawings[known->second].refused = true;
      return;
    }
    refusedShown_.insert({drawing, true});
  }

  // Applies the remembered refusals, then prints one line for each refused drawing, however many
  // bad rows it has.
  void finish() {
    for (DrawingPlan& d : plan_.drawings)
      if (refusedShown_.count(d.shown)) d.refused = true;
    for (const DrawingPlan& d : plan_.drawings)
      if (d.refused)
        std::fprintf(stderr, "%s: left unchanged: its plan has a bad row\n", d.shown.c_str());
  }

 private:
  // Five digits at most keep `value` within 99999, so it cannot overflow before the limit is
  // tested. "00012" gives 12; "32768" and "-1" fail and leave `record` as it was.
  static bool parseRecord(const std::string& text, int32_t& record) {
    if (text.empty() || text.size() > 5) return false;
    long value = 0;
    for (char ch : text) {
      if (ch < '0' || ch > '9') return false;
      value = value * 10 + (ch - '0');
    }
    if (value > 32767) return false;
    record = static_cast<int32_t>(value);
    return true;
  }

  // Finds or makes the entry of a drawing. The pointer leads into plan_.drawings and holds only
  // until another drawing is added, so it must not be kept from row to row.
  DrawingPlan* drawingOf(const std::string& shown, int line) {
    const auto known = byShown_.find(shown);
    if (known != byShown_.end()) return &plan_.drawings[known->second];
    const std::string dos = platform::dosNameOfHostPath(shown);
    if (dos.empty() || platform::resolveExisting(dos.c_str()).empty()) {
      bad(line, "", "unknown drawing " + shown + ": no such file");
      return nullptr;
    }
    const std::string name = batchName(dos);
    // The name the batch would use must lead to the same host file as the name in the plan. An
    // added extension could otherwise point to another file, or to none.
    if (name.empty() || platform::resolveExisting(name.c_str()) != platform::resolveExisting(dos.c_str())) {
      bad(line, "", "the drawing " + shown +
                        " has no DOS name of its own with an extension and room for its backup and "
                        "temporary names (79 characters)");
      return nullptr;
    }
    // Two spellings of one drawing share an entry, so a second row for the same name is caught
    // across them. The new spelling is noted to spare the next row this search.
    for (std::size_t i = 0; i < plan_.drawings.size(); ++i)
      if (support::equalIgnoringCase(plan_.drawings[i].dos.c_str(), name.c_str())) {
        byShown_.emplace(shown, i);
        return &plan_.drawings[i];
      }
    // Must come before push_back, while size() is still the index of the new entry.
    byShown_.emplace(shown, plan_.drawings.size());
    plan_.drawings.push_back({shown, name, {}, false});
    return &plan_.drawings.back();
  }

  const std::string& file_;
  Plan& plan_;
  // Holds indexes and not pointers, because the entries move when the vector grows.
  std::map<std::string, std::size_t> byShown_;
  std::map<std::string, bool> refusedShown_;
};

std::string quoted(const std::string& bytes) { return "\"" + support::codePageToUtf8(bytes) + "\""; }

}  // namespace

std::string placeOf(NameKind kind, int32_t record) {
  const std::string word = driver::nameKindWord(kind);
  return kind == NameKind::menu ? word : word + " " + std::to_string(record);
}

// Bad rows do not make this false; they are counted in plan.badRows, and the caller has to look
// there.
bool readPlan(const std::string& file, Plan& plan, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "cannot read the plan " + file;
    return false;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  const std::vector<support::CsvRecord> records = support::readCsv(text);
  Columns columns;
  if (records.empty() || !findColumns(records[0], columns)) {
    error = file + ": no plan (its first line must name the columns drawing, kind, record, stored and new)";
    return false;
  }
  PlanReader reader(file, plan);
  for (std::size_t i = 1; i < records.size(); ++i) reader.row(records[i], columns);
  reader.finish();
  return true;
}

// `met` is set before the values are compared, so a stale row is reported here and not a second
// time by unmetChanges. The first match ends the search, since row() refuses a second change for
// the same kind and record. The pointer returned leads into plan.changes.
const PlannedChange* plannedChange(DrawingPlan& plan, NameKind kind, int32_t record, const std::string& current,
                                   std::vector<std::string>& problems) {
  for (PlannedChange& change : plan.changes) {
    if (change.kind != kind || change.record != record) continue;
    change.met = true;
    if (current != change.stored) {
      problems.push_back("line " + std::to_string(change.line) + ": " + placeOf(kind, record) + " is now " +
                         quoted(current) + ", the plan says " + quoted(change.stored) +
                         ": the drawing changed since the plan was made");
      return nullptr;
    }
    return &change;
  }
  return nullptr;
}

void unmetChanges(const DrawingPlan& plan, std::vector<std::string>& problems) {
  for (const PlannedChange& change : plan.changes)
    if (!change.met)
      problems.push_back("line " + std::to_string(change.line) + ": unknown record: the drawing has no " +
                         placeOf(change.kind, change.record) +
                         (change.kind == NameKind::xref ? " (a live xref of that BLOCK entry)" : ""));
}

}  // namespace refs
