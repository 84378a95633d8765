// Spelling of a name that is created (a new file, the target of a rename): it is
// spelled after a sibling with the same stem so that the user's files keep their
// look. "PLAN.$$$" next to "plan.dwg" is created as "plan.$$$"; the backup of
// "SITEPL~1.DWG" next to "site plan 2.dwg" is "site plan 2.bk1".
#include "platform/dos_names.h"
#include "platform/resolve.h"

namespace platform::resolve {
namespace {

enum class LetterCase { none, lower, upper, mixed };

LetterCase caseOf(std::string_view text) {
  bool lower = false;
  bool upperSeen = false;
  for (char c : text) {
    lower = lower || (c >= 'a' && c <= 'z');
    upperSeen = upperSeen || (c >= 'A' && c <= 'Z');
  }
  if (lower && upperSeen) return LetterCase::mixed;
  if (lower) return LetterCase::lower;
  return upperSeen ? LetterCase::upper : LetterCase::none;
}

std::string inCase(std::string_view text, LetterCase wanted) {
  std::string result(text);
  for (char& c : result) {
    if (wanted == LetterCase::upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (wanted == LetterCase::lower && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return result;
}

// The sibling whose stem the new name takes: exact stem first, then the stem ignoring
// case, then the stem of its DOS name; each in byte order. -1 when none.
int siblingWithStem(const Listing& dir, std::string_view stem) {
  const std::string upperStem = names::upper(stem);
  auto search = [&](auto&& same) {
    for (std::size_t i = 0; i < dir.names.size(); ++i) {
      if (!dir.dosNames[i].empty() && same(i)) return static_cast<int>(i);
    }
    return -1;
  };
  int index = search([&](std::size_t i) { return names::hostStem(dir.names[i]) == stem; });
  if (index < 0) index = search([&](std::size_t i) { return names::sameIgnoringCase(names::hostStem(dir.names[i]), stem); });
  if (index < 0) index = search([&](std::size_t i) { return names::hostStem(dir.dosNames[i]) == upperStem; });
  return index;
}

}  // namespace

std::string spellingForCreate(const Listing& dir, std::string_view request) {
  const int existing = matchEntry(dir, request, Want::anything);
  if (existing >= 0) return dir.names[static_cast<std::size_t>(existing)];
  const std::size_t dot = request.rfind('.');
  const std::string_view stem = request.substr(0, dot);
  if (stem.empty()) return std::string(request);
  const int sibling = siblingWithStem(dir, stem);
  if (sibling < 0) return std::string(request);
  const std::string& model = dir.names[static_cast<std::size_t>(sibling)];
  std::string result(names::hostStem(model));
  if (dot == std::string_view::npos) return result;
  // The extension takes the case of the sibling's extension, or of its stem when
  // the extension has no letters; a mixed case leaves the extension as asked.
  LetterCase wanted = caseOf(names::hostExtension(model));
  if (wanted == LetterCase::none) wanted = caseOf(names::hostStem(model));
  return result + "." + inCase(request.substr(dot + 1), wanted);
}

}  // namespace platform::resolve
