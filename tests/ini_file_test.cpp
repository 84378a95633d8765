// The settings file reader: where the file is found, and the line rules of
// sections, comments, entries and values.
#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <optional>
#include <string>

#include "platform_fixture.h"
#include "support/ini_file.h"

using support::IniFile;

namespace {

// Checks the settings file reader by writing small files into a temporary folder, opening them
// under the DOS name TALVIREN.INI and comparing what the reader returns or prints. The fixture
// supplies a program path in the folder "bin", which the reader uses as its second place to look,
// and a helper that runs one lookup on given content. The first tests fix the rules for lines and
// values, the later ones which file is opened and what the calls return when none is. The file
// must be written before the reader is built, because the constructor does the searching.
class IniFileTest : public TempDirTest {
 protected:
  // DOS path of a program that stands in the folder "bin" of the temporary directory.
  std::string programInBin() const { return dosRoot() + "\\BIN\\TALVIREN"; }

  // Puts the content in the current directory, so the copy beside the program never comes into
  // play. The result is turned into a std::string so that it can be compared with the expected
  // optional directly.
  std::optional<std::string> valueOf(const std::string& content, const char* section,
                                     const char* key) {
    write("talviren.ini", content);
    IniFile file("TALVIREN.INI", programInBin().c_str());
    std::optional<support::String> value = file.GetValue(section, key);
    if (!value) return std::nullopt;
    return std::string(value->c_str());
  }
};

// One lookup in one file. An `expected` of nullopt means that no value may come back at all, which
// an empty string would not satisfy.
struct ValueRow {
  const char* what;
  const char* content;
  const char* section;
  const char* key;
  std::optional<std::string> expected;
};

// A line matches when it begins with the key, and its value starts right after the equals sign:
// "ExamineMenuOld=Old" therefore answers for ExamineMenu with "Old". A matching line with nothing
// after the equals sign ends the search without a value, so the later ".X" is not returned, while
// a matching line without an equals sign is passed over. A line whose first visible character is a
// bracket ends the section, even when it repeats the section's own name.
TEST_F(IniFileTest, ValueRules) {
  const ValueRow rows[] = {
      {"plain", "[Menu]\nDefaultMenuName=MYMENU\n", "[Menu]", "DefaultMenuName", "MYMENU"},
      {"case of section and key ignored", "[menu]\ndefaultmenuname=M\n", "[Menu]",
       "DefaultMenuName", "M"},
      {"anything after the bracket", "[Menu] old settings\nExamineMenu=False\n", "[Menu]",
       "ExamineMenu", "False"},
      {"space after equals kept", "[Menu]\nExamineMenu = False\n", "[Menu]", "ExamineMenu",
       " False"},
      {"trailing text and semicolon kept", "[DWGFiles]\nBackupExtension=.BAK ; old  \n",
       "[DWGFiles]", "BackupExtension", ".BAK ; old  "},
      {"nothing after equals", "[DWGFiles]\nBackupExtension=\nBackupExtension=.X\n", "[DWGFiles]",
       "BackupExtension", std::nullopt},
      {"line without equals passed over", "[Menu]\nExamineMenu\nExamineMenu=No\n", "[Menu]",
       "ExamineMenu", "No"},
      {"first matching line wins", "[Menu]\nExamineMenu=1\nExamineMenu=2\n", "[Menu]",
       "ExamineMenu", "1"},
      {"longer key that begins with the key", "[Menu]\nExamineMenuOld=Old\n", "[Menu]",
       "ExamineMenu", "Old"},
      {"key with leading space never found", "[Menu]\n ExamineMenu=False\n", "[Menu]",
       "ExamineMenu", std::nullopt},
      {"key of another section", "[Menu]\n[Fonts]\nExamineMenu=False\n", "[Menu]", "ExamineMenu",
       std::nullopt},
      {"indented section line ends the section", "[Menu]\n  [Fonts]\nExamineMenu=False\n",
       "[Menu]", "ExamineMenu", std::nullopt},
      {"indented section line not found", "  [Menu]\nExamineMenu=False\n", "[Menu]",
       "ExamineMenu", std::nullopt},
      {"comments and blank lines skipped", "[Menu]\n\n ; note\n;ExamineMenu=No\n\t\nExamineMenu=Y\n",
       "[Menu]", "ExamineMenu", "Y"},
      {"second section of the name never reached", "[Menu]\n[Menu]\nExamineMenu=Y\n", "[Menu]",
       "ExamineMenu", std::nullopt},
      {"characters between key and equals ignored", "[Menu]\nExamineMenu  : =Z\n", "[Menu]",
       "ExamineMenu", "Z"},
      {"DOS line ends", "[Menu]\r\nExamineMenu=False\r\n", "[Menu]", "ExamineMenu", "False"},
      {"last line without line end", "[Menu]\nExamineMenu=Last", "[Menu]", "ExamineMenu", "Last"},
      {"missing section", "[Fonts]\nExamineFonts=False\n", "[Menu]", "ExamineMenu", std::nullopt},
  };
  for (const ValueRow& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(valueOf(row.content, row.section, row.key), row.expected);
  }
}

// Read whole, the long line would begin with "x" and match nothing. Cut after 1023 characters, its
// rest "ExamineMenu=Piece" looks like a line of its own.
TEST_F(IniFileTest, LinesLongerThan1023CharactersArriveInPieces) {
  // The second piece of the long line starts with the key and counts as an entry.
  std::string content = "[Menu]\n" + std::string(1023, 'x') + "ExamineMenu=Piece\n";
  EXPECT_EQ(valueOf(content, "[Menu]", "ExamineMenu"), "Piece");
  // The length is given because the text holds a zero byte: without it the string would end after
  // 9 characters and lose the entry. The 27 bytes are 7 for the section line, 6 for the binary
  // line and 14 for the entry.
  std::string binary = std::string("[Menu]\n\x01\xff\x00zz\nExamineMenu=B\n", 27);
  EXPECT_EQ(valueOf(binary, "[Menu]", "ExamineMenu"), "B");
}

// Only as many characters as the word has are compared: "falsely" matches "False" on its first
// five, "FAL" is too short, and " False" fails because the space after the equals sign belongs to
// the value. A missing key never matches.
TEST_F(IniFileTest, ValueMatchesComparesTheWordsLengthIgnoringCase) {
  write("talviren.ini", "[DWGFiles]\nA=falsely\nB=FAL\nC= False\n");
  IniFile file("TALVIREN.INI", programInBin().c_str());
  EXPECT_TRUE(file.ValueMatches("[DWGFiles]", "A", "False"));
  EXPECT_FALSE(file.ValueMatches("[DWGFiles]", "B", "False"));
  EXPECT_FALSE(file.ValueMatches("[DWGFiles]", "C", "False"));
  EXPECT_FALSE(file.ValueMatches("[DWGFiles]", "D", "False"));
}

// FindSection sets the place from which NextEntry goes on, one entry per call. Entries keep their
// leading spaces and line end; the comment line is skipped.
TEST_F(IniFileTest, NextEntryGivesWholeLinesUpToTheNextSection) {
  write("talviren.ini", "[A]\n  one = 1\n;c\ntwo\n[B]\nthree\n");
  IniFile file("TALVIREN.INI", programInBin().c_str());
  ASSERT_TRUE(file.FindSection("[A]"));
  std::optional<support::String> entry = file.NextEntry();
  ASSERT_TRUE(entry);
  EXPECT_STREQ(entry->c_str(), "  one = 1\n");
  entry = file.NextEntry();
  ASSERT_TRUE(entry);
  EXPECT_STREQ(entry->c_str(), "two\n");
  // The line "[B]" ends the section, so "three" is not handed out.
  EXPECT_FALSE(file.NextEntry());
  // True does not mean that the section exists, as the name is nowhere in the file. A caller
  // learns that only from the NextEntry that follows.
  EXPECT_TRUE(file.FindSection("[Missing]"));
  EXPECT_FALSE(file.NextEntry());
}

// The printed name is the one asked for, not the spelling on disk: "Talviren.Ini" beside the
// program is still reported as "  TALVIREN.INI".
TEST_F(IniFileTest, CurrentDirectoryFirstThenBesideTheProgramWithItsNamePrinted) {
  struct Row {
    const char* what;
    const char* currentName;  // settings file in the current directory (nullptr: none)
    const char* besideName;   // settings file beside the program (nullptr: none)
    const char* expectedValue;
    const char* expectedOutput;
  };
  const Row rows[] = {
      {"both: current directory wins", "talviren.ini", "talviren.ini", "here", ""},
      {"beside the program only", nullptr, "talviren.ini", "beside", "  TALVIREN.INI\n"},
      {"other case spelling beside", nullptr, "Talviren.Ini", "beside", "  TALVIREN.INI\n"},
      {"other case spelling here", "TALVIREN.ini", nullptr, "here", ""},
      {"none", nullptr, nullptr, nullptr, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The rows share one folder. A settings file left by the first row would be found in the
    // second and give "here" instead of "beside".
    temp_folder::remove(at("bin"));
    for (const auto& name : entries()) temp_folder::remove(at(name));
    makeDir("bin");
    if (row.currentName) write(row.currentName, "[Menu]\nDefaultMenuName=here\n");
    if (row.besideName) write(std::string("bin/") + row.besideName, "[Menu]\nDefaultMenuName=beside\n");
    // Capturing starts before the reader is built, since the constructor prints the name.
    testing::internal::CaptureStdout();
    IniFile file("TALVIREN.INI", programInBin().c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), row.expectedOutput);
    std::optional<support::String> value = file.GetValue("[Menu]", "DefaultMenuName");
    EXPECT_EQ(value.has_value(), row.expectedValue != nullptr);
    // Both are checked again because a failed EXPECT does not stop the test, and an empty optional
    // must not be dereferenced.
    if (value && row.expectedValue) {
      EXPECT_STREQ(value->c_str(), row.expectedValue);
    }
  }
}

// With no file open, lookups report failure through their results, so callers need not ask isOpen
// first.
TEST_F(IniFileTest, DirectoryIsNoFile) {
  makeDir("talviren.ini");
  {
    IniFile file("TALVIREN.INI", programInBin().c_str());
    EXPECT_FALSE(file.isOpen());
    EXPECT_FALSE(file.FindSection("[Menu]"));
    EXPECT_FALSE(file.GetValue("[Menu]", "ExamineMenu"));
  }
  {
    // A folder of that name in the current directory is no settings file: the
    // one beside the program is used.
    write("bin/talviren.ini", "[Menu]\nExamineMenu=Beside\n");
    testing::internal::CaptureStdout();
    IniFile file("TALVIREN.INI", programInBin().c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "  TALVIREN.INI\n");
    std::optional<support::String> value = file.GetValue("[Menu]", "ExamineMenu");
    ASSERT_TRUE(value);
    EXPECT_STREQ(value->c_str(), "Beside");
  }
  // After the file is closed: Windows removes no folder that holds an open file.
  temp_folder::remove(at("bin"));
}

TEST_F(IniFileTest, UnreadableFileIsNoFile) {
  TALVIREN_POSIX_HOST_ONLY("a file without read permission is a POSIX permission bit");
#ifndef _WIN32
  // Root passes over permission bits, so the file would open and the expectations below would
  // fail.
  if (geteuid() == 0) GTEST_SKIP() << "root reads files without read permission";
  write("talviren.ini", "[Menu]\nExamineMenu=False\n");
  chmod(at("talviren.ini").c_str(), 0);
#endif
  IniFile file("TALVIREN.INI", programInBin().c_str());
  EXPECT_FALSE(file.isOpen());
  EXPECT_FALSE(file.ValueMatches("[Menu]", "ExamineMenu", "False"));
}

// The settings file does exist beside the program, so only the 70-character folder name keeps it
// from being found. The empty output shows that no name was printed either.
TEST_F(IniFileTest, ProgramPathTooLongForThePathRulesIsNotSearched) {
  std::string deep = "bin/" + std::string(70, 'd');
  makeDir(deep);
  write(deep + "/talviren.ini", "[Menu]\nDefaultMenuName=beside\n");
  std::string program = dosRoot() + "\\BIN\\" + std::string(70, 'D') + "\\TALVIREN";
  testing::internal::CaptureStdout();
  IniFile file("TALVIREN.INI", program.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(file.isOpen());
}

TEST_F(IniFileTest, DumpIniListsTheFile) {
  {
    IniFile none("TALVIREN.INI", programInBin().c_str());
    testing::internal::CaptureStdout();
    EXPECT_FALSE(none.DumpIni());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nUnable to open ini file\n");
  }
  // The 600-character line and the last line without a line end must come out unchanged, with no
  // break or line end added.
  std::string content = "[Menu]\n" + std::string(600, 'y') + "\nlast";
  write("talviren.ini", content);
  IniFile file("TALVIREN.INI", programInBin().c_str());
  // This lookup finds nothing and reads on through the section, which runs to the end of the file.
  // The listing must still start from the first line.
  file.GetValue("[Menu]", "x");
  testing::internal::CaptureStdout();
  EXPECT_TRUE(file.DumpIni());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nDumpIni file <TALVIREN.INI>\n" + content);
}

}  // namespace
