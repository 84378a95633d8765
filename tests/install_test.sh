#!/usr/bin/env bash
# `cmake --install` of a build into a temporary prefix: every command lands in
# bin/ and runs from there, and its man page lands in share/man/man1, is found
# by `man` through that folder, renders without a warning, carries the
# program's version, and names every switch that the command's usage text names
# (and --help and --version).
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
  # text writes them; each must start an entry of the page.
  switches=$( (grep -oE '(^|[][ (|,])(/[A-Z?]|@|--?[a-zA-Z][-a-zA-Z]*)' <<<"$usage" || true) |
             sed -E 's/^[][ (|,]//' | sort -u)
  [ -n "$switches" ] || fail "no switch found in the usage text of $command"
  for switch in $switches --help --version; do
    grep -qE "^ +$(sed 's/[][\.*^$?/]/\\&/g' <<<"$switch")" <<<"$rendered" ||
      fail "$command(1) has no entry for $switch"
  done
  echo "$command: installed, man page renders, $(wc -w <<<"$switches") switches of the usage text named"
done
