#!/bin/sh
# at_spi_test.sh PROGRAM PYTHON CHECKS.py
# Inside a D-Bus session on an X display: starts the accessibility bus,
# starts PROGRAM with Qt's accessibility on, runs CHECKS.py against it and
# exits with its code. Stops both processes whatever the outcome.
set -eu
program="$1"
python="$2"
checks="$3"

/usr/libexec/at-spi-bus-launcher --launch-immediately &
launcher=$!
QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$program" &
window=$!
trap 'kill "$window" "$launcher" 2>/dev/null || true; wait 2>/dev/null || true' EXIT

status=0
"$python" "$checks" "$(basename "$program")" || status=$?
exit "$status"
