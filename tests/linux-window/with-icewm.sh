#!/bin/sh
# with-icewm.sh COMMAND [ARG...]
# Runs COMMAND under the icewm window manager on the display in DISPLAY,
# with a configuration of its own (no start-up programs, no user theme).
# icewm is ready once it announces the work area beside its taskbar; fails
# when it is not within 10 s. Exits with COMMAND's code and stops icewm.
set -eu

ICEWM_PRIVCFG="$(mktemp -d)"
export ICEWM_PRIVCFG
icewm >"$ICEWM_PRIVCFG/log" 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null || true; wait "$wm" 2>/dev/null || true; rm -rf "$ICEWM_PRIVCFG"' EXIT

waited=0
until xprop -root _NET_WORKAREA 2>/dev/null | grep -q '='; do
    if [ "$waited" -ge 100 ] || ! kill -0 "$wm" 2>/dev/null; then
        echo "with-icewm: icewm did not start:" >&2
        cat "$ICEWM_PRIVCFG/log" >&2
        exit 1
    fi
    waited=$((waited + 1))
    sleep 0.1
done

status=0
"$@" || status=$?
exit "$status"
