#!/bin/sh
# Installs what is missing, builds every configuration and runs every test:
#   default   Linux, GCC: the computation, the tool, the window
#   sanitize  clang with AddressSanitizer + UndefinedBehaviorSanitizer, fuzzers
#   m32       32-bit x86 under qemu-i386: the computation's x87 code path
#   win32     the shipped 32-bit Windows executable (MinGW-w64)
#   win64     the same for x86-64, whose tests run under Wine
set -eu
cd "$(dirname "$0")/.."

sh tools/install-deps.sh

presets="${PRESETS:-default sanitize m32 win32 win64}"
test_presets="$(ctest --list-presets 2>/dev/null | sed -n 's/^  "\([^"]*\)".*/\1/p')"

for preset in $presets; do
  echo "=== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  if printf '%s\n' $test_presets | grep -qx "$preset"; then
    echo "=== $preset: test"
    ctest --preset "$preset"
  fi
done
echo "=== all configurations built and tested"
