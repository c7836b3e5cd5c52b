#!/bin/sh
# Takes docs/screenshot-windows.png: the x86-64 window under Wine with a
# calculation's result in the memo, frame included. Needs the win64 build:
#   cmake --preset win64 && cmake --build --preset win64
#   sh tests/windows-window/screenshot.sh [BUILD-DIR]
set -eu
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build/win64}" && pwd)"
tests="$build/tests/windows-window"
run="sh $root/tests/windows-window/wine-run.sh"
$run --prepare "$tests/wine-prefix"
LC_ALL=C.UTF-8 $run "$tests/wine-prefix" "$tests/window_driver.exe" "$build/Project1.exe" \
  screenshot "$tests/screenshot.bmp"
/usr/bin/convert "$tests/screenshot.bmp" -strip "$root/docs/screenshot-windows.png"
echo "wrote $root/docs/screenshot-windows.png"
