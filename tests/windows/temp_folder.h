// A new folder in the system's temporary folder for a Windows test, removed with
// everything in it (read-only files too) when the test ends.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>

namespace windows_test {

// Gives each test its own folder: SetUp claims a unique name and stores the path in dir_, the
// helpers build on it, and TearDown passes it to removeTree. A derived SetUp must call this one
// before using dir_.
inline void removeTree(const std::wstring& dir) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((dir + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = dir + L"\\" + name;
      // DeleteFileW refuses a read-only file; the directory test below uses attributes fetched
      // earlier, so this reset doesn't affect it.
      SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        removeTree(path);
      else
        DeleteFileW(path.c_str());
    } while (FindNextFileW(search, &found));
    // An open search handle would keep the folder from being removed below.
    FindClose(search);
  }
  RemoveDirectoryW(dir.c_str());
}

class TempFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    wchar_t base[MAX_PATH + 1];
    ASSERT_GT(GetTempPathW(MAX_PATH + 1, base), 0u);
    wchar_t dir[MAX_PATH + 1];
    ASSERT_NE(GetTempFileNameW(base, L"tv", 0, dir), 0u);
    // With 0 as its number, GetTempFileNameW creates an empty file to claim the name, which must
    // go before a folder can take it.
    ASSERT_TRUE(DeleteFileW(dir));
    ASSERT_TRUE(CreateDirectoryW(dir, nullptr));
    dir_ = dir;
  }
  void TearDown() override { removeTree(dir_); }
  std::wstring at(const std::wstring& name) const { return dir_ + L"\\" + name; }
  void write(const std::wstring& name, const std::string& content) const {
    std::ofstream(at(name).c_str(), std::ios::binary) << content;
  }
  // A missing file also reads as an empty string; exists tells them apart.
  std::string read(const std::wstring& name) const {
    std::ifstream in(at(name).c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool exists(const std::wstring& name) const {
    return GetFileAttributesW(at(name).c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  std::wstring dir_;
};

}  // namespace windows_test
