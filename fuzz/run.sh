#!/usr/bin/env bash
# Builds the fuzz target with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer), makes the seed corpus of small drawings of the five
# versions with the project's own generator, first replays every input in
# fuzz/regressions/, then fuzzes for the given number of seconds (default 120).
# Exits non-zero on any finding; a crashing or hanging input is left in
# build/fuzz/findings/ to be added to fuzz/regressions/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-120}
jobs=$(nproc 2>/dev/null || echo 2)

if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  if [ "$(id -u)" = 0 ]; then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq clang libclang-rt-dev || \
      DEBIAN_FRONTEND=noninteractive apt-get install -y -qq clang libclang-rt-14-dev
  else
    echo "clang with libFuzzer is missing (run as root to install clang and libclang-rt-dev)" >&2
    exit 1
  fi
fi

source tools/steps.sh
fuzz_build() {
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -DTALVIREN_FUZZ=ON -DTALVIREN_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build/fuzz -j "$jobs" --target fuzz_copy >/dev/null
  # The seeds' maker: the one of the test command's first build when it is there
  # (brought up to date), else a build of its own.
  tools=build/release
  if [ ! -f "$tools/CMakeCache.txt" ]; then
    tools=build/fuzz-tools
    cmake -S . -B "$tools" -DTALVIREN_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
  cmake --build "$tools" -j "$jobs" --target mkdrawing >/dev/null
}
step "fuzz build" fuzz_build

fuzzer=build/fuzz/fuzz/fuzz_copy
corpus=build/fuzz/corpus
findings=build/fuzz/findings
mkdir -p "$corpus" "$findings"
for v in AC1002 AC1003 AC1004 AC1006 AC1009; do
  for n in 0 3 12; do
    "$tools/mkdrawing" -v "$v" -n "$n" -r "$n" "$PWD/$corpus/seed-$v-$n.dwg"
  done
done

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
if compgen -G "fuzz/regressions/*" >/dev/null; then
  step "replaying fuzz/regressions" "$fuzzer" -timeout=5 -rss_limit_mb=512 fuzz/regressions/*
fi
step "fuzzing for ${seconds}s" "$fuzzer" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=512 \
  -max_len=65536 -print_final_stats=1 -artifact_prefix="$findings/" "$corpus"
