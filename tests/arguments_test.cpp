// parseArgument: switches, separators, list-file names, /D and /P, and every
// stop of the command line with its output and status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/arguments.h"
#include "driver/program_exit.h"
#include "usage_text.h"

using driver::BatchOptions;
using driver::PathMode;

namespace {

// Parses the arguments in order; gives the status of a stop, or -1.
int parse(const std::vector<std::string>& arguments, BatchOptions& options, std::string& output) {
  // Capturing starts before the try block and is collected after it, so the text printed ahead of
  // a stop is returned along with its status.
  testing::internal::CaptureStdout();
  int status = -1;
  try {
    for (const std::string& argument : arguments) {
      // parseArgument writes into its text, so each argument is copied first and the caller's
      // table keeps its original spelling.
      std::string text = argument;
      driver::parseArgument(text.data(), options);
    }
  } catch (const driver::ProgramExit& stop) {
    status = stop.status;
  }
  output = testing::internal::GetCapturedStdout();
  return status;
}

// One command line with the complete set of options expected after it. A switch that also disturbs
// an unrelated option therefore fails its row.
struct OptionsRow {
  std::vector<std::string> arguments;
  PathMode pathMode;
  bool stripXrefPaths, searchFonts, changeDrive;
  char newDrive;
  const char* xrefPrefix;
  const char* listFileName;
};

TEST(ParseArgumentTest, SwitchesSetTheOptions) {
  const auto I = PathMode::Interactive, R = PathMode::Reset, X = PathMode::PartialReset;
  // Later switches override earlier ones: "/X" then "/I" ends as Interactive but keeps
  // stripXrefPaths set. A semicolon separates switches after "/DE", yet belongs to the path in
  // "/PC:\\DWGS;/R", where only the slash ends it. A prefix gets a final backslash unless it ends
  // in a colon or already has one, and a bare "/P" clears it.
  const OptionsRow rows[] = {
      {{"plan"}, I, false, false, false, 'C', "", ""},
      {{""}, I, false, false, false, 'C', "", ""},
      {{"a", "/a"}, R, true, false, false, 'C', "", ""},
      {{"a", "/R"}, R, false, false, false, 'C', "", ""},
      {{"a", "/X"}, X, true, false, false, 'C', "", ""},
      {{"a", "/X", "/I"}, I, true, false, false, 'C', "", ""},
      {{"a", "/B", "/R"}, R, false, true, false, 'C', "", ""},
      {{"a", "/dc:"}, I, false, false, true, 'C', "", ""},
      {{"a", "/DE"}, I, false, false, true, 'E', "", ""},
      {{"a", "/DE;/R"}, R, false, false, true, 'E', "", ""},
      {{"a", "/DG: /X"}, X, true, false, true, 'G', "", ""},
      {{"/A/PC:\\DWGS/I"}, I, true, false, false, 'C', "C:\\DWGS\\", ""},
      {{"a", "/PC:\\DWGS;/R"}, R, false, false, false, 'C', "C:\\DWGS;\\", ""},
      {{"a", "/PC:"}, I, false, false, false, 'C', "C:", ""},
      {{"a", "/P.."}, I, false, false, false, 'C', "..\\", ""},
      {{"a", "/P\\X."}, I, false, false, false, 'C', "\\X.\\", ""},
      {{"a", "/Pc:\\a b"}, I, false, false, false, 'C', "C:\\A B\\", ""},
      {{"a", "/PC:\\X\\", "/P"}, I, false, false, false, 'C', "", ""},
      {{"x", "@list.txt"}, I, false, false, false, 'C', "", "LIST.TXT"},
      {{"x", "@first", "@2nd"}, I, false, false, false, 'C', "", "2ND"},
      {{"x@l1;/x @l2/a"}, R, true, false, false, 'C', "", "L2"},
      {{"x;y z", " ; "}, I, false, false, false, 'C', "", ""},
  };
  for (const OptionsRow& row : rows) {
    std::string trace;
    for (const auto& a : row.arguments) trace += "[" + a + "]";
    SCOPED_TRACE(trace);
    // Fresh options for each row, so nothing set by an earlier row can hide a switch that has no
    // effect.
    BatchOptions options;
    std::string output;
    // -1 means that no ProgramExit was thrown; together with the empty output it shows that the
    // arguments were accepted silently.
    EXPECT_EQ(parse(row.arguments, options, output), -1);
    EXPECT_EQ(output, "");
    EXPECT_EQ(options.pathMode, row.pathMode);
    EXPECT_EQ(options.stripXrefPaths, row.stripXrefPaths);
    EXPECT_EQ(options.searchFonts, row.searchFonts);
    EXPECT_EQ(options.changeDrive, row.changeDrive);
    EXPECT_EQ(options.newDrive, row.newDrive);
    EXPECT_STREQ(options.xrefPrefix, row.xrefPrefix);
    EXPECT_STREQ(options.listFileName, row.listFileName);
  }
}

// The argument is a char array because parseArgument changes it. The whole text is upper-cased,
// including the part after the switch and the list-file name.
TEST(ParseArgumentTest, ArgumentIsUpperCasedInPlace) {
  char argument[] = "plan/x@list";
  BatchOptions options;
  driver::parseArgument(argument, options);
  EXPECT_STREQ(argument, "PLAN/X@LIST");
}

// The output is compared whole, so a missing, extra or reordered message fails the row.
struct StopRow {
  std::vector<std::string> arguments;
  std::string output;
};

TEST(ParseArgumentTest, CommandLineErrorsStopWithStatus1) {
  // The two lengths lie on either side of the limit for a list-file name. A /P path of 79
  // characters is refused as well, because the backslash added to it would make 80.
  const std::string tooLongName(80, 'N');
  const std::string longestName(79, 'N');
  // A bad drive prints its own message before the usage text, while a missing or overlong
  // list-file name prints its message alone. "/D:C" fails because the letter must come directly
  // after the D.
  const StopRow rows[] = {
      {{"?x"}, expectedUsage()},
      {{"a", "?"}, expectedUsage()},
      {{"a", "/Q"}, expectedUsage()},
      {{"a", "/"}, expectedUsage()},
      {{"a", "/?"}, expectedUsage()},
      {{"a/R/"}, expectedUsage()},
      {{"a", "/D"}, kDriveError + expectedUsage()},
      {{"a", "/D:"}, kDriveError + expectedUsage()},
      {{"a", "/D;"}, kDriveError + expectedUsage()},
      {{"a", "/D/R"}, kDriveError + expectedUsage()},
      {{"a", "/D1"}, kDriveError + expectedUsage()},
      {{"a", "/DGG"}, kDriveError + expectedUsage()},
      {{"a", "/DC:X"}, kDriveError + expectedUsage()},
      {{"a", "/D:C"}, kDriveError + expectedUsage()},
      {{"a", "/D\\"}, kDriveError + expectedUsage()},
      {{"a", "@"}, "\nInput file name not specified.\n"},
      {{"a", "@/R"}, "\nInput file name not specified.\n"},
      {{"a", "@" + tooLongName},
       "\nInput file name longer than 79 characters: <" + tooLongName + ">.\n"},
      {{"a", "/P" + longestName},
       "\nError:  /p path longer than 79 characters." + expectedUsage()},
      {{"a", "/P" + std::string(90, 'D') + "/R"},
       "\nError:  /p path longer than 79 characters." + expectedUsage()},
  };
  for (const StopRow& row : rows) {
    std::string trace;
    for (const auto& a : row.arguments) trace += "[" + a + "]";
    SCOPED_TRACE(trace);
    BatchOptions options;
    std::string output;
    // The status is that of the first stop, since the exception leaves the loop in parse() and
    // later arguments are not looked at.
    EXPECT_EQ(parse(row.arguments, options, output), 1);
    EXPECT_EQ(output, row.output);
  }
}

// The accepting side of the limits: a list-file name of 79 characters is kept whole, and a prefix
// of 78 becomes 79 with its added backslash.
TEST(ParseArgumentTest, LongestNamesThatFitAreTaken) {
  BatchOptions options;
  std::string output;
  const std::string name(79, 'N');
  const std::string prefix = std::string(78, 'D');
  EXPECT_EQ(parse({"a", "@" + name, "/P" + prefix}, options, output), -1);
  EXPECT_EQ(std::string(options.listFileName), name);
  EXPECT_EQ(std::string(options.xrefPrefix), prefix + "\\");
}

}  // namespace
