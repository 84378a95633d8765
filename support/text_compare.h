// Comparisons of texts without regard to the case of the letters a to z (names,
// settings sections and keys, boolean values). Other bytes compare as they are.
#pragma once

#include <cstddef>

namespace support {

char upperAscii(char c);
void upperCaseInPlace(char* text);
// True when the first `count` characters of `a` and `b` agree, case ignored; a
// terminator in one but not the other is a difference.
bool sameIgnoringCase(const char* a, const char* b, std::size_t count);
// True when the whole texts agree, case ignored.
bool equalIgnoringCase(const char* a, const char* b);
// Copies at most room - 1 characters of `source` and a terminator into `target`;
// true when the whole text fitted.
bool copyText(char* target, std::size_t room, const char* source);

}  // namespace support
