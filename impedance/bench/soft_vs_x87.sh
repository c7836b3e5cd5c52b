#!/bin/sh
# The software extended arithmetic against the x87, side by side in one run,
# each as a ratio to a C library floor measured in the same run; the software
# arithmetic twice, with its 128-bit helper over unsigned __int128 and in the
# portable form (built in BUILD_DIR-portable, CABLE_PORTABLE_UINT128):
#   one CalculateImpedance("207", "68.1") against the floor command (strtod,
#   sqrt, snprintf), from impedance_bench and impedance_soft_bench;
#   the tool's batch mode on the benchmark's 1,000,000 lines against the
#   floor program (cli/bench/batch_floor.cpp), median wall time of ROUNDS
#   rounds, the four programs taking turns in each round.
# Usage: impedance/bench/soft_vs_x87.sh [BUILD_DIR] [ROUNDS]
set -eu
build="${1:-build/default}"
rounds="${2:-5}"
portable="$build-portable"
source="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cmake --build "$build" --target impedance_bench impedance_soft_bench cable-impedance cable-impedance-soft \
  batch_floor make_cable_lines >/dev/null
[ -f "$portable/CMakeCache.txt" ] ||
  cmake -S "$source" -B "$portable" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=g++ \
    -DCMAKE_CXX_FLAGS=-DCABLE_PORTABLE_UINT128 -DCABLE_BUILD_BENCHMARKS=ON -DCABLE_BUILD_GUI=OFF \
    -DCABLE_BUILD_TESTS=OFF >/dev/null
cmake --build "$portable" --target impedance_soft_bench cable-impedance-soft >/dev/null

echo "One CalculateImpedance, time ratio to the floor command:"
for bench in "$build/impedance/bench/impedance_bench" "$build/impedance/bench/impedance_soft_bench" \
  "$portable/impedance/bench/impedance_soft_bench"; do
  ratio=$("$bench" --benchmark_filter='BM_CalculateImpedance$|BM_FloorCommand' 2>/dev/null |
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
  run portable "$portable/cli/cable-impedance-soft" --batch --separator=.
  run floor "$build/cli/bench/batch_floor"
  i=$((i + 1))
done
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
x87_ms=$(median "$work/x87")
soft_ms=$(median "$work/soft")
portable_ms=$(median "$work/portable")
floor_ms=$(median "$work/floor")
cmp -s "$work/out.x87" "$work/out.soft" && cmp -s "$work/out.x87" "$work/out.portable" && same="identical" ||
  same="DIFFERENT"
echo "Batch, 1,000,000 lines, median of $rounds rounds (the three outputs $same):"
awk -v x="$x87_ms" -v s="$soft_ms" -v p="$portable_ms" -v f="$floor_ms" 'BEGIN {
  printf "  x87:                         %5d ms, ratio to the floor %.2f\n", x, x / f
  printf "  software, unsigned __int128: %5d ms, ratio to the floor %.2f\n", s, s / f
  printf "  software, portable helper:   %5d ms, ratio to the floor %.2f\n", p, p / f
  printf "  floor:                       %5d ms\n", f
}'
