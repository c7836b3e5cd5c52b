#!/bin/sh
# Writes docs/screenshot-windows-32bit.png: the 32-bit window with a
# calculation's result, as the emulated i386 system took it in the win32
# preset's tests:
#   cmake --workflow --preset win32
#   sh tests/windows-i386/screenshot.sh [BUILD-DIR]
set -eu
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build/win32}" && pwd)"
bitmap="$(ls "$build"/tests/windows-i386/results/guest-*/screenshot.bmp 2>/dev/null | head -n 1)"
if [ -z "$bitmap" ]; then
  echo "no screenshot in $build/tests/windows-i386/results: run the win32 preset's tests first"
  exit 1
fi
/usr/bin/convert "$bitmap" -strip "$root/docs/screenshot-windows-32bit.png"
echo "wrote $root/docs/screenshot-windows-32bit.png"
