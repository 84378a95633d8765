// Tests of what only the POSIX host has skip on the Windows host (under wine in
// the test command), saying why.
#pragma once

#include <gtest/gtest.h>

#ifdef _WIN32
#define TALVIREN_POSIX_HOST_ONLY(why) GTEST_SKIP() << "POSIX host only: " << (why)
#else
#define TALVIREN_POSIX_HOST_ONLY(why) static_cast<void>(0)
#endif

namespace host_skip {

constexpr const char* kCase =
    "the Windows file system ignores case itself, so names that differ only by case cannot "
    "stand side by side and every spelling finds the file";
constexpr const char* kShortNames =
    "the Windows file system (wine's too) keeps short names of its own, which name these files "
    "in place of the layer's alias rule";
constexpr const char* kDriveMap =
    "C: as the root folder \"/\" and the drive map are the POSIX host's; the Windows host has "
    "drive letters of its own (tests/windows/)";
constexpr const char* kSymbolicLinks =
    "making a symbolic link needs a right on Windows that a user (and wine) lacks";

}  // namespace host_skip
