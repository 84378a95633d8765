// The Windows calls of platform/win32/files.h on the Windows build's own host
// (wine in the test command): names through the DOS code page, short names, the
// replacing rename, durable data and file times, in a temporary folder.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/win32/files.h"
#include "temp_folder.h"

namespace {

using platform::win32::dosFromWide;
using platform::win32::fileTimeOf;
using platform::win32::unixSecondsOf;
using platform::win32::wideFromDos;

using Win32FilesTest = windows_test::TempFolderTest;

// Every byte of the DOS code page has one character and comes back from it.
TEST(Win32NamesTest, EveryByteOfTheCodePageRoundTrips) {
  std::wstring seen;
  for (int byte = 1; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const std::string bytes(1, static_cast<char>(byte));
    const std::wstring wide = wideFromDos(bytes);
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_EQ(seen.find(wide[0]), std::wstring::npos) << "two bytes give one character";
    seen += wide;
    std::string back;
    ASSERT_TRUE(dosFromWide(wide, back));
    EXPECT_EQ(back, bytes);
  }
  if (GetOEMCP() == 437) {
    EXPECT_EQ(wideFromDos("\x82"
                          "COLE.DWG"),
              L"\u00e9COLE.DWG");
  }
}

// A character the code page has no byte for is refused, never replaced by a
// look-alike (that would name another file).
TEST(Win32NamesTest, CharactersOutsideTheCodePageAreRefused) {
  struct Row {
    const wchar_t* wide;
    bool held;
  };
  const Row rows[] = {{L"PLAN.DWG", true},
                      {L"site plan 2.dwg", true},
                      {L"\u4e2d.dwg", false},
                      {L"\u0100.dwg", false},
                      {L"", true}};
  for (const Row& row : rows) {
    std::string bytes = "x";
    EXPECT_EQ(dosFromWide(row.wide, bytes), row.held) << static_cast<int>(row.wide[0]);
    if (!row.held) {
      EXPECT_TRUE(bytes.empty());
    }
  }
}

TEST_F(Win32FilesTest, ReplaceNameReplacesInOneStep) {
  write(L"plan.$$$", "new drawing");
  write(L"plan.dwg", "old drawing");
  ASSERT_TRUE(platform::win32::replaceName(at(L"plan.$$$"), at(L"plan.dwg")));
  EXPECT_EQ(read(L"plan.dwg"), "new drawing");
  EXPECT_FALSE(exists(L"plan.$$$"));

  write(L"site.$$$", "first");
  ASSERT_TRUE(platform::win32::replaceName(at(L"site.$$$"), at(L"site.dwg")));
  EXPECT_EQ(read(L"site.dwg"), "first");

  EXPECT_FALSE(platform::win32::replaceName(at(L"none.$$$"), at(L"plan.dwg")));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(read(L"plan.dwg"), "new drawing");
}

// A long name gets a short one where the file system keeps them: 8.3, no
// spaces. A name that is already short has none of its own.
TEST_F(Win32FilesTest, ShortNamesFromTheFileSystem) {
  write(L"site plan 2.dwg", "x");
  write(L"PLAN.DWG", "x");
  const std::wstring shortName = platform::win32::shortNameOf(at(L"site plan 2.dwg"));
  if (!shortName.empty()) {
    EXPECT_LE(shortName.size(), 12u);
    EXPECT_EQ(shortName.find(L' '), std::wstring::npos);
  }
  EXPECT_EQ(platform::win32::shortNameOf(at(L"PLAN.DWG")), L"");
  EXPECT_EQ(platform::win32::shortNameOf(at(L"missing file.dwg")), L"");
}

TEST_F(Win32FilesTest, FileTimesAndFlush) {
  struct Row {
    int64_t seconds;
    uint64_t ticks;
  };
  const Row rows[] = {{0, 116444736000000000ull},
                      {315532800, 119600064000000000ull},  // 1 January 1980
                      {1700000000, 133444736000000000ull}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.seconds);
    const FILETIME time = fileTimeOf(row.seconds);
    EXPECT_EQ((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime, row.ticks);
    EXPECT_EQ(unixSecondsOf(time), row.seconds);
  }

  HANDLE file = CreateFileW(at(L"plan.dwg").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, "drawing", 7, &written, nullptr));
  EXPECT_TRUE(platform::win32::flushFile(file));
  const FILETIME stamp = fileTimeOf(315532800 + 86400);
  ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &stamp));
  FILETIME modified;
  ASSERT_TRUE(GetFileTime(file, nullptr, nullptr, &modified));
  EXPECT_EQ(unixSecondsOf(modified), 315532800 + 86400);
  CloseHandle(file);
  EXPECT_EQ(read(L"plan.dwg"), "drawing");
}

}  // namespace
