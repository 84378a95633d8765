#!/usr/bin/env bash
# Builds the Debian package of TALVIREN (the commands, their man pages and the
# README, with the shared-library dependencies found by dpkg-shlibdeps) from a
# release build in build/package, and prints the package's path. On a fresh
# Debian machine, run as root, it first installs what is missing.
set -euo pipefail
cd "$(dirname "$0")"

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v dpkg-shlibdeps >/dev/null || need+=(dpkg-dev)
command -v file >/dev/null || need+=(file)
source tools/install_missing.sh
install_missing "${need[@]}"

cmake -S . -B build/package -DCMAKE_BUILD_TYPE=Release -DTALVIREN_TESTS=OFF >/dev/null
cmake --build build/package -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
rm -f build/package/*.deb
(cd build/package && cpack -G DEB >cpack.log 2>&1) || { cat build/package/cpack.log >&2; exit 1; }
ls "$PWD"/build/package/*.deb
