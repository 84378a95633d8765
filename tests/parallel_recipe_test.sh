#!/usr/bin/env bash
# The README's recipe for spreading an archive over machines with GNU parallel,
# run as the README writes it, on this machine's own login only: on an archive
# made by mkarchive (a folder and a sub-folder) with one file that is no drawing,
# every drawing is rewritten exactly once (its backup is the original, the new
# drawing has the /X names, each is in the report once), the one that is no
# drawing is left as it was and named, and the parts add up to status 2.
#   parallel_recipe_test.sh BUILD_DIR README
set -euo pipefail
build=$(cd "$1" && pwd)
readme=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v parallel >/dev/null || { echo "SKIP: GNU parallel is not installed (./test.sh installs it)"; exit 77; }
tmp=$(mktemp -d /tmp/talviren-dist-XXXXXX)
trap '[ -n "${KEEP:-}" ] || rm -rf "$tmp"' EXIT

# The code block that follows the marker "<!-- recipe: NAME -->" in the README.
recipe() {
  awk -v marker="<!-- recipe: $1 -->" '$0 == marker { found = 1; next }
    found && /^```/ { if (inside) exit; inside = 1; next } inside { print }' "$readme"
}
spread=$(recipe spread)
merge=$(recipe merge)
[ -n "$spread" ] && [ -n "$merge" ] || fail "the README has no spread or merge recipe"

archive=$tmp/archive
mkdir -p "$archive/Sub Dir" "$tmp/originals"
"$build/mkarchive" -n 150 -s 10K-30K -r 1 "$archive"
"$build/mkarchive" -n 40 -s 10K-20K -r 2 "$archive/Sub Dir"
printf 'not a drawing' >"$archive/broken.dwg"
(cd "$archive" && find . -type f -printf '%P\n') >"$tmp/files"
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
merged=$(cd "$archive" && bash -c "$merge")

grep -qx "status 2" <<<"$merged" || fail "the parts do not add up to status 2: $merged"
grep -qx "drawings $((drawings + 1))" <<<"$merged" || fail "the report does not count $((drawings + 1)): $merged"
grep -A1 -x "Processing C:BROKEN.DWG" <<<"$merged" | grep -q "^Error opening input file C:BROKEN.DWG" ||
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
echo "$drawings drawings in $parts parts on the local login: each rewritten once; $merged" | tr '\n' ' '
echo
