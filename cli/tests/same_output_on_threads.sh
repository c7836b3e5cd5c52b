#!/bin/sh
# Runs the batch with --jobs=2, 8 and 256 against --jobs=1 on 200,000 rows with
# failures mixed in (texts that are no numbers, zero capacitances, overflows,
# lines that run past a read block or past the longest line read), in every
# output format, on several inputs with lines about the longest line read
# and on CSV records with line breaks, and fails when the output, the
# messages or the exit status differ in any byte; then when writing fails (a
# full disk, a closed pipe) or reading fails; and shows that a second
# thread ran.
# Usage: same_output_on_threads.sh [EMULATOR...] TOOL
set -u
tool="$*"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# Good rows, with a failing or odd row every few hundred: the failures land
# anywhere within the blocks of rows that the workers share.
awk 'BEGIN {
    srand(11)
    long = "7"
    while (length(long) < 70000) long = long long
    overlong = long
    while (length(overlong) <= 1048576) overlong = overlong overlong
    for (n = 0; n < 200000; n++) {
      if (n % 50000 == 25000) { print overlong "\t1"; continue }
      if (n % 20000 == 7000) { print long "x\t1"; continue }
      if (n % 20000 == 9000) { print long "\t" long; continue }
      r = int(rand() * 400)
      if (r == 0) print "5\t0"
      else if (r == 1) print "1e30\t1e-20"
      else if (r == 2) print "1e4000\t1e-4000"
      else if (r == 3) print "207\tx"
      else if (r == 4) print "abc"
      else if (r == 5) print ""
      else if (r == 6) printf "207\t68.1\r\n"
      else if (r == 7) print "0\t0"
      else printf "%d.%d\t%d.%d\n", 150 + int(rand() * 500), int(rand() * 1000), 40 + int(rand() * 70), int(rand() * 100)
    }
  }' >"$work/rows"
printf '\357\273\277' | cat - "$work/rows" >"$work/rows-bom"

# same NAME ARGUMENTS...: the batch's bytes, stderr and status with --jobs=1
# and with each count of workers in $jobs_list, reading $input on stdin; the
# output goes to $sink when set.
sink="" input="$work/rows" jobs_list="2 8 256"
same() {
  name="$1"
  shift
  : >"$work/want"
  : >"$work/got"
  $tool --batch --separator=. --jobs=1 "$@" <"$input" >"${sink:-$work/want}" 2>"$work/want-err"
  echo $? >>"$work/want-err"
  for jobs in $jobs_list; do
    $tool --batch --separator=. --jobs=$jobs "$@" <"$input" >"${sink:-$work/got}" 2>"$work/got-err"
    echo $? >>"$work/got-err"
    if cmp -s "$work/want" "$work/got" && cmp -s "$work/want-err" "$work/got-err"; then
      echo "same: $name, --jobs=$jobs (status $(tail -n 1 "$work/got-err"))"
    else
      failures=$((failures + 1))
      echo "DIFFERENT: $name, --jobs=$jobs"
      cmp "$work/want" "$work/got"
      diff "$work/want-err" "$work/got-err"
    fi
  done
}

same "--output=lines" --output=lines
for format in tsv csv json; do
  same "--output=$format" --output=$format
done
same "--guarded" --guarded
same "--delimiter=, --output=csv" --delimiter=, --output=csv
same "two files with a byte order mark, --header" --header "$work/rows-bom" - "$work/rows-bom"
# Lines about as long as the longest line read, among good rows: one byte
# short of it, as long, one byte and some more bytes over; then an over-long
# last line without its newline. Then an input whose header is over-long and
# whose last line has no newline, and a short one; each input with a byte
# order mark.
awk -v longest=1048576 'BEGIN {
    digits = "7"
    while (length(digits) < longest + 70000) digits = digits digits
    printf "\357\273\277"
    split("-1 0 1 2 1000 40000 65537", over, " ")
    for (i = 1; i in over; i++) {
      for (n = 0; n < 9000; n++) printf "%d.%d\t%d\n", 150 + n % 500, n % 10, 40 + n % 70
      print substr(digits, 1, longest + over[i] - 2) "\t1"
    }
    printf "%s", substr(digits, 1, longest + 5)
  }' >"$work/long-lines"
{
  printf '\357\273\277'
  head -c 1100000 "$work/long-lines" | tr -d '\n'
  echo
  head -n 30000 "$work/rows"
  printf '207\t68.1'
} >"$work/long-header"
printf '\357\273\277header\n207\t68.1\n' >"$work/short"
same "lines about the longest, inputs without a last newline" "$work/long-lines" "$work/long-header" "$work/short"
same "the same with --header" --header "$work/long-lines" "$work/long-header" "$work/short"

# CSV records with quoted line breaks, blank lines, empty records and
# wrong quoting among them, across the blocks the workers share.
awk 'BEGIN {
    for (n = 0; n < 60000; n++) {
      r = n % 97
      if (r == 0) printf "\"Cable\r\n%d\",%d,\"%d.5\",\"a \"\"note\"\"\nover lines\"\r\n", n, 100 + n % 300, 40 + n % 60
      else if (r == 1) print ""
      else if (r == 2) print ",,,"
      else if (r == 3) print "bad," n ",\"6\"8.1,x"
      else printf "C%d,%d,%d.%d,note\n", n, 150 + n % 500, 40 + n % 70, n % 10
    }
    printf "open,207,\"68.1"
  }' >"$work/records.csv"
input="$work/records.csv"
for format in lines csv json; do
  same "CSV records with line breaks, --output=$format" --delimiter=, --columns=2,3 --output=$format
done
input="$work/rows"

# A second thread runs: while a pipe pauses after more than a block of
# output, the process of --jobs=3 has more threads than that of --jobs=1
# (under an emulator too, whose own threads both have). Linux only.
if [ -r /proc/self/status ]; then
  threads() {
    mkfifo "$work/fifo"
    $tool --batch --separator=. --jobs=$1 >/dev/null <"$work/fifo" &
    pid=$!
    exec 3>"$work/fifo"
    head -n 20000 "$work/rows" >&3
    count=0 i=0
    while [ $i -lt 100 ]; do
      count=$(awk '/^Threads:/ { print $2 }' "/proc/$pid/status")
      [ "$count" -gt "$2" ] && break
      sleep 0.1
      i=$((i + 1))
    done
    exec 3>&-
    wait $pid
    rm -f "$work/fifo"
  }
  threads 1 1000
  one=$count
  threads 3 "$one"
  if [ "$count" -gt "$one" ]; then
    echo "more threads: $count with --jobs=3, $one with --jobs=1"
  else
    failures=$((failures + 1))
    echo "NO SECOND THREAD: $count threads with --jobs=3, $one with --jobs=1"
  fi
fi

sink=/dev/full
same "to a full disk"
sink="" input="$work"
same "stdin is a directory"
same "a file and then a directory" "$work/rows" -

# A reader that stops after a few lines: killed by SIGPIPE either way.
for jobs in 1 2; do
  { $tool --batch --separator=. --jobs=$jobs <"$work/rows"; echo $? >"$work/status-$jobs"; } | head -n 3 >/dev/null
done
if cmp -s "$work/status-1" "$work/status-2"; then
  echo "same: a closed pipe (status $(cat "$work/status-2"))"
else
  failures=$((failures + 1))
  echo "DIFFERENT: a closed pipe: status $(cat "$work/status-1") on one thread, $(cat "$work/status-2") on two"
fi

echo "$failures failed"
[ "$failures" -eq 0 ]
