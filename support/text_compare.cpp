// Case-blind comparisons and bounded copies of zero-terminated texts.
#include "support/text_compare.h"

#include <cstring>

namespace support {

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

void upperCaseInPlace(char* text) {
  for (; *text; ++text) *text = upperAscii(*text);
}

// The terminator test follows the difference test, so reaching it means both texts end here.
// Nothing beyond is read, and count may exceed both lengths.
bool sameIgnoringCase(const char* a, const char* b, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (upperAscii(a[i]) != upperAscii(b[i])) return false;
    if (a[i] == '\0') return true;
  }
  return true;
}

bool equalIgnoringCase(const char* a, const char* b) {
  // The extra 1 brings in the terminator of `a`: "plan" and "plans" then differ at index 4 instead
  // of matching as a prefix.
  return sameIgnoringCase(a, b, std::strlen(a) + 1);
}

bool copyText(char* target, std::size_t room, const char* source) {
  if (room == 0) return false;
  std::size_t length = std::strlen(source);
  bool fits = length < room;
  if (!fits) length = room - 1;
  std::memcpy(target, source, length);
  target[length] = '\0';
  return fits;
}

}  // namespace support
