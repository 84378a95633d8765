#!/usr/bin/env bash
# Builds TALVIREN and every test twice (the build that ships, with warnings as
# errors, and a build with AddressSanitizer and UndefinedBehaviorSanitizer) and
# runs all tests; then a build with ThreadSanitizer runs the tests of the code that
# uses threads (the DOS layer's syncing and writing workers, the batch, whole
# runs). Last, the code above the DOS layer is cross-compiled for Windows with
# mingw-w64, and the Windows build's tests run under wine.
# Each build after the first is made while the tests of the one before it run
# (at a lower priority, so the tests keep the processors they use); its output
# goes to build/<kind>.log, shown when it fails. Every step prints its seconds,
# and a table of them ends the output.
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
source tools/steps.sh

jobs=$(nproc 2>/dev/null || echo 2)
threaded='ParallelEntities|ChunkCut|WriteBehind|EarlySync|WorkerProcesses|FilesTest|BatchTest|ReplaceDrawing|Replacement|CopyPass|InterruptedRun|StopSignal|LargeDrawing|SampleCopy|ProgramTest|Cli'

# The options and the targets of each build.
flags_release=(-DTALVIREN_WERROR=ON -DCMAKE_BUILD_TYPE=Release)
flags_sanitize=(-DTALVIREN_WERROR=ON -DTALVIREN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
# The thread checker's build holds only the test files of the tests it runs.
flags_threads=(-DTALVIREN_WERROR=ON -DTALVIREN_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
  "-DTALVIREN_TEST_SELECT=$threaded")
# The Windows build (cmake/windows.cmake), with warnings as errors: talviren.exe and
# the tools on the Windows host, and the tests that run on both hosts, under wine.
flags_windows=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DTALVIREN_WERROR=ON
  -DCMAKE_BUILD_TYPE=Release -Wno-dev)

# build KIND: configures and builds build/KIND, its output in build/KIND.log.
build() {
  local kind=$1 flags="flags_$1[@]" targets=()
  [ "$kind" = threads ] && targets=(--target talviren_tests)
  mkdir -p build
  if ! { cmake -S . -B "build/$kind" "${!flags}" && cmake --build "build/$kind" -j "$jobs" "${targets[@]}"; } \
      >"build/$kind.log" 2>&1; then
    cat "build/$kind.log"
    echo "The $kind build failed (log: build/$kind.log)" >&2
    return 1
  fi
}

# tests KIND [ctest options]: runs the tests of build/KIND.
tests() {
  local kind=$1
  shift
  # Tests that fork while threads of an earlier test run start threads in the
  # child; the thread checker must be told to go on there.
  (cd "build/$kind" && TSAN_OPTIONS="die_after_fork=0 ${TSAN_OPTIONS:-}" \
    ctest --output-on-failure -j "$jobs" "$@")
}

step "release build" build release
step_behind "sanitize build" build sanitize
step "tests (release build)" tests release
step_wait "sanitize build"
step_behind "threads build" build threads
step "tests (sanitize build)" tests sanitize
step_wait "threads build"
step_behind "windows build (mingw-w64, static talviren.exe)" build windows
step "tests (threads build)" tests threads -R "$threaded"
step_wait "windows build (mingw-w64, static talviren.exe)"
step "tests (windows build, under wine)" tests windows
steps_table
