#!/usr/bin/env bash
# The 5,000-drawing folder of bench/run.sh in interleaved rounds, with a pause
# before every timed run:
#   bench/folder_rounds.sh [ROUNDS] [PAUSE_SECONDS]     (defaults 3 and 65)
# Each command in turn, every run on a fresh copy of the folder (or an empty
# folder for the copies), the disk synced, then PAUSE_SECONDS of waiting:
#   cat of the drawings into one file + sync, cp -r + sync, talviren '*' /X on
#   every core, in one process, with 8 workers, and 15 single-process runs over
#   split lists side by side.
# Why the pause: an ext4 file system without a journal does not hand out an
# inode freed in the last minute again, and scans past each such inode when it
# allocates one. The fresh copy of each run removes the last run's 10,000 files,
# so without the pause every new file a run makes pays for that scan, which an
# archive that has not just lost 10,000 files does not. With PAUSE_SECONDS 0 the
# runs follow each other as in bench/run.sh.
# Prints "wall user system load" per run, by command; the ratios are left to the
# reader (take them within one set of rounds).
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
rounds=${1:-3}
pause=${2:-65}
build="$repo/build/bench"
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTALVIREN_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target talviren mkarchive >/dev/null
talviren="$build/talviren"

work="$(mktemp -d /tmp/talviren-rounds.XXXXXX)"
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p src/archive lists
"$build/mkarchive" -n 5000 -s 20K-200K -r 11 src/archive >/dev/null
echo "folder: $(du -sb src/archive | awk '{ print $1 }') bytes; $rounds rounds, ${pause}s pause"

# timed FILE CMD...: appends "wall user system load" of CMD to FILE.
timed() {
  local file="$1"
  shift
  /usr/bin/time -f '%e %U %S' -o "$work/.time" "$@" >/dev/null 2>&1 ||
    echo "warning: a run ended with a failure status: $*" >&2
  echo "$(tail -1 "$work/.time") $(cut -d' ' -f1 /proc/loadavg)" >>"$work/$file"
}
# fresh copy|empty: the folder laid out again, synced, then the pause.
fresh() {
  rm -rf run lists && mkdir lists && sync
  if [ "$1" = copy ]; then cp -r src/archive run; else mkdir run; fi
  sync && sleep "$pause"
}
in_run() { (cd run && "$@"); }

for r in $(seq "$rounds"); do
  fresh empty && timed cat sh -c 'cat src/archive/* >run/all && sync'
  fresh empty && timed cp-r sh -c 'cp -r src/archive run/copy && sync'
  fresh copy && in_run timed every-core "$talviren" '*' /X
  fresh copy && TALVIREN_WORKERS=1 in_run timed one-process "$talviren" '*' /X
  fresh copy && TALVIREN_WORKERS=8 in_run timed 8-workers "$talviren" '*' /X
  fresh copy && timed split-lists bash "$repo/bench/split_lists.sh" "$talviren"
  echo "round $r done $(date -u +%H:%M:%S)"
done
for f in cat cp-r every-core one-process 8-workers split-lists; do
  echo "$f: $(tr '\n' ',' <"$f" | sed 's/,$//; s/,/ | /g')"
done
