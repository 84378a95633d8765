#!/usr/bin/env bash
# Builds TALVIREN and every test twice (a normal build with warnings as errors, and
# a build with AddressSanitizer and UndefinedBehaviorSanitizer) and runs all tests;
# then a build with ThreadSanitizer runs the tests of the code that uses threads
# (the DOS layer's syncing and writing workers, the batch, whole runs). Last, the
# code above the DOS layer is cross-compiled for Windows with mingw-w64, and the
# Windows build's tests run under wine.
# On a fresh Debian machine, run as root, it first installs what is missing.
set -euo pipefail
cd "$(dirname "$0")"

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
# The tests of the installed files, of the Debian package and of the recipe with GNU parallel.
command -v man >/dev/null || need+=(man-db)
command -v dpkg-shlibdeps >/dev/null || need+=(dpkg-dev)
command -v file >/dev/null || need+=(file)
command -v parallel >/dev/null || need+=(parallel)
# The Windows build.
command -v x86_64-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64-x86-64-posix)
command -v wine >/dev/null || need+=(wine)
[ -x /usr/lib/wine/wine64 ] || need+=(wine64)
source tools/install_missing.sh
install_missing "${need[@]}"

jobs=$(nproc 2>/dev/null || echo 2)
threaded='WriteBehind|EarlySync|WorkerProcesses|FilesTest|BatchTest|ReplaceDrawing|Replacement|CopyPass|InterruptedRun|StopSignal|LargeDrawing|SampleCopy|ProgramTest|Cli'
for kind in release sanitize threads; do
  dir=build/$kind
  flags=(-DTALVIREN_WERROR=ON)
  select=()
  [ "$kind" = sanitize ] && flags+=(-DTALVIREN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
  [ "$kind" = release ] && flags+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
  [ "$kind" = threads ] && flags+=(-DTALVIREN_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo) && select=(-R "$threaded")
  cmake -S . -B "$dir" "${flags[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "== tests ($kind build)"
  # Tests that fork while threads of an earlier test run start threads in the
  # child; the thread checker must be told to go on there.
  (cd "$dir" && TSAN_OPTIONS="die_after_fork=0 ${TSAN_OPTIONS:-}" ctest --output-on-failure -j "$jobs" "${select[@]}")
done

# The Windows build (cmake/windows.cmake), with warnings as errors: talviren.exe and
# the tools on the Windows host, and the tests that run on both hosts, under wine.
echo "== windows build (mingw-w64, static talviren.exe)"
windows=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DTALVIREN_WERROR=ON -DCMAKE_BUILD_TYPE=Release -Wno-dev)
cmake -S . -B build/windows "${windows[@]}" >/dev/null
cmake --build build/windows -j "$jobs"
echo "== tests (windows build, under wine)"
(cd build/windows && ctest --output-on-failure -j "$jobs")
