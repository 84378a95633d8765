// Names stored in drawings are bytes in the DOS code page. In reports, plans and
// change logs every byte is shown as one character of code page 437 written in
// UTF-8: the printable ASCII bytes as themselves, the bytes 0x80 to 0xFF as the
// letters and box signs of the code page, and the control bytes 0x01 to 0x1F and
// 0x7F as the signs the DOS screen shows for them (U+263A, ..., U+2302). The table
// gives each byte its own character, so a text read back through it gives the
// same bytes exactly.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace support {

// The stored bytes as UTF-8 text (a zero byte ends the name and is never shown).
std::string codePageToUtf8(std::string_view bytes);

// The bytes of a UTF-8 text of the table's characters; nullopt when the text is
// no valid UTF-8 or holds a character that no byte of the code page shows.
std::optional<std::string> utf8ToCodePage(std::string_view text);

}  // namespace support
