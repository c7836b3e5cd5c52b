#!/bin/sh
# result.sh RESULTS NAME
# Reports check NAME as the emulated i386 system recorded it (run.sh): prints
# its output and exits with its exit status; fails when it has none.
results="$1" name="$2"
[ ! -f "$results/skipped" ] || exit 77
if [ ! -f "$results/$name.status" ]; then
  echo "FAIL: no result for $name; the system's console: $results/console.log"
  exit 1
fi
cat "$results/$name.log"
exit "$(cat "$results/$name.status")"
