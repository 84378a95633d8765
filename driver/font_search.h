// Whether a font file can be found: the name itself, the name with the font
// extensions, and the directories of the ACAD environment variable.
#pragma once

#include <string>

namespace driver {

bool searchFont(const char* fontName);

// The DOS name of the font file the search finds (the folder it was looked for
// in and the name found there), or "" when it finds none. Unlike searchFont, a
// font without a folder is not taken as found when ACAD is not set.
std::string locateFont(const char* fontName);

}  // namespace driver
