#!/bin/sh
# Runs two builds of cable-impedance in batch mode over the same generated
# lines (both commands, both separators) and fails when their outputs differ
# in any byte: the digits must not depend on the arithmetic's implementation
# or the machine.
# Usage: same_batch_output.sh LINE_MAKER COUNT REFERENCE_TOOL -- [EMULATOR...] TOOL
set -u
maker="$1" count="$2" reference="$3"
shift 4
tool="$*"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for program in "$maker" "$reference"; do
  [ -x "$program" ] || { echo "missing $program (build the reference configuration first)"; exit 1; }
done

"$maker" "$count" >"$work/lines" || exit 1
# Then lines of any magnitude, sign and length, to reach every failure and
# the ends of the ranges: up to 21 digits, exponents from -5000 to 5000 (or
# from -30 to 30).
awk -v count=20000 'function number(  text, digits, i) {
    text = rand() < 0.2 ? "-" : ""
    digits = 1 + int(rand() * 21)
    for (i = 0; i < digits; i++)
      text = text (i == 1 ? "." : "") int(rand() * 10)
    return text "e" (rand() < 0.5 ? int(rand() * 10001) - 5000 : int(rand() * 61) - 30)
  }
  BEGIN { srand(7); for (n = 0; n < count; n++) print number() "\t" number() }' >>"$work/lines"
# The same values with a comma, for the comma separator.
tr . , <"$work/lines" >"$work/lines-comma"
failures=0
for mode in "" "--guarded"; do
  for separator in . ,; do
    name="--batch $mode --separator=$separator"
    input="$work/lines"
    [ "$separator" = , ] && input="$work/lines-comma"
    "$reference" --batch $mode --separator=$separator <"$input" >"$work/want"
    $tool --batch $mode --separator=$separator <"$input" >"$work/got"
    if cmp -s "$work/want" "$work/got" && [ -s "$work/want" ]; then
      echo "same: $name ($(wc -l <"$work/want") lines)"
    else
      failures=$((failures + 1))
      echo "DIFFERENT: $name"
      diff "$work/want" "$work/got" | head -n 10
    fi
  done
done
[ "$failures" -eq 0 ]
