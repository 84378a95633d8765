#!/usr/bin/env bash
# The README's command-line examples, the worked example and the recipe for runs
# side by side, each run as the README writes it (every command is checked to
# stand in the README word for word) in a folder of long host names: "Site
# Plan.dwg", "planning-old.dwg" beside "planning.dwg", a sub-folder "dwgs" with
# "North Wing.dwg". Each command rewrites exactly the drawings it names (their
# backups are the originals) and leaves the others byte for byte as they were.
#   readme_examples_test.sh BUILD_DIR README
set -euo pipefail
build=$(cd "$1" && pwd)
readme=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
fail() { echo "FAIL: $*" >&2; exit 1; }
tmp=$(mktemp -d /tmp/talviren-readme-XXXXXX)
trap '[ -n "${KEEP:-}" ] || rm -rf "$tmp"' EXIT
export PATH="$build:$PATH"

orig=$tmp/orig
mkdir -p "$orig/dwgs"
seed=1
for name in "Site Plan.dwg" planning-old.dwg planning.dwg base.dwg plan.dwg "dwgs/North Wing.dwg"; do
  mkdrawing -v AC1009 -n 60 -r $((seed++)) "$orig/$name" >/dev/null
done
printf 'Site Plan.dwg\nplanning-old.dwg\n' >"$orig/list.txt"
work=$tmp/work

# A fresh copy of the folder; `talviren` runs in it.
fresh() { rm -rf "$work"; cp -a "$orig" "$work"; cd "$work"; }
# The drawings (host names) the last command rewrote: the backup is the original,
# the new drawing is in place (a copy with nothing to change may be the same bytes).
rewritten() {
  local name base
  for name in "$@"; do
    base=${name%.dwg}
    cmp -s "$work/$base.bk1" "$orig/$name" || fail "$cmd: the backup of $name is not its original"
    [ -s "$work/$name" ] && [ ! -e "$work/$base.\$\$\$" ] || fail "$cmd: $name is not in place"
  done
}
# Drawings the last command must have left alone.
untouched() {
  local name
  for name in "$@"; do
    cmp -s "$work/$name" "$orig/$name" || fail "$cmd: $name was changed"
    [ ! -e "$work/${name%.dwg}.bk1" ] || fail "$cmd: $name got a backup"
  done
}
# Runs one command line of the README (it must stand there as it is) with `input`
# on standard input; its exit status must be `want`.
example() {
  local want=$1 input=$2
  cmd=$3
  grep -qF -- "$cmd" "$readme" || fail "the README does not hold the command: $cmd"
  set +e
  out=$(printf '%b' "$input" | bash -c "$cmd" 2>&1)
  local status=$?
  set -e
  [ "$status" = "$want" ] || fail "$cmd ended with $status, not $want: $out"
}
returns=$(printf '\\n%.0s' $(seq 60))  # Return at every question

fresh; example 0 "$returns" "talviren plan"
rewritten plan.dwg; untouched planning.dwg base.dwg

fresh; example 0 "" "talviren '*' /X"
rewritten "Site Plan.dwg" planning-old.dwg planning.dwg base.dwg plan.dwg
untouched "dwgs/North Wing.dwg"

# Every file: list.txt is no drawing and is left as it was (status 2).
fresh; example 2 "" "talviren '*.*' /A '/PC:\XREFS'"
rewritten "Site Plan.dwg" planning-old.dwg planning.dwg base.dwg plan.dwg
cmp -s "$work/list.txt" "$orig/list.txt" || fail "list.txt was changed"

fresh; example 0 "" "talviren 'dwgs\*.dwg' /DD:"
rewritten "dwgs/North Wing.dwg"; untouched plan.dwg

# The README's absolute name is /tmp/x/b.dwg; here it is this folder's b.dwg.
fresh; cp "$orig/base.dwg" "$work/b.dwg"
cmd="talviren '\\tmp\\x\\b.dwg' /R"
grep -qF -- "$cmd" "$readme" || fail "the README does not hold the command: $cmd"
dosWork=$(tr / '\\' <<<"$work")
out=$(printf '%b' "$returns" | talviren "$dosWork\\b.dwg" /R 2>&1) || fail "$cmd: $out"
cmp -s "$work/b.bk1" "$orig/base.dwg" || fail "$cmd: b.dwg was not rewritten"

fresh; example 0 "$returns" "talviren x @list.txt /B"
rewritten "Site Plan.dwg" planning-old.dwg; untouched planning.dwg plan.dwg

# The worked example.
fresh; rm -f plan.dwg planning.dwg planning-old.dwg list.txt; rm -r dwgs
example 0 "" "dwgnames 'SITEPL~1.DWG' BASE.DWG"
grep -q '^SITEPL~1.DWG$' <<<"$out" && grep -q '^BASE.DWG$' <<<"$out" || fail "dwgnames: $out"
example 0 "" "talviren '*' /X '/PG:\PROJ\XREF'"
grep -q '^Total number of drawings processed: 2$' <<<"$out" || fail "$cmd: $out"
rewritten "Site Plan.dwg" base.dwg
[ "$(LC_ALL=C ls "$work" | tr '\n' ' ')" = "Site Plan.bk1 Site Plan.dwg base.bk1 base.dwg " ] ||
  fail "$cmd left: $(ls "$work")"
example 0 "" "dwgnames 'SITEPL~1.DWG'"
! grep -q 'font: .*\\' <<<"$out" || fail "a font kept its directory: $out"
! grep 'xref:' <<<"$out" | grep -qv 'xref: G:\\PROJ\\XREF\\' || fail "an xref is not under G:\\PROJ\\XREF: $out"

# Runs side by side over parts of a list, with long host names in the lists.
fresh; rm -f list.txt
recipe="find . -maxdepth 1 -iname '*.dwg' -printf '%f\\n' | split -n r/4 - parts.
ls parts.* | TALVIREN_WORKERS=1 xargs -P 4 -I{} talviren x @{} /X
rm parts.*"
while IFS= read -r line; do
  grep -qxF -- "$line" "$readme" || fail "the README does not hold the recipe line: $line"
done <<<"$recipe"
example 0 "" "$recipe"
rewritten "Site Plan.dwg" planning-old.dwg planning.dwg base.dwg plan.dwg
untouched "dwgs/North Wing.dwg"
[ -z "$(ls "$work" | grep '^parts\.')" ] || fail "the lists were not removed"

echo "every README example ran as written in a folder of long host names"
