#!/usr/bin/env bash
# `cmake --install` of a build into a temporary prefix: every command lands in
# bin/ and runs from there, and its man page lands in share/man/man1, is found
# by `man` through that folder, renders without a warning, carries the
# program's version, and names every switch that the command's usage text names
# (and --help and --version) and every exit status its usage text lists. The
# installed talviren-refs reports on a drawing.
#   install_test.sh BUILD_DIR COMMAND...
set -euo pipefail
build=$1
shift
tmp=$(mktemp -d /tmp/talviren-dist-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v man >/dev/null || { echo "SKIP: man is not installed (./test.sh installs man-db)"; exit 77; }

cmake --install "$build" --prefix "$tmp/usr" >/dev/null
for command in "$@"; do
  exe=$tmp/usr/bin/$command
  [ -x "$exe" ] || fail "$command is not installed in bin/"
  page=$tmp/usr/share/man/man1/$command.1.gz
  [ -f "$page" ] || fail "$command(1) is not installed in share/man/man1"
  found=$(MANPATH=$tmp/usr/share/man man -w "$command") || fail "man does not find $command(1)"
  [ "$found" = "$page" ] || fail "man finds $found instead of $page"

  rendered=$(MANWIDTH=80 man --warnings -l "$page" 2>"$tmp/warnings") || fail "man cannot render $command(1)"
  [ ! -s "$tmp/warnings" ] || fail "$command(1) renders with warnings: $(cat "$tmp/warnings")"
  grep -q "^NAME" <<<"$rendered" || fail "$command(1) has no NAME section"
  grep -qE "^ +$command - " <<<"$rendered" || fail "the NAME line of $command(1) does not name $command"

  usage=$(cd "$tmp" && "$exe" --help) || fail "$command --help does not exit 0"
  version=$(cd "$tmp" && "$exe" --version) || fail "$command --version does not exit 0"
  number=$(grep -oE '[0-9]+\.[0-9]+' <<<"$version" | head -1)
  [ -n "$number" ] || fail "$command --version names no version: $version"
  tail -1 <<<"$rendered" | grep -qF "$number" || fail "$command(1) is not of version $number"

  # The switches: DOS switches (/A), @, long and short options, as the usage
  # text writes them; a command with an OPTIONS section (talviren-refs) has
  # only long and short options, and its text may speak of another command's
  # DOS switches. Each must start an entry of the page, or follow a short
  # option there ("-r, --recursive"); an option must end where its entry's
  # word ends.
  pattern='/[A-Z?]|@|--?[a-zA-Z][-a-zA-Z]*'
  grep -q '^OPTIONS$' <<<"$usage" && pattern='--?[a-zA-Z][-a-zA-Z]*'
  switches=$( (grep -oE "(^|[][ (|,])($pattern)" <<<"$usage" || true) |
             sed -E 's/^[][ (|,]//' | sort -u)
  [ -n "$switches" ] || fail "no switch found in the usage text of $command"
  for switch in $switches --help --version; do
    escaped=$(sed 's/[][\.*^$?/]/\\&/g' <<<"$switch")
    [ "${switch:0:1}" = - ] && escaped="(-[a-zA-Z], )?$escaped([ ,=]|\$)"
    grep -qE "^ +$escaped" <<<"$rendered" || fail "$command(1) has no entry for $switch"
  done

  # The exit statuses the usage text lists (a line "    64  ..." under EXIT
  # STATUS) each start an entry of the page's EXIT STATUS section.
  statuses=$(awk '/^[A-Z]/ { inside = ($0 == "EXIT STATUS"); next }
                  inside && /^ +[0-9]+ / { print $1 }' <<<"$usage")
  pageStatuses=$(awk '/^[A-Z]/ { inside = ($0 == "EXIT STATUS"); next }
                      inside && /^ +[0-9]+( |$)/ { print $1 }' <<<"$rendered")
  for status in $statuses; do
    grep -qxF "$status" <<<"$pageStatuses" || fail "$command(1) has no entry for exit status $status"
  done
  echo "$command: installed, man page renders, $(wc -w <<<"$switches") switches" \
    "and $(wc -w <<<"$statuses") exit statuses of the usage text named"
done

# The installed talviren-refs reads a drawing: its fonts and xref are missing
# here, which is exit status 1.
refs=$tmp/usr/bin/talviren-refs
[ -x "$refs" ] || fail "talviren-refs is not installed in bin/"
mkdir "$tmp/work"
"$build/mkdrawing" -v AC1009 -n 30 "$tmp/work/plan.dwg"
status=0
out=$(cd "$tmp/work" && TALVIREN_WORKERS=1 "$refs" plan.dwg) || status=$?
[ "$status" = 1 ] || fail "the installed talviren-refs exited $status, not 1 (missing): $out"
grep -qE '^plan\.dwg +AC1009$' <<<"$out" || fail "the report does not name the drawing: $out"
[ "$(grep -c ' missing$' <<<"$out")" = 5 ] || fail "the report does not give 4 fonts and an xref missing: $out"
echo "the installed talviren-refs reported on a drawing (exit status 1: names missing)"
