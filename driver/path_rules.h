// The three rules that change names in a drawing while its record is in the
// library's buffer: the default menu name of the header, the font file name of a
// text style, and the path of an externally referenced drawing.
#pragma once

#include <cstddef>

#include "driver/batch_options.h"
#include "driver/settings.h"

namespace driver {

struct RuleOptions {
  const Settings& settings;
  const BatchOptions& options;
};

constexpr std::size_t kMenuNameRoom = 61;   // at most 60 characters
constexpr std::size_t kFontNameRoom = 64;   // at most 63 characters
constexpr std::size_t kXrefPathRoom = 1076;  // at most 1075 characters
// The longest answer each text takes: a drawing stores 59 characters of a menu
// name; an xref answer is one console line.
constexpr std::size_t kMenuAnswerMost = 59;
constexpr std::size_t kFontAnswerMost = kFontNameRoom - 1;
constexpr std::size_t kXrefAnswerMost = 79;

void rewriteMenuName(const RuleOptions& rules, char* menuName);
void rewriteFontName(const RuleOptions& rules, char* fontName);
void rewriteXrefPath(const RuleOptions& rules, char* xrefPath);

// False when no drawing can make these rules ask a question on the console,
// whatever names it holds.
bool rulesMayAsk(const RuleOptions& rules);

}  // namespace driver
