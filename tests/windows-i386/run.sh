#!/bin/sh
# run.sh RESULTS CHECKS PROJECT1.exe WINDOW_DRIVER.exe CABLE-IMPEDANCE.exe END_TO_END.sh
# Boots the emulated i386 system (build-system.sh, from its cache) once with
# the programs and the check list CHECKS on a disk of their own, and leaves
# what it recorded in RESULTS: NAME.status and NAME.log for each check, the
# screenshot, and console.log, the system's serial console. Fails when the
# system did not run its checks to the end; the checks' own outcomes are
# reported by result.sh. Needs root; exits 77 without it.
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
results="$1" checks="$2"
rm -rf "$results"
if [ "$(id -u)" -ne 0 ]; then
  mkdir -p "$results"
  echo "the emulated i386 system needs root to be built" | tee "$results/skipped"
  exit 77
fi
system="$(sh "$here/build-system.sh")"

stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/in"
cp "$checks" "$stage/in/checks"
cp "$3" "$stage/in/Project1.exe"
cp "$4" "$stage/in/window_driver.exe"
cp "$5" "$stage/in/cable-impedance.exe"
cp "$6" "$stage/in/end_to_end.sh"
cp "$here/guest-checks.sh" "$stage/in/"
tar -cf "$stage/in.tar" -C "$stage/in" .

started=$(date +%s)
sh "$here/boot.sh" "$system" run "$stage/in.tar" "$results" || true
echo "run: the emulated system ran for $(($(date +%s) - started)) s; its console:"
grep '^guest:' "$results/console.log" || true
status="$(cat "$results/status" 2>/dev/null || echo none)"
if [ "$status" != 0 ]; then
  echo "FAIL: the emulated system did not finish its checks (status $status); console: $results/console.log"
  tail -n 40 "$results/console.log"
  exit 1
fi
