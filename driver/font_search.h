// Whether a font file can be found: the name itself, the name with the font
// extensions, and the directories of the ACAD environment variable.
#pragma once

namespace driver {

bool searchFont(const char* fontName);

}  // namespace driver
