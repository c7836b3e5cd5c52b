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
#             the page driven in headless Chromium, Firefox and WebKitGTK
#   win32     the shipped 32-bit Windows executable (MinGW-w64), run in the
#             emulated i386 system
#   win64     the same for x86-64, whose tests run under Wine
# Each preset is configured, built and tested (a preset without tests is an
# error, never a silent skip); CABLE_BUILD_TESTS=ON makes the default preset
# require the tests and benchmarks, whose packages this installs, rather
# than leave out those it cannot build. As root every test can run, so a
# skipped test fails the command; otherwise the skipped ones are listed.
#
# The work runs side by side within the cores (nproc, or CABLE_TEST_CORES):
# the emulated i386 system's build starts as soon as its packages are in,
# the presets' builds as soon as their compilers and libraries are (what
# the tests run installs beside them), and the presets run in LANES lanes (one for every four cores), each build
# and test run with CORES / LANES jobs, so that the default preset's long
# test, the release set built twice, runs beside the other builds; the
# win32 tests follow the system's build in its own lane. Each step's output
# is in build/test-logs/STEP.log; the command prints each step's time as it
# ends and a table of them with the total.
set -eu
cd "$(dirname "$0")/.."
started=$(date +%s)
cores="${CABLE_TEST_CORES:-$(nproc)}"
lanes=$((cores / 4))
[ "$lanes" -ge 1 ] || lanes=1
CTEST_PARALLEL_LEVEL=$((cores / lanes))
CMAKE_BUILD_PARALLEL_LEVEL=$CTEST_PARALLEL_LEVEL
CABLE_BUILD_TESTS=ON
export CTEST_PARALLEL_LEVEL CMAKE_BUILD_PARALLEL_LEVEL CABLE_BUILD_TESTS
# Longest first, so that no lane is left with a long preset at the end; win32
# builds early since its tests wait for it beside the system's build.
presets="${PRESETS:-default win32 web sanitize win64 m32 arm64 armhf s390x ppc64el riscv64}"
logs="$PWD/build/test-logs"
rm -rf "$logs"
mkdir -p "$logs"
echo "test: $cores cores, $lanes preset lane(s), $CTEST_PARALLEL_LEVEL jobs each; load average $(cut -d' ' -f1-3 /proc/loadavg); logs in $logs"

wanted() { case " $presets " in *" $1 "*) ;; *) return 1 ;; esac; }

# An interrupted run stops every step: each runs in a session of its own.
stop_all() {
  trap - INT TERM
  for pid_file in "$logs"/*.pid; do
    [ -f "$pid_file" ] && kill -TERM -- "-$(cat "$pid_file")" 2>/dev/null || true
  done
  kill $lane_pids 2>/dev/null || true
  exit 130
}
lane_pids=""
trap stop_all INT TERM

# step NAME SCRIPT [ARG...]: runs `sh -c SCRIPT` with its output in
# NAME.log; records its status and seconds, prints them, returns its status.
step() {
  name="$1" script="$2"
  shift 2
  begun=$(date +%s)
  setsid sh -c "$script" sh "$@" >"$logs/$name.log" 2>&1 </dev/null &
  echo $! >"$logs/$name.pid"
  status=0
  wait $! || status=$?
  rm -f "$logs/$name.pid"
  echo $(($(date +%s) - begun)) >"$logs/$name.seconds"
  # ctest names a test that could not run "(Skipped)".
  sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$logs/$name.log" >"$logs/$name.skipped"
  record_status "$name" "$status"
  if [ "$status" -eq 0 ]; then
    echo "test: $name passed in $(cat "$logs/$name.seconds") s (at $(($(date +%s) - started)) s)"
  elif [ "$status" -eq 77 ]; then
    echo "test: $name skipped: $(tail -n 1 "$logs/$name.log")"
  else
    echo "test: $name FAILED (status $status) after $(cat "$logs/$name.seconds") s: $logs/$name.log"
  fi
  return "$status"
}

# record_status NAME STATUS: NAME.status appears whole or not at all, so that
# `after` never reads it half written.
record_status() {
  echo "$2" >"$logs/$1.status.partial"
  mv "$logs/$1.status.partial" "$logs/$1.status"
}

# after NAME: waits until step NAME has ended; fails when it failed.
after() {
  until [ -f "$logs/$1.status" ]; do sleep 2; done
  [ "$(cat "$logs/$1.status")" -eq 0 ]
}

# install GROUP...: installs in the foreground (sudo may ask), timed.
install_groups() {
  begun=$(date +%s)
  sh tools/install-deps.sh "$@"
  install_seconds=$((install_seconds + $(date +%s) - begun))
}
install_seconds=0

# The emulated system's packages first, so that its build starts at once;
# then what the builds need; what the tests run installs beside the first
# builds (as root only: sudo cannot ask in the background), and every test
# step waits for it. dpkg does not sync each file it writes: the syncs wait
# on the disk, and a crash during the install means installing again
# either way.
CABLE_INSTALL_UNSAFE_IO=1
export CABLE_INSTALL_UNSAFE_IO
install_groups emulated
if wanted win32; then
  (
    step i386-system 'sh tests/windows-i386/build-system.sh' || true
    if after win32.build && after install-tools; then
      step win32.test 'ctest --preset win32' || true
    else
      record_status win32.test 1
    fi
  ) &
  lane_pids="$lane_pids $!"
fi
install_groups run release test-build
if [ "$(id -u)" -eq 0 ]; then
  step install-tools 'sh tools/install-deps.sh test-tools' &
  lane_pids="$lane_pids $!"
else
  install_groups test-tools
  record_status install-tools 0
fi

# A lane takes the presets in order, each one no other lane has taken yet
# (mkdir is atomic), and builds it; its tests run once the tests' tools are
# installed: until then the lane builds the next preset, and runs the
# waiting tests, in order, once they are. The win32 lane above runs win32's
# tests; the tests that compare with the default build's tool wait for its
# build.
lane() {
  waiting=""
  for preset in $presets; do
    mkdir "$logs/taken-$preset" 2>/dev/null || continue
    step "$preset.build" 'cmake --preset "$1" >/dev/null && cmake --build --preset "$1"' "$preset" || continue
    [ "$preset" != win32 ] || continue
    waiting="$waiting $preset"
    [ -f "$logs/install-tools.status" ] || continue
    for ready in $waiting; do test_preset "$ready"; done
    waiting=""
  done
  for ready in $waiting; do test_preset "$ready"; done
}

# test_preset PRESET: runs its tests once what they need is there.
test_preset() {
  if ! after install-tools; then
    record_status "$1.test" 1
    return
  fi
  case "$1" in
    default | sanitize | m32 | win64) ;;
    *) if wanted default && ! after default.build; then
      record_status "$1.test" 1
      return
    fi ;;
  esac
  step "$1.test" 'ctest --preset "$1"' "$1" || true
}
lane=0
while [ "$lane" -lt "$lanes" ]; do
  (lane) &
  lane_pids="$lane_pids $!"
  lane=$((lane + 1))
done
wait $lane_pids || true
trap - INT TERM

echo "=== the steps' times in seconds ($cores cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the end)"
failed="" skipped=""
printf '%-10s %5s\n' install "$install_seconds"
[ ! -f "$logs/install-tools.seconds" ] || printf '%-10s %5s\n' "  tools" "$(cat "$logs/install-tools.seconds")"
[ ! -f "$logs/i386-system.seconds" ] || printf '%-10s %5s\n' i386-system "$(cat "$logs/i386-system.seconds")"
printf '%-10s %5s %5s\n' preset build test
for preset in $presets; do
  printf '%-10s %5s %5s\n' "$preset" "$(cat "$logs/$preset.build.seconds" 2>/dev/null || echo -)" \
    "$(cat "$logs/$preset.test.seconds" 2>/dev/null || echo -)"
done
for status_file in "$logs"/*.status; do
  name="$(basename "$status_file" .status)"
  case "$name:$(cat "$status_file")" in
    *:0) ;;
    i386-system:77) skipped="$skipped i386-system" ;;
    *) failed="$failed $name" ;;
  esac
  [ ! -s "$logs/$name.skipped" ] || skipped="$skipped $(sed "s/^/$name:/" "$logs/$name.skipped" | tr '\n' ' ')"
done
for preset in $presets; do
  [ -f "$logs/$preset.test.status" ] || failed="$failed $preset.test"
done
# times, a builtin run without a subshell: the processor time of the
# steps, which every lane has waited for.
times >"$logs/times"
echo "total: $(($(date +%s) - started)) s; processor time of all steps, user and system: $(tail -n 1 "$logs/times")"
if [ -n "$skipped" ]; then
  if [ "$(id -u)" -eq 0 ]; then
    failed="$failed skipped-tests"
    echo "test: tests were skipped although this runs as root:$skipped"
  else
    echo "test: skipped (they need root):$skipped"
  fi
fi
if [ -n "$failed" ]; then
  for name in $failed; do
    [ ! -f "$logs/$name.log" ] || { echo "=== $name: the end of $logs/$name.log"; tail -n 60 "$logs/$name.log"; }
  done
  echo "test: FAILED:$failed"
  exit 1
fi
echo "=== all configurations built and tested"
