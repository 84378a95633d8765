// The expected usage text and banner, written out line by line as a user sees them.
#pragma once

#include <string>
#include <vector>

// Keeps the exact text expected from command line runs: the usage screen, the banner and the
// messages of runs that stop early. commandLineStops pairs command lines with their output and
// reuses the usage text and kDriveError, so a change to either reaches its rows too. The accessors
// build their value on the first call and return a reference to that one object, which lasts until
// the program ends.
inline const std::string& expectedUsage() {
  static const std::string text =
      "Usage: TALVIREN infile (@<filename>) (/A | /B | /D |/I | /R | /X | /P<path>)\n"
      "\nWhere:  infile  = drawing name to process.  DOS wildcards are allowed."
      "\n   /A        = Reset All.  Menu name is changed to ACAD,"
      "\n               all paths are stripped from fonts, and Xref's."
      "\n   /B        = Search ACAD path for font.  If not found, prompt for new name."
      "\n   /D<drive> = Change drive specify. /DC: changes all drive references to C:."
      "\n   /I        = Interactive mode.  User is prompted for menu name, each"
      "\n               font with a hard coded path, and each Xref."
      "\n   /P<path>  = Each XREF is modified to use the specified path."
      "\n               No error checking is done to verify that the"
      "\n               path is valid.  This option works with the"
      "\n               options /A, /R, and /X.  Sample usage: /PC:\\DWGS"
      "\n   /R        = Reset mode.  Menu name is changed to ACAD all paths are"
      "\n               stripped from fonts, and user is prompted for each Xref."
      "\n   /X        = Partial reset mode.  All paths are stripped"
      "\n               from fonts, and Xref's.  Menu name is unchanged."
      "\n   @<file>   = Read list of drawings to be processed from <file>."
      "\n";
  return text;
}

// Ends with an empty line. The texts in afterBanner do not contain the banner, so a full
// comparison puts this string in front of them.
inline const std::string& expectedBanner() {
  static const std::string text =
      "TALVIREN  Version 1.71   Repairs menu, font and xref names in DWG drawings\n"
      "Change default menu, font, & Xref paths in the specified ACAD drawing(s).\n\n";
  return text;
}

// Has a newline in front but none at the end: where the usage text is appended, the expected
// output reads "was specified.Usage: TALVIREN" on one line.
inline const std::string kDriveError =
    "\nError:  /d option used but no drive letter was specified.";

// The command lines that stop with status 1, with what follows the banner. The
// list file "dir.lst" is expected to be a folder, "missing.lst" not to exist.
struct CommandLineStop {
  std::vector<std::string> arguments;
  std::string afterBanner;
};
inline const std::vector<CommandLineStop>& commandLineStops() {
  // The /D rows lack a single drive letter: nothing, a colon alone, a digit, or two letters with
  // or without a colon. The list file rows expect no usage text, and a name typed in lower case
  // comes back in capitals.
  static const std::vector<CommandLineStop> stops = {
      {{"?x"}, expectedUsage()},
      {{"a", "/Q"}, expectedUsage()},
      {{"a", "/"}, expectedUsage()},
      {{"a", "/?"}, expectedUsage()},
      {{"a", "/D"}, kDriveError + expectedUsage()},
      {{"a", "/D:"}, kDriveError + expectedUsage()},
      {{"a", "/D1"}, kDriveError + expectedUsage()},
      {{"a", "/DGG"}, kDriveError + expectedUsage()},
      {{"a", "/X", "/DGG:"}, kDriveError + expectedUsage()},
      {{"a", "@"}, "\nInput file name not specified.\n"},
      {{"a", "@missing.lst"}, "\nUnable to open input file <MISSING.LST>: No such file or directory.\n"},
      {{"a", "@dir.lst"}, "\nUnable to open input file <DIR.LST>: Is a directory.\n"},
  };
  return stops;
}
