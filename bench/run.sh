#!/usr/bin/env bash
# The speed and memory benchmark: TALVIREN against a plain durable copy (cp + sync)
# of the same files, on this machine, in one run.
#
#   bench/run.sh [--quick] [--runs N] [--dir FOLDER] [--out FILE]
#
# (a) one 200 MB "AC1009" drawing: `talviren NAME /X` (backups on) against
#     `cp` + `sync`, and the same for a 200 MB drawing made mostly of the smallest
#     records (lines, points, vertices); peak memory for it and for a 2 MB
#     drawing; times for 1, 20, 50, 100 and 200 MB drawings; drawings of 4,000
#     and 30,000 block definitions against ordinary drawings of their sizes.
# (b) a folder of 5,000 drawings of 20 to 200 KB of every version: one
#     `talviren '*' /X` run (its worker processes on every core) against
#     writing the same bytes as one durable file (`cat` of them all + `sync`)
#     and against `cp -r` + `sync`; and the same run in one process
#     (TALVIREN_WORKERS=1), for the speed-up of the workers, and with 2, 4 and
#     8 workers.
# (c) the same folder as runs side by side: `find` + `split` into @ list files,
#     one single-process `talviren` per list (`xargs -P`).
# (d) the references report of the same folder: `talviren-refs --csv FOLDER`
#     (its worker processes on every core) against `cp -r` without sync.
# The drawings of (b) in one process and of (c) must come out byte for byte as
# from the run of (b) on every core.
# Each figure is the median of several runs, the commands taking turns; before
# every timed run the copy it works on is laid out afresh and the disk is synced.
# The results are printed and written to bench/RESULTS.md (or --out FILE), keeping
# that file's hand-written section "What limits these figures".
# --quick makes small inputs (a 20 MB drawing, 300 drawings) to try the script; it
# only prints.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(dirname "$here")"

runs=5
archive_runs=3
big=200
archive_count=5000
sizes="1 20 50 100 200"
work=""
out=""
quick=0
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) quick=1; big=20; archive_count=300; sizes="1 5 10 20"; runs=3 ;;
    --runs) runs="$2"; archive_runs="$2"; shift ;;
    --dir) work="$2"; shift ;;
    --out) out="$2"; shift ;;
    *) echo "usage: bench/run.sh [--quick] [--runs N] [--dir FOLDER] [--out FILE]" >&2; exit 2 ;;
  esac
  shift
done
# A quick try prints its figures only, unless --out names a file.
[ -n "$out" ] || { [ "$quick" = 1 ] && out=/dev/null || out="$here/RESULTS.md"; }

# --- tools -------------------------------------------------------------------
need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
[ -x /usr/bin/time ] || need+=(time)
source "$repo/tools/install_missing.sh"
install_missing "${need[@]}"
build="$repo/build/bench"
mkdir -p "$repo/build"
if ! { cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTALVIREN_TESTS=OFF &&
  cmake --build "$build" -j "$(nproc)" --target talviren talviren-refs mkdrawing mkarchive; } >"$repo/build/bench.log" 2>&1; then
  cat "$repo/build/bench.log" >&2
  exit 1
fi
talviren="$build/talviren"
refs="$build/talviren-refs"
mkdrawing="$build/mkdrawing"
mkarchive="$build/mkarchive"

# --- work folder and disk space ------------------------------------------------
[ -n "$work" ] || work="$(mktemp -d /tmp/talviren-bench.XXXXXX)"
mkdir -p "$work"
work="$(cd "$work" && pwd)"
trap 'rm -rf "$work"' EXIT
# The drawings of (a), the archive three times over (source, TALVIREN's copy with
# its backups, the cp copy) and room to spare.
need_mb=$(( (2 * big + 100 + 50 + 20 + 2 + 1 + 12) * 4 + archive_count * 110 * 4 / 1024 + 500 ))
free_mb=$(df -Pm "$work" | awk 'NR == 2 { print $4 }')
if [ "$free_mb" -lt "$need_mb" ]; then
  echo "Not enough disk space in $work: $free_mb MB free, $need_mb MB needed" >&2
  exit 1
fi
cd "$work"
mkdir -p src run lists

# --- measuring -----------------------------------------------------------------
# timed FILE CMD...: runs CMD (output dropped), appends "wall user sys maxrss_kb" to
# FILE in the work folder.
timed() {
  local file="$1"
  shift
  /usr/bin/time -f '%e %U %S %M' -o "$work/.time" "$@" >/dev/null 2>&1 ||
    echo "warning: a run ended with a failure status: $*" >&2
  tail -1 "$work/.time" >>"$work/$file"
}
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
column_of() { awk -v c="$2" '{ print $c }' "$1"; }
med() { column_of "$1" "${2:-1}" | median; }
maxof() { column_of "$1" "$2" | sort -n | tail -1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }
mbps() { awk -v bytes="$1" -v s="$2" 'BEGIN { if (s > 0) printf "%.0f", bytes / 1048576 / s; else print "n/a" }'; }
verdict() { awk -v v="$1" -v limit="$2" 'BEGIN { print (v + 0 <= limit + 0) ? "meets" : "MISSES" }'; }
settle() { sync; sleep 0.2; }

# --- inputs --------------------------------------------------------------------
echo "Making the drawings in $work ..."
for s in 2 $sizes; do
  [ -f "src/d$s.dwg" ] || "$mkdrawing" -v AC1009 -s "${s}M" -r "$s" "src/d$s.dwg"
done
[ -f "src/d$big.dwg" ] || "$mkdrawing" -v AC1009 -s "${big}M" -r 7 "src/d$big.dwg"
[ -f "src/dk.dwg" ] || "$mkdrawing" -v AC1009 -s "${big}M" -k -r 7 "src/dk.dwg"
# Many block definitions, and ordinary drawings of the same sizes.
# (names of eight letters at most: db4k, dp4k, db30k, dp30k)
for b in 4 30; do
  [ -f "src/db${b}k.dwg" ] || "$mkdrawing" -v AC1009 -s 1M -b "${b}000" -r 5 "src/db${b}k.dwg"
  [ -f "src/dp${b}k.dwg" ] ||
    "$mkdrawing" -v AC1009 -s "$(stat -c %s "src/db${b}k.dwg")" -r 5 "src/dp${b}k.dwg"
done
mkdir -p src/archive
"$mkarchive" -n "$archive_count" -s 20K-200K -r 11 src/archive
archive_bytes=$(du -sb src/archive | awk '{ print $1 }')
settle

# One drawing: talviren NAME /X, backups on, in a fresh copy in run/.
drawing_run() {
  local size="$1" file="$2"
  rm -rf run && mkdir run && cp "src/d$size.dwg" run/ && settle
  (cd run && timed "$file" "$talviren" "d$size" /X)
}
copy_run() {
  local size="$1" file="$2" durable="$3"
  rm -rf run && mkdir run && settle
  if [ "$durable" = 1 ]; then
    timed "$file" sh -c "cp src/d$size.dwg run/copy.dwg && sync"
  else
    timed "$file" cp "src/d$size.dwg" run/copy.dwg
  fi
}

echo "(a) one ${big} MB drawing, $runs runs each ..."
rm -f a.* a.small.tv
for _ in $(seq "$runs"); do
  drawing_run "$big" a.tv
  copy_run "$big" a.cps 1
  copy_run "$big" a.cp 0
  drawing_run k a.small.tv
done
for b in 4 30; do
  rm -f "blocks.$b" "plain.$b"
  for _ in $(seq "$runs"); do
    drawing_run "b${b}k" "blocks.$b"
    drawing_run "p${b}k" "plain.$b"
  done
done
drawing_run 2 a.small
for s in $sizes; do
  rm -f "size.$s"
  for _ in $(seq "$runs"); do drawing_run "$s" "size.$s"; done
done

archive_run() {
  local file="$1" workers="${2:-}"
  rm -rf run && cp -r src/archive run && settle
  if [ -n "$workers" ]; then
    (cd run && TALVIREN_WORKERS="$workers" timed "$file" "$talviren" '*' /X)
  else
    (cd run && timed "$file" "$talviren" '*' /X)
  fi
}
# The drawings' bytes written as one durable file.
archive_cat() {
  rm -rf run && mkdir run && settle
  timed "$1" sh -c "cat src/archive/* >run/all && sync"
}
archive_copy() {
  local file="$1" durable="$2"
  rm -rf run && mkdir run && settle
  if [ "$durable" = 1 ]; then
    timed "$file" sh -c "cp -r src/archive run/copy && sync"
  else
    timed "$file" cp -r src/archive run/copy
  fi
}
cores=$(nproc)
# Every core: one single-process run per core over split lists, side by side.
parallel_run() {
  local file="$1"
  rm -rf run lists && mkdir lists && cp -r src/archive run && settle
  timed "$file" bash "$repo/bench/split_lists.sh" "$talviren"
}

echo "(b) $archive_count drawings in one folder, $archive_runs runs each ..."
rm -f b.*
for _ in $(seq "$archive_runs"); do
  archive_cat b.cat
  archive_copy b.cps 1
  archive_copy b.cp 0
  archive_run b.tv
  archive_run b.one 1
  for w in 2 4 8; do archive_run "b.w$w" "$w"; done
done
# Every drawing rewritten once (a backup each, no temporary file left) and as
# from the run on every core.
same_drawings() {
  local check="every drawing rewritten once and identical to the copy made on every core"
  [ "$(find run -name '*.dwg' | wc -l)" = "$archive_count" ] || check="MISSES: drawings lost"
  [ "$(find run -name '*.bk1' | wc -l)" = "$archive_count" ] || check="MISSES: backups missing"
  [ -z "$(find run -name '*.$$$')" ] || check="MISSES: temporary files left"
  diff -r -q workers run >/dev/null || check="MISSES: drawings differ"
  echo "$check"
}
archive_run b.tv.last
rm -rf workers && mv run workers
archive_run b.one.last 1
one_check=$(same_drawings)

echo "(c) the same folder on $cores cores, $archive_runs runs ..."
for _ in $(seq "$archive_runs"); do parallel_run c.tv; done
# Runs side by side in one folder must not disturb each other.
parallel_check=$(same_drawings)

echo "(d) the references report of the folder, $archive_runs runs ..."
rm -f d.*
# Status 1 only says that some font or xref is missing, as in these drawings;
# 2 and above are failures.
refs_run() {
  settle
  timed "$1" sh -c "\"$refs\" --csv src/archive >$work/d.csv; [ \$? -le 1 ]"
}
for _ in $(seq "$archive_runs"); do
  rm -rf run && mkdir run && settle
  timed d.cp cp -r src/archive run/copy
  refs_run d.refs
done
refs_rows=$(($(wc -l <"$work/d.csv") - 1))

# --- results -------------------------------------------------------------------
big_bytes=$(stat -c %s "src/d$big.dwg")
a_tv=$(med a.tv); a_cps=$(med a.cps); a_cp=$(med a.cp)
a_rss=$(maxof a.tv 4); small_rss=$(maxof a.small 4)
b_tv=$(med b.tv); b_cps=$(med b.cps); b_cp=$(med b.cp); b_rss=$(maxof b.tv 4); b_cat=$(med b.cat)
# Runs (taken in turn) in which the run on every core beat cp -r + sync.
b_beaten=$(paste -d' ' "$work/b.tv" "$work/b.cps" | awk '$1 < $5 { n++ } END { print n + 0 }')
b_one=$(med b.one); b_one_rss=$(maxof b.one 4)
c_tv=$(med c.tv)
d_refs=$(med d.refs); d_cp=$(med d.cp); d_rss=$(maxof d.refs 4)
rss_gap=$(( a_rss > small_rss ? a_rss - small_rss : small_rss - a_rss ))
rss_verdict=$(awk -v g="$rss_gap" -v a="$a_rss" -v s="$small_rss" \
  'BEGIN { print (g < 1024 && a < 8192 && s < 8192) ? "meets" : "MISSES" }')

machine() {
  echo "- cores: $(nproc) ($(lscpu 2>/dev/null | sed -n 's/^Model name: *//p' | head -1))"
  echo "- memory: $(awk '/MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo)"
  echo "- disk: $(df -PhT "$work" | awk 'NR == 2 { print $1 ", " $2 ", " $3 " (" $5 " free)" }')"
  echo "- kernel: $(uname -sr)"
  echo "- compiler: $(g++ --version | head -1)"
}

# comparison BYTES TALVIREN_COMMAND T RSS CP_COMMAND T_CP_SYNC T_CP: the table and ratios,
# against the goals in synced_goal (to the copy + sync) and plain_goal (to the copy, if set).
comparison() {
  local bytes="$1" command="$2" t="$3" rss="$4" cp="$5" cps="$6" plain="$7"
  echo "| command | median s | MB/s | peak RSS |"
  echo "| --- | --- | --- | --- |"
  echo "| $command | $t | $(mbps "$bytes" "$t") | $rss KiB |"
  echo "| $cp + sync | $cps | $(mbps "$bytes" "$cps") | |"
  echo "| $cp | $plain | $(mbps "$bytes" "$plain") | |"
  echo
  echo "- TALVIREN / ($cp + sync): **$(ratio "$t" "$cps")** (goal at most $synced_goal: $(verdict "$(ratio "$t" "$cps")" "$synced_goal"))"
  if [ -n "$plain_goal" ]; then
    echo "- TALVIREN / $cp: $(ratio "$t" "$plain") (goal at most $plain_goal: $(verdict "$(ratio "$t" "$plain")" "$plain_goal"))"
  else
    echo "- TALVIREN / $cp: $(ratio "$t" "$plain")"
  fi
}

report() {
  echo "# TALVIREN benchmark results"
  echo
  echo "Made by \`bench/run.sh$([ "$quick" = 1 ] && echo " --quick")\` on $(date -u '+%Y-%m-%d %H:%M UTC'). Medians of $runs runs ($archive_runs for the folder), the commands taking turns; each run on a fresh copy, the disk synced before it. Times in seconds."
  echo
  echo "## Machine"
  machine
  echo
  echo "## (a) One ${big} MB \"AC1009\" drawing (/X, backups on)"
  echo
  synced_goal=1.5 plain_goal=4 comparison "$big_bytes" "talviren NAME /X" "$a_tv" "$a_rss" "cp" "$a_cps" "$a_cp"
  local small_tv
  small_tv=$(med a.small.tv)
  echo
  echo "The same size made mostly of the smallest records (lines, points, vertices): talviren $small_tv s, $(ratio "$small_tv" "$a_cps") × (cp + sync) (goal at most 1.5: $(verdict "$(ratio "$small_tv" "$a_cps")" 1.5)), $(ratio "$small_tv" "$a_cp") × cp (goal at most 4: $(verdict "$(ratio "$small_tv" "$a_cp")" 4))."
  echo
  echo "Many block definitions against an ordinary drawing of the same size:"
  echo
  echo "| blocks | size | median s | ordinary drawing s | ratio (goal at most 1.5) |"
  echo "| --- | --- | --- | --- | --- |"
  for b in 4 30; do
    local tb tp
    tb=$(med "blocks.$b")
    tp=$(med "plain.$b")
    echo "| ${b},000 | $(stat -c %s "src/db${b}k.dwg") bytes | $tb | $tp | $(ratio "$tb" "$tp") |"
  done
  echo
  echo "- peak RSS: $a_rss KiB for ${big} MB, $small_rss KiB for 2 MB, difference $rss_gap KiB (goal under 1024 KiB apart and both under 8192 KiB: $rss_verdict)"
  echo
  echo "Time against size (talviren):"
  echo
  echo "| size | median s | MB/s | s per 100 MB |"
  echo "| --- | --- | --- | --- |"
  for s in $sizes; do
    local t bytes
    t=$(med "size.$s")
    bytes=$(stat -c %s "src/d$s.dwg")
    echo "| $s MB | $t | $(mbps "$bytes" "$t") | $(awk -v t="$t" -v s="$s" 'BEGIN { printf "%.2f", t * 100 / s }') |"
  done
  echo
  echo "## (b) $archive_count drawings of 20 to 200 KB, every version, one folder ($(awk -v b="$archive_bytes" 'BEGIN { printf "%.0f", b / 1048576 }') MB)"
  echo
  synced_goal=1.0 plain_goal="" comparison "$archive_bytes" "talviren '*' /X" "$b_tv" "$b_rss" "cp -r" "$b_cps" "$b_cp"
  echo "- \`cat\` of the drawings into one file + \`sync\`: $b_cat s; TALVIREN / (cat + sync): **$(ratio "$b_tv" "$b_cat")** (goal at most 1.3: $(verdict "$(ratio "$b_tv" "$b_cat")" 1.3))"
  echo "- runs in which TALVIREN beat cp -r + sync: $b_beaten of $archive_runs (goal: every run)"
  echo
  echo "The run above uses its worker processes on every core ($(nproc)); the peak RSS is that of the largest process. The same run in one process:"
  echo
  echo "| command | median s | MB/s | peak RSS |"
  echo "| --- | --- | --- | --- |"
  echo "| TALVIREN_WORKERS=1 talviren '*' /X | $b_one | $(mbps "$archive_bytes" "$b_one") | $b_one_rss KiB |"
  echo
  for w in 2 4 8; do
    echo "| TALVIREN_WORKERS=$w talviren '*' /X | $(med "b.w$w") | $(mbps "$archive_bytes" "$(med "b.w$w")") | $(maxof "b.w$w" 4) KiB |"
  done
  echo
  echo "- speed-up of the workers on every core against one process: **$(ratio "$b_one" "$b_tv")** (goal at least 6: $(awk -v r="$(ratio "$b_one" "$b_tv")" 'BEGIN { print (r + 0 >= 6) ? "meets" : "MISSES" }'))"
  echo "- one process against cp -r + sync: $(ratio "$b_one" "$b_cps")"
  echo "- drawings made in one process: $one_check"
  echo
  echo "## (c) The same folder as runs side by side ($cores single-process runs, @ list files)"
  echo
  echo "| command | median s | MB/s |"
  echo "| --- | --- | --- |"
  echo "| find + split + TALVIREN_WORKERS=1 xargs -P $cores talviren x @LIST /X | $c_tv | $(mbps "$archive_bytes" "$c_tv") |"
  echo
  echo "- against one run on every core: $(ratio "$c_tv" "$b_tv"); against cp -r + sync: $(ratio "$c_tv" "$b_cps")"
  echo "- runs side by side in one folder: $parallel_check"
  echo
  echo "## (d) The references report of the same folder (talviren-refs, every core)"
  echo
  echo "| command | median s | MB/s | peak RSS |"
  echo "| --- | --- | --- | --- |"
  echo "| talviren-refs --csv FOLDER | $d_refs | $(mbps "$archive_bytes" "$d_refs") | $d_rss KiB |"
  echo "| cp -r FOLDER (no sync) | $d_cp | $(mbps "$archive_bytes" "$d_cp") | |"
  echo
  echo "- report / cp -r: **$(ratio "$d_refs" "$d_cp")** (goal at most 1.0: $(verdict "$(ratio "$d_refs" "$d_cp")" 1.0)); $refs_rows rows"
}

# The hand-written section on what limits the figures is kept from the last results.
notes="$( [ -f "$out" ] && sed -n '/^## What limits these figures/,$p' "$out" || true)"
{
  report
  [ -z "$notes" ] || printf '\n%s\n' "$notes"
} >"$work/results.md"
cat "$work/results.md"
[ "$out" = /dev/null ] || cp "$work/results.md" "$out"
