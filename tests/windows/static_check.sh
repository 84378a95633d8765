#!/usr/bin/env bash
# Checks that each Windows executable named needs no DLL but the system's own
# (KERNEL32 and the C runtime msvcrt, which every Windows has): one .exe that
# runs where it is copied.
set -euo pipefail
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}
for exe in "$@"; do
  dlls=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
  echo "$exe: ${dlls//$'\n'/ }"
  grep -qix 'KERNEL32.dll' <<<"$dlls" || { echo "$exe: no import table read"; exit 1; }
  if grep -vixE 'KERNEL32\.dll|msvcrt\.dll' <<<"$dlls"; then
    echo "$exe: needs a DLL beside it"
    exit 1
  fi
done
