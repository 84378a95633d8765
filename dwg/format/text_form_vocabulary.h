// Words of the text exchange form that the library keeps beside the header
// variables: the keys of HeaderRecord's six text-form names and of the code page,
// the code-page names, the table names and the section end word. No DWG
// operation consults them; the text exchange form has no reader or writer here.
#pragma once

#include <cstddef>

namespace dwg {

// Keys of clayerName, celtypeName, dimstyleName, pucsName, ucsName, textstyleName.
inline constexpr const char* kTextFormNameKeys[] = {"$CLAYER",   "$CELTYPE", "$DIMSTYLE",
                                                    "$PUCSNAME", "$UCSNAME", "$TEXTSTYLE"};
inline constexpr const char* kTextFormCodePageKey = "$DWGCODEPAGE";

inline constexpr const char* kTextFormCodePages[] = {
    "undefined", "ascii",     "iso8859-1", "iso8859-2", "iso8859-3", "iso8859-4", "iso8859-5",
    "iso8859-6", "iso8859-7", "iso8859-8", "iso8859-9", "dos437",    "dos850",    "dos852",
    "dos855",    "dos857",    "dos860",    "dos861",    "dos863",    "dos864",    "dos865",
    "dos869",    "dos932",    "mac-roman"};

inline constexpr const char* kTextFormTableNames[] = {"LTYPE", "LAYER",    "STYLE", "VIEW", "VPORT",
                                                      "APPID", "DIMSTYLE", "UCS",   "BLOCK"};
inline constexpr const char* kTextFormSectionEnd = "ENDSEC";

static_assert(sizeof(kTextFormNameKeys) / sizeof(kTextFormNameKeys[0]) == 6);
static_assert(sizeof(kTextFormCodePages) / sizeof(kTextFormCodePages[0]) == 24);
static_assert(sizeof(kTextFormTableNames) / sizeof(kTextFormTableNames[0]) == 9);

}  // namespace dwg
