#!/bin/sh
# result.sh RESULTS NAME
# Reports check NAME as the copy of the emulated i386 system that ran it
# recorded it (run.sh): prints its output and exits with its exit status;
# fails when it has none.
results="$1" name="$2"
[ ! -f "$results/skipped" ] || exit 77
share="$(grep -l "^$name|" "$results"/checks-* 2>/dev/null | head -n 1)"
guest="$results/guest-${share##*-}"
if [ -z "$share" ] || [ ! -f "$guest/$name.status" ]; then
  echo "FAIL: no result for $name; the systems' consoles: $results/guest-*/console.log"
  exit 1
fi
cat "$guest/$name.log"
exit "$(cat "$guest/$name.status")"
