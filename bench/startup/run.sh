#!/bin/sh
# run.sh [BUILD_DIR [ROUNDS]]
# Builds the calculator and the floor program and measures both under an
# Xvfb of their own: the time from start to the window being shown and the
# peak memory, medians of ROUNDS rounds (15 by default), and the ratios.
# Without BUILD_DIR it uses the default preset's build/default.
set -eu
cd "$(dirname "$0")/../.."

build="${1:-}"
rounds="${2:-15}"
if [ -z "$build" ]; then
    build=build/default
    cmake --preset default >/dev/null
fi
cmake --build "$build" --target Project1 startup-floor startup-timer >/dev/null

LC_ALL=C.UTF-8 exec sh tests/linux-window/with-xvfb.sh \
    "$build/bench/startup/startup-timer" "$rounds" "$build/Project1" "$build/bench/startup/startup-floor"
