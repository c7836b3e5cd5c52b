#!/bin/sh
# window_test.sh PROGRAM X11_WINDOW
# Starts the calculator PROGRAM on the X display in DISPLAY (with-xvfb.sh:
# no window manager, 96 dpi, 1024x768) and checks it from outside, as the
# window system and a user see it: the window's title and hints, a
# calculation, an error box, and closing by the close box with exit code 0.
# X11_WINDOW is the x11-window helper. Exits 1 when any check fails.
set -u
program="$1"
X11_WINDOW="$2"
. "$(dirname "$0")/window-lib.sh"

failures=0

pid=""
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null' EXIT
if ! start_calculator "$program"; then
    echo "FAIL: no window titled \"$MAIN_TITLE\" appeared within 10 s"
    exit 1
fi

# A fixed-size, normal top-level window, centred on the 1024x768 screen.
check "title" "$(xprop -id "$window" -notype WM_NAME)" "WM_NAME = \"$MAIN_TITLE\""
hints="$(xprop -id "$window" WM_NORMAL_HINTS)"
check "minimum size" "$(printf '%s\n' "$hints" | sed -n 's/.*program specified minimum size: //p')" "191 by 126"
check "maximum size" "$(printf '%s\n' "$hints" | sed -n 's/.*program specified maximum size: //p')" "191 by 126"
window_type="$(xprop -id "$window" -notype _NET_WM_WINDOW_TYPE)"
case "$window_type" in
    *"not found."*) window_type="_NET_WM_WINDOW_TYPE = _NET_WM_WINDOW_TYPE_NORMAL" ;;
esac
check "window type (normal or unset)" "$window_type" "_NET_WM_WINDOW_TYPE = _NET_WM_WINDOW_TYPE_NORMAL"
check "not transient for another window" "$(xprop -id "$window" WM_TRANSIENT_FOR)" "WM_TRANSIENT_FOR:  not found."
check "class" "$(xprop -id "$window" -notype WM_CLASS)" 'WM_CLASS = "Project1", "Project1"'
geometry="$(xwininfo -id "$window" | sed -n 's/.*Absolute upper-left [XY]: *//p' | tr '\n' ' ')"
check "centred on the screen" "$geometry" "416 321 "

instructions="Calculation formula:
Z = sqrt(1000 * L_nh / Cap_pf)

Insert L-inductivity on nH
Insert C-capacition on pF
By C.I., https://example.org/ci"
check "instructions in the memo at start" "$(copied_text "$window" "$MEMO_AT" "$instructions")" "$instructions"

result="55.1329989851134
Round - 55 Ohm"
calculate "$window" 207 68.1
check "207 nH and 68.1 pF computed into the memo" "$(copied_text "$window" "$MEMO_AT" "$result")" "$result"

# A failure shows a modal box captioned with the application title, owned
# by the main window; Enter presses its OK button.
calculate "$window" 207 abc
if box="$(wait_for_window Project1)"; then
    check "error box owned by the main window" \
        "$(xprop -id "$box" WM_TRANSIENT_FOR)" "$(printf 'WM_TRANSIENT_FOR(WINDOW): window id # 0x%x' "$window")"
    check "error box is modal, without a taskbar entry of its own" "$(xprop -id "$box" -notype _NET_WM_STATE)" \
        "_NET_WM_STATE = _NET_WM_STATE_SKIP_TASKBAR, _NET_WM_STATE_MODAL"
    xdo windowfocus --sync "$box"
    xdo key Return
    wait_for_window_gone Project1 || check "error box closed by Enter" "still open" "closed"
else
    check "error box titled Project1" "none within 10 s" "a window"
fi

# The window is usable again: the edits kept their texts, and the next
# command computes.
check "inductance kept" "$(copied_text "$window" "$INDUCTANCE_AT" 207)" "207"
check "capacitance kept" "$(copied_text "$window" "$CAPACITANCE_AT" abc)" "abc"
calculate "$window" 207 68.1
check "computes after the error" "$(copied_text "$window" "$MEMO_AT" "$result")" "$result"

# Closing by the close box (WM_DELETE_WINDOW) ends the program with code 0.
close_and_report "window test"
