// The menu, font and xref rules. Each splits its text into drive, directory, file
// name and extension with the DOS rule, and either changes the drive, drops the
// path, or asks the user on the console.
#include "driver/path_rules.h"

#include <cstdio>
#include <cstring>

#include "driver/console_prompt.h"
#include "driver/font_search.h"
#include "support/path_parts.h"
#include "support/text_compare.h"

namespace driver {
namespace {

// The replacement drive: the new letter followed by ":".
void newDriveText(const BatchOptions& options, char* drive) {
  drive[0] = options.newDrive;
  drive[1] = ':';
  drive[2] = '\0';
}

// Clears the whole field and copies at most room - 1 characters of the source, so
// the unused rest of the field in the file is zero.
void replaceField(char* field, std::size_t room, const char* source) {
  std::memset(field, 0, room);
  support::copyText(field, room, source);
}

}  // namespace

void rewriteMenuName(const RuleOptions& rules, char* menuName) {
  const BatchOptions& options = rules.options;
  if (options.changeDrive) {
    support::SplitPath parts = support::splitPath(menuName);
    if (parts.drive[0]) newDriveText(options, parts.drive);
    char merged[kMenuNameRoom];
    support::mergePath(merged, sizeof merged, parts);
    replaceField(menuName, kMenuNameRoom, merged);
    return;
  }
  if (!rules.settings.examineMenu) return;
  char answer[kAnswerRoom];
  switch (options.pathMode) {
    case PathMode::Interactive:
      if (askReplacement(kMenuPrompt, menuName, kMenuAnswerMost, answer))
        replaceField(menuName, kMenuNameRoom, answer);
      break;
    case PathMode::Reset:
      replaceField(menuName, kMenuNameRoom, rules.settings.defaultMenuName);
      break;
    case PathMode::PartialReset:
      break;
  }
}

void rewriteFontName(const RuleOptions& rules, char* fontName) {
  const BatchOptions& options = rules.options;
  support::SplitPath parts = support::splitPath(fontName);
  bool found = options.searchFonts ? searchFont(fontName) : true;
  bool hasPath = parts.drive[0] || parts.directory[0];
  char merged[kFontNameRoom];
  if (options.changeDrive && parts.drive[0]) {
    newDriveText(options, parts.drive);
    support::mergePath(merged, sizeof merged, parts);
    replaceField(fontName, kFontNameRoom, merged);
    return;
  }
  bool ask;
  if (options.pathMode == PathMode::Interactive) {
    ask = hasPath || !found;
  } else {
    support::mergePath(merged, sizeof merged, "", "", parts.fileName, parts.extension);
    replaceField(fontName, kFontNameRoom, merged);
    ask = options.searchFonts && !found;
  }
  if (!ask) return;
  char answer[kAnswerRoom];
  if (askReplacement(kFontPrompt, fontName, kFontAnswerMost, answer))
    replaceField(fontName, kFontNameRoom, answer);
}

void rewriteXrefPath(const RuleOptions& rules, char* xrefPath) {
  const BatchOptions& options = rules.options;
  support::SplitPath parts = support::splitPath(xrefPath);
  if (options.changeDrive) {
    if (parts.drive[0]) newDriveText(options, parts.drive);
    support::mergePath(xrefPath, kXrefPathRoom, parts);
    return;
  }
  if (options.stripXrefPaths) {
    char stripped[kXrefPathRoom];
    std::snprintf(stripped, sizeof stripped, "%s%s", options.xrefPrefix, parts.fileName);
    support::copyText(xrefPath, kXrefPathRoom, stripped);
    return;
  }
  char answer[kAnswerRoom];
  if (askReplacement(kXrefPrompt, xrefPath, kXrefAnswerMost, answer))
    support::copyText(xrefPath, kXrefPathRoom, answer);
}

bool rulesMayAsk(const RuleOptions& rules) {
  const Settings& settings = rules.settings;
  const BatchOptions& options = rules.options;
  const bool interactive = options.pathMode == PathMode::Interactive;
  const bool menu = settings.examineMenu && !options.changeDrive && interactive;
  const bool fonts = settings.examineFonts && (interactive || options.searchFonts);
  const bool xrefs = settings.examineXrefs && !options.changeDrive && !options.stripXrefPaths;
  return menu || fonts || xrefs;
}

}  // namespace driver
