#!/bin/sh
# Start-up of the x86-64 Project1.exe under Wine, side by side in one run
# with two floors: a bare Win32 window, and a bare program showing the same
# six themed controls (what the calculator's window must cost at least).
# Needs the win64 build:
#   cmake --preset win64 && cmake --build --preset win64
#   sh bench/startup-windows/run.sh [ROUNDS] [BUILD-DIR]
set -eu
root="$(cd "$(dirname "$0")/../.." && pwd)"
rounds="${1:-15}"
build="$(cd "${2:-$root/build/win64}" && pwd)"
bench="$build/bench/startup-windows"
prefix="$build/tests/windows-window/wine-prefix"
run="sh $root/tests/windows-window/wine-run.sh"
$run --prepare "$prefix"
LC_ALL=C.UTF-8 $run "$prefix" "$bench/startup_timer.exe" "$rounds" "$build/Project1.exe" \
  "$bench/bare_window.exe" "$bench/themed_floor.exe"
