#!/bin/sh
# Batch speed of cable-impedance on 1,000,000 lines, in one run: the median
# wall time and the peak memory of each program over several rounds, and
# their ratios:
#  - the tool on one thread (--jobs=1) and on its default jobs (one for each
#    usable core) against the floor program (strtod, sqrt, snprintf "%.15g");
#  - the tool against the machine's limit, batch_limit: reading the rows in
#    128 KiB blocks, counting their lines and writing as many bytes as the
#    tool's output from a buffer in the cache, with nothing computed, to
#    /dev/null and to a file (goals: --jobs=1 at most 2.0 x to a file, the
#    default jobs at most 1.15 x on 8 cores and 1.5 x on 2); the limit is
#    itself checked against `cat` of the tool's output to a file, the same
#    bytes written with nothing read or counted;
#  - each output format's time against that of the default, "lines" (goal:
#    at most 1.5 x), and every peak memory (goal: at most 8 MiB);
#  - a cable list with its names carried through (make_cable_list: CSV with
#    a name and a note column, 8 % of the records quoted) written as csv
#    against its lines, both on one thread, where the writing is not spread
#    over threads (goal: at most 1.5 x);
#  - where the build has it, the tool over the software arithmetic
#    (cable-impedance-soft) on one thread against the x87 tool on one thread;
#  - with CABLE_BENCH_BASELINE naming another build of the tool (an earlier
#    one), that tool on one thread and in csv, against this one, in the same
#    rounds.
# Usage: [CABLE_BENCH_BASELINE=TOOL] cli/bench/run.sh [BUILD_DIR] [ROUNDS]
set -eu
build="${1:-build/default}"
rounds="${2:-5}"
baseline="${CABLE_BENCH_BASELINE:-}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cmake --build "$build" --target cable-impedance batch_floor batch_limit make_cable_lines make_cable_list >/dev/null
tool="$build/cli/cable-impedance"
soft="$build/cli/cable-impedance-soft"
cmake --build "$build" --target cable-impedance-soft >/dev/null 2>&1 || soft=""
"$build/cli/bench/make_cable_lines" 1000000 >"$work/lines"
"$build/cli/bench/make_cable_list" 1000000 >"$work/list"
list_options="--batch --separator=. --jobs=1 --delimiter=, --header --columns=2,3"
# The tool's output, whose size the limit program writes.
"$tool" --batch --separator=. --jobs=1 <"$work/lines" >"$work/expected"

# run NAME SINK COMMAND...: appends "milliseconds kilobytes" of one run on
# $input, its output written to SINK (out: the file $work/out.NAME), to
# $work/NAME
input="$work/lines"
run() {
  name="$1" sink="$2"; shift 2
  [ "$sink" = out ] && sink="$work/out.$name"
  start=$(date +%s%N)
  /usr/bin/time -f %M -o "$work/rss" "$@" <"$input" >"$sink"
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000000 )) $(cat "$work/rss")" >>"$work/$name"
}

i=0
while [ "$i" -lt "$rounds" ]; do
  run one out "$tool" --batch --separator=. --jobs=1
  if [ -n "$soft" ]; then
    run soft out "$soft" --batch --separator=. --jobs=1
  fi
  run all out "$tool" --batch --separator=.
  run floor out "$build/cli/bench/batch_floor"
  run limit out "$build/cli/bench/batch_limit" "$work/expected"
  run cat out cat "$work/expected"
  run one-null /dev/null "$tool" --batch --separator=. --jobs=1
  run all-null /dev/null "$tool" --batch --separator=.
  run limit-null /dev/null "$build/cli/bench/batch_limit" "$work/expected"
  for format in tsv csv json; do
    run "$format" out "$tool" --batch --separator=. --output=$format
  done
  if [ -n "$baseline" ]; then
    run baseline-one out "$baseline" --batch --separator=. --jobs=1
    run baseline-csv out "$baseline" --batch --separator=. --output=csv
  fi
  input="$work/list"
  # shellcheck disable=SC2086
  run list-lines out "$tool" $list_options
  # shellcheck disable=SC2086
  run list-csv out "$tool" $list_options --output=csv
  if [ -n "$baseline" ]; then
    # shellcheck disable=SC2086
    run baseline-list-csv out "$baseline" $list_options --output=csv
  fi
  input="$work/lines"
  i=$((i + 1))
done

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ms() { cut -d' ' -f1 "$work/$1" | median; }
kb() { cut -d' ' -f2 "$work/$1" | median; }
same=identical
for name in one all ${soft:+soft}; do
  cmp -s "$work/expected" "$work/out.$name" || same=DIFFERENT
done
cmp -s "$work/out.one" "$work/out.floor" && floor_same="identical" || floor_same="different"
cores=$(nproc)

echo "1,000,000 lines, median of $rounds rounds; $cores usable cores"
echo "  outputs of --jobs=1, the default jobs${soft:+ and the software arithmetic}: $same; the floor's: $floor_same"
echo "  floor (strtod+snprintf): $(ms floor) ms, $(kb floor) KiB peak"
echo "  limit (read, count lines, write as many bytes): $(ms limit) ms to a file, $(ms limit-null) ms to /dev/null, $(kb limit) KiB peak"
awk -v l="$(ms limit)" -v c="$(ms cat)" 'BEGIN {
    printf "  cat of the output to a file: %d ms; the limit %.2f x it\n", c, l / c }'
awk -v t="$(ms one)" -v n="$(ms one-null)" -v f="$(ms floor)" -v l="$(ms limit)" -v ln="$(ms limit-null)" \
  -v k="$(kb one)" -v fk="$(kb floor)" 'BEGIN {
    printf "  --jobs=1: %d ms, %d KiB peak; %.3f x floor (goal <= 0.11), memory %.2f x floor\n", t, k, t / f, k / fk
    printf "            %.2f x limit to a file (goal <= 2.0), %.2f x limit to /dev/null (%d ms)\n", t / l, n / ln, n }'
awk -v t="$(ms all)" -v n="$(ms all-null)" -v f="$(ms floor)" -v l="$(ms limit)" -v ln="$(ms limit-null)" \
  -v k="$(kb all)" -v c="$cores" 'BEGIN {
    printf "  default jobs (%d): %d ms, %d KiB peak (goal <= 8192); %.3f x floor (goal <= 0.07)\n", c, t, k, t / f
    printf "            %.2f x limit to a file (goal <= 1.15 on 8 cores, 1.5 on 2), %.2f x limit to /dev/null (%d ms)\n", t / l, n / ln, n }'
for format in tsv csv json; do
  awk -v n="$format" -v t="$(ms "$format")" -v l="$(ms all)" -v k="$(kb "$format")" \
    'BEGIN { printf "  --output=%s: %d ms, %d KiB peak (goal <= 8192), time ratio to lines: %.2f (goal <= 1.5)\n", n, t, k, t / l }'
done
awk -v c="$(ms list-csv)" -v l="$(ms list-lines)" -v k="$(kb list-csv)" 'BEGIN {
  printf "  cable list (names and notes, 8 %% quoted), --jobs=1: csv %d ms, lines %d ms, %d KiB peak; csv %.2f x lines (goal <= 1.5)\n", c, l, k, c / l }'
if [ -n "$soft" ]; then
  awk -v s="$(ms soft)" -v t="$(ms one)" 'BEGIN {
    printf "  software arithmetic, --jobs=1: %d ms, %.2f x the x87 tool on one thread (goal <= 1.5)\n", s, s / t }'
fi
if [ -n "$baseline" ]; then
  cmp -s "$work/out.one" "$work/out.baseline-one" && base_same=identical || base_same=DIFFERENT
  cmp -s "$work/out.csv" "$work/out.baseline-csv" && base_csv_same=identical || base_csv_same=DIFFERENT
  awk -v b="$(ms baseline-one)" -v t="$(ms one)" -v bc="$(ms baseline-csv)" -v c="$(ms csv)" \
    -v s="$base_same" -v sc="$base_csv_same" 'BEGIN {
    printf "  baseline tool, --jobs=1: %d ms; this tool %.3f x it (outputs %s)\n", b, t / b, s
    printf "  baseline tool, --output=csv: %d ms; this tool %.3f x it (outputs %s)\n", bc, c / bc, sc }'
  cmp -s "$work/out.list-csv" "$work/out.baseline-list-csv" && base_list_same=identical || base_list_same=DIFFERENT
  awk -v b="$(ms baseline-list-csv)" -v c="$(ms list-csv)" -v l="$(ms list-lines)" -v s="$base_list_same" 'BEGIN {
    printf "  baseline tool, the cable list as csv: %d ms, %.2f x this tool'"'"'s lines; this tool %.3f x it (outputs %s)\n", b, b / l, c / b, s }'
fi
