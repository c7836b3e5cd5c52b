#!/bin/sh
# with-xvfb.sh COMMAND [ARG...]
# Runs COMMAND with DISPLAY set to an Xvfb server of its own: 1024x768 at
# 24 bits and 96 dpi, a white root window, no window manager. The server
# picks a free display number itself (-displayfd), so parallel runs never
# collide. XVFB_PID is the server's process id, for a command that ends the
# display itself. Exits with COMMAND's code and stops the server whatever
# the outcome.
set -eu

work="$(mktemp -d)"
Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -wr -nolisten tcp -noreset \
    3>"$work/display" 2>"$work/xvfb.log" &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -rf "$work"' EXIT

# The server writes its display number once it accepts connections.
tries=0
until [ -s "$work/display" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$server" 2>/dev/null; then
        echo "with-xvfb: Xvfb did not start:" >&2
        cat "$work/xvfb.log" >&2
        exit 1
    fi
    sleep 0.1
done
DISPLAY=":$(head -n 1 "$work/display")"
XVFB_PID="$server"
export DISPLAY XVFB_PID
# The programs run on this display, not on a Wayland desktop the caller
# may be in, whichever platform Qt would pick there.
unset WAYLAND_DISPLAY
# A session directory of its own, as a desktop session would provide.
mkdir -m 700 "$work/runtime"
XDG_RUNTIME_DIR="$work/runtime"
export XDG_RUNTIME_DIR

status=0
"$@" || status=$?
exit "$status"
