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
std::vector<std::size_t> siblingsWithStem(const Listing& dir, std::string_view stem) {
  enum class Tier { exact, ignoringCase, dosName };
  const std::string upperStem = names::upper(stem);
  auto matches = [&](Tier tier, std::size_t i) {
    const std::string_view host = names::hostStem(dir.names[i]);
    switch (tier) {
      case Tier::exact: return host == stem;
      case Tier::ignoringCase: return names::sameIgnoringCase(host, stem);
      case Tier::dosName: return names::hostStem(dir.dosNames[i]) == upperStem;
    }
    return false;
  };
  std::vector<std::size_t> found;
  for (Tier tier : {Tier::exact, Tier::ignoringCase, Tier::dosName}) {
    for (std::size_t i = 0; i < dir.names.size(); ++i) {
      if (matches(tier, i)) found.push_back(i);
    }
    if (!found.empty()) break;
  }
  return found;
}

// Case for the new extension: that of the first sibling extension with letters, else
// that of the first sibling's stem.
LetterCase extensionCase(const Listing& dir, const std::vector<std::size_t>& siblings) {
  for (std::size_t i : siblings) {
    const LetterCase found = caseOf(names::hostExtension(dir.names[i]));
    if (found != LetterCase::none) return found;
  }
  return caseOf(names::hostStem(dir.names[siblings.front()]));
}

}  // namespace

std::string spellingForCreate(const Listing& dir, std::string_view request, bool& exists) {
  const int existing = matchEntry(dir, request, Want::anything);
  exists = existing >= 0;
  if (exists) return dir.names[static_cast<std::size_t>(existing)];
  const std::size_t dot = request.rfind('.');
  const std::string_view stem = request.substr(0, dot);
  if (stem.empty()) return std::string(request);
  const std::vector<std::size_t> siblings = siblingsWithStem(dir, stem);
  if (siblings.empty()) return std::string(request);
  std::string result(names::hostStem(dir.names[siblings.front()]));
  if (dot == std::string_view::npos) return result;
  // A mixed case leaves the extension as asked.
  return result + "." + inCase(request.substr(dot + 1), extensionCase(dir, siblings));
}

}  // namespace platform::resolve
