#!/usr/bin/env bash
# Builds TALVIREN and its tools (dwgnames, mkdrawing, mkarchive), if needed, and runs
# TALVIREN with the given arguments in the current directory. On a fresh Debian
# machine, run as root, it first installs what is missing.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
source "$here/tools/install_missing.sh"
install_missing "${need[@]}"

# The build's own output goes to a log, shown only when the build fails.
mkdir -p "$here/build"
log="$here/build/run.log"
if ! { cmake -S "$here" -B "$here/build/run" -DCMAKE_BUILD_TYPE=Release -DTALVIREN_TESTS=OFF &&
       cmake --build "$here/build/run" -j "$(nproc 2>/dev/null || echo 2)"; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "Building TALVIREN failed (log: $log)" >&2
  exit 1
fi
exec "$here/build/run/talviren" "$@"
