#!/bin/sh
# with-weston.sh BACKEND COMMAND [ARG...]
# Runs COMMAND with WAYLAND_DISPLAY set to a weston compositor of its own,
# on BACKEND: "headless" (no display, no input devices) or "x11" (a window
# on the X display that DISPLAY names, whose pointer and keyboard become
# the compositor's seat). The desktop shell shows no panel and a plain
# background of colour WESTON_BACKGROUND (exported), and starts no
# on-screen keyboard; the screenshooter works (--debug). WESTON_LOG is the
# compositor's log. Exits 77 (a skip) when weston or Qt's Wayland plugin is
# missing, otherwise with COMMAND's code, and stops the compositor whatever
# the outcome.
set -eu

backend="$1"
shift
command -v weston >/dev/null || { echo "with-weston: weston is not installed: skipped"; exit 77; }
if ! ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so >/dev/null 2>&1; then
    echo "with-weston: Qt's Wayland plugin (qt6-wayland) is not installed: skipped"
    exit 77
fi

work="$(mktemp -d)"
mkdir -m 700 "$work/runtime"
WESTON_BACKGROUND="#336699"
cat >"$work/weston.ini" <<INI
[core]
idle-time=0

[shell]
panel-position=none
background-image=
background-color=0xff336699
locking=false

[input-method]
path=
INI
WESTON_LOG="$work/weston.log"
XDG_RUNTIME_DIR="$work/runtime" weston --backend="$backend-backend.so" --use-pixman --debug \
    --config="$work/weston.ini" --socket=wayland-test --width=800 --height=600 --log="$WESTON_LOG" \
    >"$work/weston.out" 2>&1 &
compositor=$!
trap 'kill "$compositor" 2>/dev/null || true; wait "$compositor" 2>/dev/null || true; rm -rf "$work"' EXIT

# The desktop shell's client has drawn the background once the log says
# so; the socket alone comes earlier.
tries=0
until grep -q "launching '.*weston-desktop-shell'" "$WESTON_LOG" 2>/dev/null && [ -S "$work/runtime/wayland-test" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$compositor" 2>/dev/null; then
        echo "with-weston: weston did not start:" >&2
        cat "$work/weston.out" "$WESTON_LOG" >&2
        exit 1
    fi
    sleep 0.1
done
XDG_RUNTIME_DIR="$work/runtime"
WAYLAND_DISPLAY=wayland-test
QT_QPA_PLATFORM=wayland
export XDG_RUNTIME_DIR WAYLAND_DISPLAY QT_QPA_PLATFORM WESTON_BACKGROUND WESTON_LOG

status=0
"$@" || status=$?
exit "$status"
