// A new, empty folder in the system's temporary folder, for one test, on POSIX
// (mkdtemp under /tmp) and on Windows (the user's temporary folder, "C:\...").
#pragma once

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace temp_folder {

// The folder's path, or empty when none could be made.
inline std::string make(const std::string& prefix) {
#ifdef _WIN32
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) return {};
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path path = base / (prefix + std::to_string(random() % 1000000000));
    if (std::filesystem::create_directory(path, error)) return path.generic_string();
  }
  return {};
#else
  std::string pattern = "/tmp/" + prefix + "XXXXXX";
  return ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
#endif
}

// Removes a file, or a folder with everything in it; never throws. On Windows a
// read-only file (a backup) is made writable first, as the system deletes no
// read-only file.
inline void remove(const std::string& path) {
  std::error_code ignored;
#ifdef _WIN32
  std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add, ignored);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path, ignored))
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, ignored);
#endif
  std::filesystem::remove_all(path, ignored);
}

}  // namespace temp_folder
