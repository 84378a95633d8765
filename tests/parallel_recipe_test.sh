#!/usr/bin/env bash
# The README's recipe for spreading an archive over machines with GNU parallel,
# run as the README writes it, on this machine's own login only: on an archive
# made by mkarchive (a folder and a sub-folder) with one file that is no drawing,
# every drawing is rewritten exactly once (its backup is the original, the new
# drawing has the /X names, each is in the report once), the one that is no
# drawing is left as it was and named, and the parts add up to status 2. The
# parts' change logs merge into one log that names every rewritten drawing by
# the rows of one run, and undoing it puts every drawing back as it was; the
# parts' talviren-refs reports merge into one CSV that lists every drawing once.
#   parallel_recipe_test.sh BUILD_DIR README
set -euo pipefail
build=$(cd "$1" && pwd)
readme=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v parallel >/dev/null || { echo "SKIP: GNU parallel is not installed (./test.sh installs it)"; exit 77; }
# The change log names each drawing by its full DOS name: a folder on the way whose name is
# no DOS name gets an alias that depends on its neighbours in /tmp (which other tests change
# meanwhile), so the folder's name is a DOS name itself, as the README asks of an archive's path.
tmp=$(mktemp -d /tmp/tvrXXXXX)
trap '[ -n "${KEEP:-}" ] || rm -rf "$tmp"' EXIT

# The code block that follows the marker "<!-- recipe: NAME -->" in the README.
recipe() {
  awk -v marker="<!-- recipe: $1 -->" '$0 == marker { found = 1; next }
    found && /^```/ { if (inside) exit; inside = 1; next } inside { print }' "$readme"
}
spread=$(recipe spread)
merge=$(recipe merge)
report=$(recipe report)
[ -n "$spread" ] && [ -n "$merge" ] && [ -n "$report" ] || fail "the README has no spread, merge or report recipe"

archive=$tmp/archive
mkdir -p "$archive/Sub Dir" "$tmp/originals"
"$build/mkarchive" -n 150 -s 10K-30K -r 1 "$archive"
"$build/mkarchive" -n 40 -s 10K-20K -r 2 "$archive/Sub Dir"
printf 'not a drawing' >"$archive/broken.dwg"
printf '[DWGFiles]\r\nChangeLog=CHANGES.LOG\r\n' >"$archive/TALVIREN.INI"
(cd "$archive" && find . -type f -iname '*.dwg' -printf '%P\n') >"$tmp/files"
while read -r name; do
  mkdir -p "$tmp/originals/$(dirname "$name")"
  cp "$archive/$name" "$tmp/originals/$name"
done <"$tmp/files"
drawings=$(grep -vc broken "$tmp/files")

# The recipe with this archive and this machine's login (two runs at a time).
spread=$(sed -E "s|^archive=[^ ]*|archive='$archive'|; s|^logins=[^ ]*|logins=2/:|" <<<"$spread")
grep -q "^archive='$archive'" <<<"$spread" && grep -q '^logins=2/:' <<<"$spread" ||
  fail "the recipe does not set archive= and logins= on lines of their own"
set +e
(export PATH="$build:$PATH" TALVIREN_WORKERS=2; bash -c "$spread") 2>"$tmp/spread.err"
spreadStatus=$?
set -e
[ "$spreadStatus" = 1 ] || fail "parallel ended with $spreadStatus, not 1 (one part not 0): $(cat "$tmp/spread.err")"
failed=$(awk -F'\t' 'NR > 1 && ($7 != 0 || $8 != 0) { print $7 }' "$archive/parts.log")
[ "$failed" = 2 ] || fail "the job log does not show one part ending with 2: $failed"
# The report of every part, before the merge removes the lists.
(export PATH="$build:$PATH" TALVIREN_WORKERS=2; cd "$archive" && archive=$archive logins=2/: bash -c "$report") ||
  fail "the report recipe failed"
merged=$(cd "$archive" && bash -c "$merge")

grep -qx "status 2" <<<"$merged" || fail "the parts do not add up to status 2: $merged"
grep -qx "drawings $((drawings + 1))" <<<"$merged" || fail "the report does not count $((drawings + 1)): $merged"
grep -A1 -x "Processing A:BROKEN.DWG" <<<"$merged" | grep -q "^Error opening input file A:BROKEN.DWG" ||
  fail "the merged messages do not name broken.dwg after its Processing line: $merged"
[ "$(wc -l <<<"$merged")" = 5 ] || fail "the merged messages hold more than the one about broken.dwg: $merged"
[ -z "$(ls "$archive" | grep '^part\.')" ] || fail "the lists were not removed"
parts=$(($(wc -l <"$archive/parts.log") - 1))
[ "$parts" = "$(cut -f1 "$archive/parts.log" | tail -n +2 | sort -u | wc -l)" ] || fail "a part ran twice"

processed=$(sed -nE 's/^Processing (.*[^ ]) *$/\1/p' "$archive/report.txt")
[ "$(wc -l <<<"$processed")" = $((drawings + 1)) ] || fail "the report does not show each drawing once"
[ -z "$(sort <<<"$processed" | uniq -d)" ] || fail "the report shows a drawing twice: $(sort <<<"$processed" | uniq -d)"

cmp -s "$archive/broken.dwg" "$tmp/originals/broken.dwg" || fail "broken.dwg was changed"
[ ! -e "$archive/broken.bk1" ] || fail "broken.dwg got a backup"
while read -r name; do
  [ "$name" = broken.dwg ] && continue
  base=$archive/${name%.dwg}
  cmp -s "$base.bk1" "$tmp/originals/$name" || fail "the backup of $name is not its original"
  ! cmp -s "$archive/$name" "$tmp/originals/$name" || fail "$name was not rewritten"
  [ ! -e "$base.\$\$\$" ] || fail "$name left its new copy"
  fonts=$(cd "$(dirname "$archive/$name")" && "$build/dwgnames" "$(basename "$name")" | grep 'font:')
  ! grep -q '\\' <<<"$fonts" || fail "$name keeps a font with a directory: $fonts"
done <"$tmp/files"

# The merged report: one header, each drawing once (one menu row for each that
# could be read, one row of kind drawing for broken.dwg).
names=$archive/names.csv
[ "$(grep -c '^drawing,version,kind,' "$names")" = 1 ] || fail "the merged report holds the header more than once"
[ "$(head -n 1 "$names" | cut -c1-22)" = "drawing,version,kind,r" ] || fail "the merged report does not start with its header"
[ "$(awk -F, '$3 == "menu"' "$names" | wc -l)" = "$drawings" ] || fail "the merged report has not one menu row per drawing"
[ -z "$(awk -F, '$3 == "menu" { print $1 }' "$names" | sort | uniq -d)" ] || fail "the merged report lists a drawing twice"
[ "$(awk -F, 'NR > 1 { print $1 }' "$names" | sort -u | wc -l)" = $((drawings + 1)) ] ||
  fail "the merged report does not list every drawing"
awk -F, '$3 == "drawing" && $7 == "unreadable" { print $1 }' "$names" | grep -qx broken.dwg ||
  fail "the merged report does not name broken.dwg as unreadable"

# The merged change log: one header, every rewritten drawing by the rows of one run.
log=$archive/changes.log
[ "$(ls "$archive/logs" | wc -l)" = "$parts" ] || fail "not every part has a folder of its own"
[ "$(grep -c '^time,run,action,' "$log")" = 1 ] || fail "the merged change log holds the header more than once"
head -n 1 "$log" | grep -q '^time,run,action,drawing,' || fail "the merged change log does not start with its header"
[ "$(awk -F, 'NR > 1 { print $4 }' "$log" | sort -u | wc -l)" = "$drawings" ] ||
  fail "the merged change log does not name every rewritten drawing"
[ "$(awk -F, 'NR > 1 { print $4 "," $2 }' "$log" | sort -u | wc -l)" = "$drawings" ] ||
  fail "a drawing has rows of two runs"
[ "$(awk -F, 'NR > 1 { print $2 }' "$log" | sort -u | wc -l)" = "$parts" ] || fail "the log has not one run per part"

# Undoing the merged log puts every drawing back as it was.
set +e
undo=$(cd "$archive" && PATH="$build:$PATH" talviren-refs --undo changes.log 2>&1)
undoStatus=$?
set -e
[ "$undoStatus" = 0 ] || fail "the undo of the merged log ended with $undoStatus: $undo"
while read -r name; do
  cmp -s "$archive/$name" "$tmp/originals/$name" || fail "the undo did not put $name back"
done <"$tmp/files"
echo "$drawings drawings in $parts parts on the local login: each rewritten once, in one merged report" \
  "once, and put back by the merged change log; $merged" | tr '\n' ' '
echo
