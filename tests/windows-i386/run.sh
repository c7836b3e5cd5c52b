#!/bin/sh
# run.sh RESULTS CHECKS PROJECT1.exe WINDOW_DRIVER.exe CABLE-IMPEDANCE.exe END_TO_END.sh
# Boots the emulated i386 system (build-system.sh, from its cache) with the
# programs and a share of the check list CHECKS on a disk of their own:
# several copies side by side, each on its own overlay of the root disk
# (which stays unchanged), each running its share one check after another.
# CHECKS holds one check a line, NAME|LOCALE|DRIVER ARGUMENTS|SECONDS, with
# SECONDS about what the check takes in the system, so that the shares come
# out even (the longest checks first, each to the copy with the least so
# far). Leaves in RESULTS, for copy K: checks-K, its share, and guest-K/,
# what it recorded: NAME.status and NAME.log for each check, the
# screenshot, and console.log, its serial console (result.sh reads them).
# Fails when a copy did not run its checks to the end; the checks' own
# outcomes are reported by result.sh. Needs root; exits 77 without it.
# CABLE_I386_GUESTS sets the number of copies; by default half the cores
# this run may use (nproc), at least 2 and at most 3: each copy has two
# processors, and its checks keep about one busy.
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
results="$1" checks="$2"
rm -rf "$results"
mkdir -p "$results"
if [ "$(id -u)" -ne 0 ]; then
  echo "the emulated i386 system needs root to be built" | tee "$results/skipped"
  exit 77
fi
system="$(sh "$here/build-system.sh")"

guests="${CABLE_I386_GUESTS:-}"
if [ -z "$guests" ]; then
  guests=$(($(nproc) / 2))
  [ "$guests" -ge 2 ] || guests=2
  [ "$guests" -le 3 ] || guests=3
fi
# The shares: checks-1 ... checks-N in the system's format, NAME|LOCALE|ARGUMENTS.
sort -t '|' -k4,4nr "$checks" | awk -F '|' -v guests="$guests" -v dir="$results" '
  NF >= 4 {
    least = 1
    for (k = 2; k <= guests; k++) if (load[k] < load[least]) least = k
    load[least] += $4
    print $1 "|" $2 "|" $3 >(dir "/checks-" least)
  }'

stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/in"
cp "$3" "$stage/in/Project1.exe"
cp "$4" "$stage/in/window_driver.exe"
cp "$5" "$stage/in/cable-impedance.exe"
cp "$6" "$stage/in/end_to_end.sh"
cp "$here/guest-checks.sh" "$stage/in/"

started=$(date +%s)
k=1
while [ "$k" -le "$guests" ]; do
  if [ -f "$results/checks-$k" ]; then
    cp "$results/checks-$k" "$stage/in/checks"
    tar -cf "$stage/in-$k.tar" -C "$stage/in" .
    sh "$here/boot.sh" "$system" run "$stage/in-$k.tar" "$results/guest-$k" >"$stage/boot-$k.log" 2>&1 &
  fi
  k=$((k + 1))
done
wait
echo "run: $guests copies of the emulated system ran for $(($(date +%s) - started)) s"
failed=0
for share in "$results"/checks-*; do
  k="${share##*-}"
  guest="$results/guest-$k"
  cat "$stage/boot-$k.log"
  echo "run: copy $k ($(cut -d '|' -f1 "$share" | tr '\n' ' ')); its console:"
  grep '^guest:' "$guest/console.log" 2>/dev/null || true
  status="$(cat "$guest/status" 2>/dev/null || echo none)"
  if [ "$status" != 0 ]; then
    echo "FAIL: copy $k did not finish its checks (status $status); console: $guest/console.log"
    tail -n 40 "$guest/console.log" 2>/dev/null || true
    failed=1
  fi
done
exit $failed
