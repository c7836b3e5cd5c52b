#!/bin/sh
# The software extended arithmetic against the x87, side by side in one run,
# each as a ratio to a C library floor measured in the same run:
#   one CalculateImpedance("207", "68.1") against the floor command (strtod,
#   sqrt, snprintf), from impedance_bench and impedance_soft_bench;
#   the tool's batch mode on the benchmark's 1,000,000 lines against the
#   floor program (cli/bench/batch_floor.cpp), median wall time of ROUNDS
#   rounds, the three programs taking turns in each round.
# Usage: impedance/bench/soft_vs_x87.sh [BUILD_DIR] [ROUNDS]
set -eu
build="${1:-build/default}"
rounds="${2:-5}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cmake --build "$build" --target impedance_bench impedance_soft_bench cable-impedance cable-impedance-soft \
  batch_floor make_cable_lines >/dev/null

echo "One CalculateImpedance, time ratio to the floor command:"
for bench in impedance_bench impedance_soft_bench; do
  ratio=$("$build/impedance/bench/$bench" --benchmark_filter='BM_CalculateImpedance$|BM_FloorCommand' 2>/dev/null |
    awk '/ratio BM_CalculateImpedance / { print $NF }')
  echo "  $bench: $ratio"
done

"$build/cli/bench/make_cable_lines" 1000000 >"$work/lines"
# run NAME COMMAND...: appends the milliseconds of one run to $work/NAME
run() {
  name="$1"; shift
  start=$(date +%s%N)
  "$@" <"$work/lines" >"$work/out.$name"
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000000 ))" >>"$work/$name"
}
i=0
while [ "$i" -lt "$rounds" ]; do
  run x87 "$build/cli/cable-impedance" --batch --separator=.
  run soft "$build/cli/cable-impedance-soft" --batch --separator=.
  run floor "$build/cli/bench/batch_floor"
  i=$((i + 1))
done
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
x87_ms=$(median "$work/x87")
soft_ms=$(median "$work/soft")
floor_ms=$(median "$work/floor")
cmp -s "$work/out.x87" "$work/out.soft" && same="identical" || same="DIFFERENT"
echo "Batch, 1,000,000 lines, median of $rounds rounds (x87 and software outputs $same):"
awk -v x="$x87_ms" -v s="$soft_ms" -v f="$floor_ms" 'BEGIN {
  printf "  x87:      %5d ms, ratio to the floor %.2f\n", x, x / f
  printf "  software: %5d ms, ratio to the floor %.2f\n", s, s / f
  printf "  floor:    %5d ms\n", f
}'
