// A temporary directory as the current directory, for tests of the DOS layer, with
// small helpers that make and inspect host files directly.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "host_skip.h"
#include "platform/dos.h"
#include "temp_folder.h"

class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    root_ = temp_folder::make("tvp");
    ASSERT_FALSE(root_.empty());
    std::filesystem::current_path(root_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    temp_folder::remove(root_);
  }

  // Host path of a name inside the temporary directory.
  std::string at(const std::string& name) const { return root_ + "/" + name; }

  void write(const std::string& name, const std::string& content = "x") const {
    const std::filesystem::path path = at(name);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(at(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void makeDir(const std::string& name) const { std::filesystem::create_directories(at(name)); }
  bool exists(const std::string& name) const {
    return std::filesystem::symlink_status(at(name)).type() != std::filesystem::file_type::not_found;
  }
  // Host names of a directory inside the temporary directory ("" for itself).
  std::set<std::string> entries(const std::string& dir = "") const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.empty() ? root_ : at(dir))) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
  // The temporary directory as an absolute DOS name with backslashes ("\TMP\TVP...";
  // on Windows with its drive, "C:\USERS\...").
  std::string dosRoot() const {
    std::string name = root_;
    for (char& c : name) c = c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
  }

  std::string root_;

 private:
  std::filesystem::path previous_;
};

// Sets an environment variable (nullptr: removes it) and the time zone after it.
inline void setEnvironment(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value != nullptr ? value : "");
  _tzset();
#else
  if (value != nullptr) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
  tzset();
#endif
}

// Sets an environment variable for the life of the object and restores it after.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      had_ = true;
      old_ = old;
    }
    setEnvironment(name, value);
  }
  ~ScopedEnv() { setEnvironment(name_.c_str(), had_ ? old_.c_str() : nullptr); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  bool had_ = false;
  std::string old_;
};

// DOS names that a directory search for the pattern reports, in order.
inline std::vector<std::string> findAll(const std::string& pattern) {
  std::vector<std::string> found;
  platform::FindData data;
  for (bool more = platform::findFirst(pattern.c_str(), data); more; more = platform::findNext(data)) {
    found.push_back(data.name);
  }
  return found;
}
