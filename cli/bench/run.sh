#!/bin/sh
# Batch speed of cable-impedance against the floor program (strtod, sqrt,
# snprintf "%.15g") on the same 1,000,000 lines, in one run: the median wall
# time and the peak memory of each over several rounds, and their ratios;
# then each output format's time against that of the default, "lines".
# Usage: cli/bench/run.sh [BUILD_DIR] [ROUNDS]
set -eu
build="${1:-build/default}"
rounds="${2:-5}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cmake --build "$build" --target cable-impedance batch_floor make_cable_lines >/dev/null
"$build/cli/bench/make_cable_lines" 1000000 >"$work/lines"

# run NAME COMMAND...: appends "seconds kilobytes" of one run to $work/NAME
run() {
  name="$1"; shift
  start=$(date +%s%N)
  /usr/bin/time -f %M -o "$work/rss" "$@" <"$work/lines" >"$work/out.$name"
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000000 )) $(cat "$work/rss")" >>"$work/$name"
}

i=0
while [ "$i" -lt "$rounds" ]; do
  run tool "$build/cli/cable-impedance" --batch --separator=.
  run floor "$build/cli/bench/batch_floor"
  for format in tsv csv json; do
    run "$format" "$build/cli/cable-impedance" --batch --separator=. --output=$format
  done
  i=$((i + 1))
done

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
tool_ms=$(cut -d' ' -f1 "$work/tool" | median)
floor_ms=$(cut -d' ' -f1 "$work/floor" | median)
tool_kb=$(cut -d' ' -f2 "$work/tool" | median)
floor_kb=$(cut -d' ' -f2 "$work/floor" | median)
cmp -s "$work/out.tool" "$work/out.floor" && same="identical" || same="different"

echo "1,000,000 lines, median of $rounds rounds (outputs $same)"
echo "  cable-impedance --batch: ${tool_ms} ms, ${tool_kb} KiB peak"
echo "  floor (strtod+snprintf): ${floor_ms} ms, ${floor_kb} KiB peak"
awk -v t="$tool_ms" -v f="$floor_ms" -v tk="$tool_kb" -v fk="$floor_kb" \
  'BEGIN { printf "  time ratio tool/floor: %.2f   memory ratio: %.2f\n", t / f, tk / fk }'
for format in tsv csv json; do
  format_ms=$(cut -d' ' -f1 "$work/$format" | median)
  format_kb=$(cut -d' ' -f2 "$work/$format" | median)
  awk -v n="$format" -v t="$format_ms" -v l="$tool_ms" -v k="$format_kb" \
    'BEGIN { printf "  --output=%s: %d ms, %d KiB peak, time ratio to lines: %.2f\n", n, t, k, t / l }'
done
