#!/bin/sh
# Installs what is missing, builds every configuration and runs every test:
#   default   Linux, GCC: the computation, the tool, the window
#   sanitize  clang with AddressSanitizer + UndefinedBehaviorSanitizer, fuzzers
#   m32       32-bit x86 under qemu-i386: the computation's x87 code path
#   arm64 armhf riscv64 ppc64el s390x
#             Linux on other processors under qemu-user: the software
#             extended arithmetic; its tool's batch output against the
#             default build's
#   web       the page Project1.html and the tool for Node.js (Emscripten),
#             the page driven in headless Chromium
#   win32     the shipped 32-bit Windows executable (MinGW-w64)
#   win64     the same for x86-64, whose tests run under Wine
# Each is a workflow preset (configure, build, test), so a configuration
# without tests is an error, never a silent skip; CABLE_BUILD_TESTS=ON makes
# the default preset require the tests and benchmarks, whose packages this
# installs, rather than leave out those it cannot build.
set -eu
cd "$(dirname "$0")/.."

sh tools/install-deps.sh run release test
export CABLE_BUILD_TESTS=ON

for preset in ${PRESETS:-default sanitize m32 arm64 armhf riscv64 ppc64el s390x web win32 win64}; do
  echo "=== $preset: configure, build, test"
  cmake --workflow --preset "$preset"
done
echo "=== all configurations built and tested"
