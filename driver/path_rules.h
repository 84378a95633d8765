// The three rules that change names in a drawing while its record is in the
// library's buffer: the default menu name of the header, the font file name of a
// text style, and the path of an externally referenced drawing.
#pragma once

#include <cstddef>

#include "driver/batch_options.h"
#include "driver/settings.h"
#include "dwg/library.h"

namespace driver {

struct RuleOptions {
  const Settings& settings;
  const BatchOptions& options;
};

// The rooms of the stored names, terminator included (the library's own).
using dwg::kFontNameRoom;
using dwg::kMenuNameRoom;
using dwg::kXrefPathRoom;
// The longest answer each text takes: a drawing stores dwg::kMenuNameStored (59)
// characters of a menu name; an xref answer is one console line.
constexpr std::size_t kMenuAnswerMost = dwg::kMenuNameStored;
constexpr std::size_t kFontAnswerMost = kFontNameRoom - 1;
constexpr std::size_t kXrefAnswerMost = 79;

void rewriteMenuName(const RuleOptions& rules, char* menuName);
void rewriteFontName(const RuleOptions& rules, char* fontName);
void rewriteXrefPath(const RuleOptions& rules, char* xrefPath);

// False when no drawing can make these rules ask a question on the console,
// whatever names it holds.
bool rulesMayAsk(const RuleOptions& rules);

}  // namespace driver
