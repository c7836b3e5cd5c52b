#!/bin/sh
# Checks the tool's manual page: man formats it without a warning, it has
# the sections a reader looks for, and it names every option --help names.
# Usage: manual_page.sh MANUAL_PAGE_IN [EMULATOR...] TOOL
set -u
page_in="$1"
shift
tool="$*"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

sed 's/@[A-Z_]*@/x/g' "$page_in" >"$work/cable-impedance.1"
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$work/cable-impedance.1" >"$work/text" 2>"$work/warnings"
if [ $? -ne 0 ] || [ -s "$work/warnings" ] || [ ! -s "$work/text" ]; then
  failures=$((failures + 1))
  echo "FAIL man formats the page without a warning"
  cat "$work/warnings"
fi
for section in NAME SYNOPSIS DESCRIPTION OPTIONS NUMBERS "OUTPUT FORMATS" "EXIT STATUS" ENVIRONMENT EXAMPLES "SEE ALSO"; do
  if ! grep -qx "$section" "$work/text"; then
    failures=$((failures + 1))
    echo "FAIL section $section"
  fi
done
options="$($tool --help | grep -oE -- '(^|[ [|])--?[a-zA-Z][a-z]*' | sed 's/^[ [|]//' | sort -u)"
[ -n "$options" ] || { failures=$((failures + 1)); echo "FAIL --help names no option"; }
for option in $options; do
  if ! grep -q -- "$option" "$work/text"; then
    failures=$((failures + 1))
    echo "FAIL the manual page does not name $option"
  fi
done
echo "$failures failed"
[ "$failures" -eq 0 ]
