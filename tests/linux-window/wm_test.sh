#!/bin/sh
# wm_test.sh PROGRAM X11_WINDOW
# Starts the calculator PROGRAM under a window manager (with-xvfb.sh and
# with-icewm.sh: icewm on 1024x768), and checks what only a window manager shows:
# the main window's frame centred on the work area, an error box for a very
# long text with its whole frame on the work area and no taskbar entry of
# its own, the fixed window refusing full screen, and the keyboard focus
# back on the window's button after OK. Exits 1 when any check fails.
set -u
program="$1"
X11_WINDOW="$2"
. "$(dirname "$0")/window-lib.sh"

failures=0
pid=""
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null' EXIT

# work_area: prints "X Y WIDTH HEIGHT" of the first desktop's work area.
work_area() {
    xprop -root _NET_WORKAREA | sed 's/.*= //; s/,//g' | cut -d ' ' -f 1-4
}

# frame WINDOW: prints "LEFT TOP RIGHT BOTTOM" of the window's frame on the
# screen, once the manager has framed it (empty after 10 s).
frame() {
    waited=0
    until extents="$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ',')" &&
        [ -n "$extents" ]; do
        [ "$waited" -lt 100 ] || return 1
        waited=$((waited + 1))
        sleep 0.1
    done
    sleep 0.3  # the program may move the window once it knows its frame
    set -- $(xwininfo -id "$1" | sed -n 's/.*Absolute upper-left [XY]: *//p; s/.*Width: *//p; s/.*Height: *//p' | tr '\n' ' ') $extents
    # $1 $2 client corner, $3 $4 client size, $5..$8 frame left right top bottom
    echo "$(($1 - $5)) $(($2 - $7)) $(($1 + $3 + $6)) $(($2 + $4 + $8))"
}

if ! start_calculator "$program"; then
    echo "FAIL: no window titled \"$MAIN_TITLE\" appeared within 10 s"
    exit 1
fi
set -- $(work_area)
area_left=$1 area_top=$2 area_right=$(($1 + $3)) area_bottom=$(($2 + $4))
set -- $(frame "$window")
check "main window frame centred on the work area" "$1 $2" \
    "$((area_left + (area_right - area_left - ($3 - $1)) / 2)) $((area_top + (area_bottom - area_top - ($4 - $2)) / 2))"

# A text of 3,000 characters makes a box nearly as tall as the work area.
type_into "$window" "$CAPACITANCE_AT" 1
click "$window" "$INDUCTANCE_AT"
xdo key ctrl+a BackSpace
xdo type --delay 0 "$(printf '%03000d' 0 | tr 0 x)"
click "$window" "$CALCULATE_AT"
if box="$(wait_for_window Project1)"; then
    set -- $(frame "$box")
    inside=no
    [ "$1" -ge "$area_left" ] && [ "$2" -ge "$area_top" ] && [ "$3" -le "$area_right" ] &&
        [ "$4" -le "$area_bottom" ] && inside=yes
    check "long error box: frame $* on the work area $area_left $area_top $area_right $area_bottom" "$inside" yes
    check "error box has no taskbar entry" \
        "$(xprop -id "$box" _NET_WM_STATE | grep -c _NET_WM_STATE_SKIP_TASKBAR)" 1
    xdo key Return
    wait_for_window_gone Project1 || check "error box closed by Enter" "still open" "closed"
else
    check "error box titled Project1" "none within 10 s" "a window"
fi

# The button clicked keeps the keyboard focus after OK: Space presses it
# again and opens the next box.
xdo key space
if box="$(wait_for_window Project1)"; then
    check "focus back on calculate after OK" "box" "box"
    xdo key Return
    wait_for_window_gone Project1 || check "error box closed by Enter" "still open" "closed"
else
    check "focus back on calculate after OK" "no box after Space" "box"
fi

# A fixed window takes no full screen: asked for it (as icewm's Alt+F11
# does), it stays as it is.
set -- $(frame "$window")
before="$*"
"$X11_WINDOW" fullscreen "$window" || check "full-screen request sent" "failed" "sent"
sleep 1
check "fixed window refuses full screen" "$(frame "$window")" "$before"
check "no full-screen state" "$(xprop -id "$window" _NET_WM_STATE | grep -c FULLSCREEN)" 0

close_and_report "window manager test"
