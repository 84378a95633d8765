// The copy pass: one input drawing turned into a complete new drawing of the same
// version, record by record through the library's shared buffers, with the path
// rules applied to the menu name, the style fonts and the xref paths.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "driver/path_rules.h"

namespace driver {

// The names a copy may change, each with the record that holds it: the header's
// menu name (record 0), the font and the big font of a live STYLE entry (its
// index in the table) and the xref path of the BLOCK entity that opens the
// definition of a live BLOCK entry (its index in the table).
enum class NameKind : uint8_t { menu, font, bigFont, xref };

// Room of each kind of name in the library's buffer, and the most characters the
// drawing file keeps of it.
struct NameField {
  std::size_t room;
  std::size_t mostKept;
};
NameField nameField(NameKind kind);

struct NameChange {
  NameKind kind;
  int32_t record;
  std::string before;
  std::string after;
};

// What a copy does to the names it may change; each call gets the name in the
// library's buffer and may change it within its room. The path rules are one
// such set (for talviren's switches), a plan of changes is another.
class NameRules {
 public:
  virtual ~NameRules() = default;
  virtual void menu(char* menuName) = 0;
  virtual void font(int32_t style, char* fontName) = 0;
  // Only for styles that keep a big font (not shape files) and hold one.
  virtual void bigFont(int32_t style, char* bigFontName) = 0;
  // Only for live BLOCK entities with a path.
  virtual void xref(int32_t block, char* xrefPath) = 0;
};

// The names that the last call of copyDrawing changed, in the order of the file
// (kept until the next call; a copy that failed changed nothing).
const std::vector<NameChange>& namesChangedByLastCopy();

int16_t copyDrawing(NameRules& rules, const char* inputPath, const char* outputPath);

// 1 when the output drawing was finished and is a faithful copy; 0 when the input
// cannot be opened, the output cannot be created, or the input is damaged (the
// partial output is then removed and the drawing left as it is), and when a stop
// signal has come (checked between records: the partial output is removed and
// one line says so). A failed write does not return: it ends the program through
// stopOnWriteError. The path rules of the run's switches and settings apply.
int16_t copyDrawing(const RuleOptions& rules, const char* inputPath, const char* outputPath);

// Closes the input, reports the write error and ends the program with status 1.
[[noreturn]] void stopOnWriteError(int16_t in);

}  // namespace driver
