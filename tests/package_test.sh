#!/usr/bin/env bash
# The Debian package of a build, made as ./package.sh makes it (cpack -G DEB):
# it holds the commands and their man pages, is of the program's version,
# depends on the package of every shared library the commands load, and,
# unpacked into a temporary root, runs: the installed talviren rewrites a
# drawing and keeps the original as the backup, and the installed talviren-refs
# reports its names missing, then found once the files are there.
#   package_test.sh BUILD_DIR COMMAND...
set -euo pipefail
build=$(cd "$1" && pwd)
shift
tmp=$(mktemp -d /tmp/talviren-dist-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in dpkg-deb dpkg-shlibdeps file; do
  command -v $tool >/dev/null || { echo "SKIP: $tool is not installed (./test.sh installs it)"; exit 77; }
done

(cd "$tmp" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1) ||
  { cat "$tmp/cpack.log" >&2; fail "cpack did not make the package"; }
debs=("$tmp"/out/*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb: ${debs[*]}"
deb=${debs[0]}

[ "$(dpkg-deb -f "$deb" Package)" = talviren ] || fail "the package is not named talviren"
version=$("$build/talviren" --version | grep -oE '[0-9]+\.[0-9]+' | head -1)
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package is not of version $version"
contents=$(dpkg-deb -c "$deb")
for command in "$@"; do
  grep -qE " \./usr/bin/$command\$" <<<"$contents" || fail "the package lacks usr/bin/$command"
  grep -qE " \./usr/share/man/man1/$command\.1\.gz\$" <<<"$contents" || fail "the package lacks $command(1)"
done

dpkg -x "$deb" "$tmp/root"
depends=$(dpkg-deb -f "$deb" Depends)
dependedOn=$(tr ',|' '\n\n' <<<"$depends" | sed -E 's/^ +//; s/[ (].*//')
for command in "$@"; do
  # Every shared library the installed command loads comes from a package the
  # package depends on.
  while read -r library; do
    owner=$(dpkg -S "$(realpath "$library")" 2>/dev/null || dpkg -S "$library" 2>/dev/null) ||
      fail "no package owns $library"
    owner=${owner%%:*}
    grep -qxF "$owner" <<<"$dependedOn" || fail "Depends ($depends) lacks $owner for $library"
  done < <(ldd "$tmp/root/usr/bin/$command" | grep -oE '=> /[^ ]+' | sed 's/^=> //')
done

mkdir "$tmp/work"
"$build/mkdrawing" -v AC1009 -n 40 "$tmp/work/plan.dwg"
cp "$tmp/work/plan.dwg" "$tmp/original.dwg"
out=$(cd "$tmp/work" && TALVIREN_WORKERS=1 "$tmp/root/usr/bin/talviren" plan /X) ||
  fail "the installed talviren did not exit 0: $out"
grep -q "Total number of drawings processed: 1" <<<"$out" || fail "unexpected output: $out"
cmp -s "$tmp/original.dwg" "$tmp/work/plan.bk1" || fail "the backup is not the original drawing"
names=$(cd "$tmp/work" && "$build/dwgnames" plan.dwg)
grep -q "font: ROMANS.SHX" <<<"$names" || fail "the drawing was not rewritten under /X: $names"

# The names /X left are bare: fonts and the xref are looked for beside the
# drawing, where they are missing (exit status 1) until the files are there.
refs=$tmp/root/usr/bin/talviren-refs
[ -x "$refs" ] || fail "the package lacks usr/bin/talviren-refs"
status=0
out=$(cd "$tmp/work" && TALVIREN_WORKERS=1 "$refs" --csv plan.dwg) || status=$?
[ "$status" = 1 ] || fail "the installed talviren-refs exited $status, not 1 (missing): $out"
[ "$(grep -c ',missing,' <<<"$out")" = 5 ] || fail "the report does not give 4 fonts and an xref missing: $out"
touch "$tmp"/work/{romans,txt,italic,gothic}.shx
cp "$tmp/original.dwg" "$tmp/work/base.dwg"
out=$(cd "$tmp/work" && TALVIREN_WORKERS=1 "$refs" plan.dwg) ||
  fail "the installed talviren-refs did not exit 0 with every file there: $out"
[ "$(grep -c ' found ' <<<"$out")" = 5 ] || fail "the report does not give 5 names found: $out"
grep -qF " found $tmp/work/base.dwg" <<<"$out" || fail "the xref is not found beside the drawing: $out"
echo "package $(basename "$deb"): Depends: $depends; the installed talviren rewrote a drawing," \
  "the installed talviren-refs reported its names"
