#!/bin/sh
# Installs what is missing of the "run" group of packages, builds the
# calculator and starts it. Without a display it says so and runs the
# command-line tool on an example instead. The tests are built only when
# their packages are installed too (tools/test.sh).
set -eu
cd "$(dirname "$0")/.."

sh tools/install-deps.sh run
cmake --preset default >/dev/null
cmake --build --preset default --target Project1 cable-impedance

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/default/Project1
fi
echo "run: no display (DISPLAY and WAYLAND_DISPLAY are unset), so the window cannot open." >&2
echo "run: the command-line tool build/default/cli/cable-impedance computes the same; for 207 nH and 68.1 pF:" >&2
exec build/default/cli/cable-impedance --separator=. 207 68.1
