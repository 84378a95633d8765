#!/usr/bin/env bash
# The folder run/ as runs side by side: its drawings split round robin into one
# @ list per core in lists/, each list run by a single-process talviren at once.
#   bench/split_lists.sh TALVIREN      (from the folder that holds run/ and lists/)
# The lists are named with backslashes (a slash would start a switch).
set -u
talviren="$1"
cores=$(nproc)
cd run || exit 1
find . -maxdepth 1 -name '*.dwg' -printf '%f\n' | split -n "r/$cores" - ../lists/part.
ls ../lists | TALVIREN_WORKERS=1 xargs -P "$cores" -I{} "$talviren" x '@..\lists\{}' /X
