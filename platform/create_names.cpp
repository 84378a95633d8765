// Spelling of a name that is created (a new file, the target of a rename): it is
// spelled after a sibling with the same stem so that the user's files keep their
// look. "PLAN.$$$" next to "plan.dwg" is created as "plan.$$$"; the backup of
// "SITEPL~1.DWG" next to "site plan 2.dwg" is "site plan 2.bk1".
#include <vector>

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

// The siblings whose stem the new name takes: those with the exact stem, else those
// with the stem ignoring case, else those whose DOS name has it; in byte order.
std::vector<const std::string*> siblingsWithStem(const Listing& dir, std::string_view stem) {
  const std::string upperStem = names::upper(stem);
  std::vector<const std::string*> found;
  const auto sameCase = dir.byUpperStem.find(upperStem);
  if (sameCase != dir.byUpperStem.end()) {
    for (const std::string* name : sameCase->second) {
      if (names::hostStem(*name) == stem) found.push_back(name);
    }
    if (found.empty()) found.assign(sameCase->second.begin(), sameCase->second.end());
    return found;
  }
  // Valid 8.3 names are all in byUpperStem: only aliases can have the stem as DOS stem.
  const auto alias = dir.byAliasStem.find(upperStem);
  if (alias != dir.byAliasStem.end()) found.assign(alias->second.begin(), alias->second.end());
  return found;
}

// Case for the new extension: that of the first sibling extension with letters, else
// that of the first sibling's stem.
LetterCase extensionCase(const std::vector<const std::string*>& siblings) {
  for (const std::string* name : siblings) {
    const LetterCase found = caseOf(names::hostExtension(*name));
    if (found != LetterCase::none) return found;
  }
  return caseOf(names::hostStem(*siblings.front()));
}

}  // namespace

std::string spellingForCreate(const Listing& dir, std::string_view request, bool& exists) {
  const std::string* existing = matchEntry(dir, request, Want::anything);
  exists = existing != nullptr;
  if (exists) return *existing;
  const std::size_t dot = request.rfind('.');
  const std::string_view stem = request.substr(0, dot);
  if (stem.empty()) return std::string(request);
  const std::vector<const std::string*> siblings = siblingsWithStem(dir, stem);
  if (siblings.empty()) return std::string(request);
  std::string result(names::hostStem(*siblings.front()));
  if (dot == std::string_view::npos) return result;
  // A mixed case leaves the extension as asked.
  return result + "." + inCase(request.substr(dot + 1), extensionCase(siblings));
}

}  // namespace platform::resolve
