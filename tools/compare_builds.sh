#!/usr/bin/env bash
# Checks that two builds of the project do the same thing, byte for byte: the
# drawings that the first build's mkdrawing and mkarchive make (every version, a
# few seeds and sizes, many block definitions, the smallest records) and the
# sample drawings beside the clone (../shared/samples, or $TALVIREN_SAMPLES, when
# present) are copied by each build's talviren with each of the batch
# options; the copies, their backups and the printed lines must be the same. The
# second build's mkdrawing and mkarchive must make the same drawings as the first's.
#
#   tools/compare_builds.sh OLD_BUILD_DIR NEW_BUILD_DIR [WORK_DIR]
#
# Exits 0 when everything is the same, 1 with the differences listed otherwise.
set -euo pipefail
old="$(cd "$1" && pwd)"
new="$(cd "$2" && pwd)"
work="${3:-$(mktemp -d)}"
repo="$(cd "$(dirname "$0")/.." && pwd)"
samples="${TALVIREN_SAMPLES:-$repo/../shared/samples}"
mkdir -p "$work"
rm -rf "${work:?}"/inputs "${work:?}"/old "${work:?}"/new "${work:?}"/made-new
mkdir -p "$work/inputs" "$work/made-new"

# Inputs: generated drawings of every version, and the samples.
for v in AC1002 AC1003 AC1004 AC1006 AC1009; do
  for n in 0 1 7 40 300; do
    "$old/mkdrawing" -v "$v" -n "$n" -r "$n" "$work/inputs/g${v}n$n.dwg" >/dev/null
    "$new/mkdrawing" -v "$v" -n "$n" -r "$n" "$work/made-new/g${v}n$n.dwg" >/dev/null
  done
  "$old/mkdrawing" -v "$v" -s 2M -r 17 "$work/inputs/s${v}.dwg" >/dev/null
  "$new/mkdrawing" -v "$v" -s 2M -r 17 "$work/made-new/s${v}.dwg" >/dev/null
  # Many block definitions (each rewrites its BLOCK record), and the smallest records.
  "$old/mkdrawing" -v "$v" -s 1M -b 3000 -r 5 "$work/inputs/b${v}.dwg" >/dev/null
  "$new/mkdrawing" -v "$v" -s 1M -b 3000 -r 5 "$work/made-new/b${v}.dwg" >/dev/null
  "$old/mkdrawing" -v "$v" -s 1M -k -r 3 "$work/inputs/k${v}.dwg" >/dev/null
  "$new/mkdrawing" -v "$v" -s 1M -k -r 3 "$work/made-new/k${v}.dwg" >/dev/null
done
mkdir -p "$work/inputs/archive" "$work/made-new/archive"
"$old/mkarchive" -n 60 -s 4K-60K -r 5 "$work/inputs/archive" >/dev/null
"$new/mkarchive" -n 60 -s 4K-60K -r 5 "$work/made-new/archive" >/dev/null
if [ -d "$samples" ]; then
  for f in "$samples"/*.dwg; do
    case "$f" in *.expected.dwg) continue ;; esac
    # A copy the runs may rewrite: the samples may be laid out read-only.
    cp "$f" "$work/inputs/" && chmod u+w "$work/inputs/$(basename "$f")"
  done
else
  echo "note: no sample drawings at $samples; generated drawings only"
fi

status=0
if ! diff -r "$work/inputs" "$work/made-new" >/dev/null 2>&1; then
  # The samples are not made by the tools: compare only what both made.
  for f in $(cd "$work/made-new" && find . -type f); do
    cmp -s "$work/inputs/$f" "$work/made-new/$f" || { echo "DIFFERENT drawing made: $f"; status=1; }
  done
fi

# One run per option, in a fresh copy for each build.
options=("/X" "/A" "/DC:" "/X /PC:\\DWGS")
for i in "${!options[@]}"; do
  for build in old new; do
    dir="$work/$build/$i"
    mkdir -p "$dir"
    cp -r "$work/inputs/." "$dir/"
    bin="$old/talviren"; [ "$build" = new ] && bin="$new/talviren"
    # shellcheck disable=SC2086
    (cd "$dir" && "$bin" '*.dwg' ${options[$i]} >"$work/$build/$i.out" 2>&1; echo "exit $?" >>"$work/$build/$i.out")
    (cd "$dir/archive" && "$bin" '*' ${options[$i]} >"$work/$build/$i.archive.out" 2>&1; echo "exit $?" >>"$work/$build/$i.archive.out")
  done
  if ! diff -r "$work/old/$i" "$work/new/$i" >/dev/null; then
    echo "DIFFERENT copies with ${options[$i]}:"; diff -rq "$work/old/$i" "$work/new/$i" | head -20; status=1
  fi
  for out in "$i.out" "$i.archive.out"; do
    cmp -s "$work/old/$out" "$work/new/$out" || { echo "DIFFERENT lines printed with ${options[$i]} ($out)"; status=1; }
  done
done
count=$(find "$work/old" -type f \( -name '*.dwg' -o -name '*.DWG' \) | wc -l)
if [ "$status" = 0 ]; then
  echo "same: $count copies (${#options[@]} options), their backups and printed lines; the drawings made by the tools"
fi
exit "$status"
