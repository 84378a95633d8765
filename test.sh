#!/usr/bin/env bash
# Builds TALVIREN and every test twice (a normal build with warnings as errors, and
# a build with AddressSanitizer and UndefinedBehaviorSanitizer) and runs all tests.
# On a fresh Debian machine, run as root, it first installs what is missing.
set -euo pipefail
cd "$(dirname "$0")"

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ]; then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
  else
    echo "Missing: ${need[*]} (run as root to install them with apt-get)" >&2
    exit 1
  fi
fi

jobs=$(nproc 2>/dev/null || echo 2)
for kind in release sanitize; do
  dir=build/$kind
  flags=(-DTALVIREN_WERROR=ON)
  [ "$kind" = sanitize ] && flags+=(-DTALVIREN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
  [ "$kind" = release ] && flags+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
  cmake -S . -B "$dir" "${flags[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "== tests ($kind build)"
  (cd "$dir" && ctest --output-on-failure -j "$jobs")
done
