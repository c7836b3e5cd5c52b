# Shell functions that drive the calculator window from outside, for scripts
# that run under with-xvfb.sh (no window manager). Source this file; set
# X11_WINDOW to the x11-window helper first. Every wait is bounded.

MAIN_TITLE=" cable impedance calculator"

# Centres of the controls, in client pixels of the 96-dpi layout (Unit1.form).
MEMO_AT="94 46"
CALCULATE_AT="30 109"
INDUCTANCE_AT="138 109"
CAPACITANCE_AT="171 109"

# xdotool, given at most 10 s (its --sync waits have no limit of their own).
xdo() {
    timeout 10 xdotool "$@"
}

# find_window TITLE: prints the id of one mapped window whose WM_NAME is
# exactly TITLE (no regular-expression characters in it), or nothing.
find_window() {
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1
}

# wait_for_window TITLE: prints the window's id once it is mapped; fails
# after 10 s.
wait_for_window() {
    waited=0
    while :; do
        found="$(find_window "$1")"
        if [ -n "$found" ]; then
            echo "$found"
            return 0
        fi
        [ "$waited" -lt 100 ] || return 1
        waited=$((waited + 1))
        sleep 0.1
    done
}

# wait_for_window_gone TITLE: fails when the window is still mapped after 10 s.
wait_for_window_gone() {
    waited=0
    while [ -n "$(find_window "$1")" ]; do
        [ "$waited" -lt 100 ] || return 1
        waited=$((waited + 1))
        sleep 0.1
    done
}

# wait_for_exit PID: waits at most 10 s for the child PID to end and returns
# its exit code; 124 when it is still running (it is then killed).
wait_for_exit() {
    waited=0
    while [ "$(cut -d ' ' -f 3 "/proc/$1/stat" 2>/dev/null)" != Z ] && [ -e "/proc/$1" ]; do
        if [ "$waited" -ge 100 ]; then
            kill "$1" 2>/dev/null
            wait "$1" 2>/dev/null
            return 124
        fi
        waited=$((waited + 1))
        sleep 0.1
    done
    wait "$1"
}

# start_calculator PROGRAM: starts PROGRAM in the C.UTF-8 locale ("." as
# the decimal separator) and waits for its main window; sets pid and window.
# Fails when no window appears within 10 s.
start_calculator() {
    LC_ALL=C.UTF-8 "$1" &
    pid=$!
    window="$(wait_for_window "$MAIN_TITLE")"
}

# close_calculator: closes the window started by start_calculator as its
# close box does (WM_DELETE_WINDOW) and returns the program's exit code.
close_calculator() {
    "$X11_WINDOW" close "$window" || return 1
    wait_for_exit "$pid"
}

# click WINDOW "X Y": a left click at client position X Y of WINDOW.
click() {
    # $2 is "X Y": two words on purpose
    xdo mousemove --window "$1" $2 click 1
}

# type_into WINDOW "X Y" TEXT: replaces the text of the edit at X Y.
type_into() {
    click "$1" "$2"
    xdo key ctrl+a BackSpace
    xdo type --delay 10 "$3"
}

# calculate WINDOW INDUCTANCE CAPACITANCE: types both values and clicks
# "calculate".
calculate() {
    type_into "$1" "$INDUCTANCE_AT" "$2"
    type_into "$1" "$CAPACITANCE_AT" "$3"
    click "$1" "$CALCULATE_AT"
}

# copied_text WINDOW "X Y" EXPECTED: selects all of the control at X Y,
# copies it and prints the clipboard's text. The copy is repeated for up to
# 5 s until the text equals EXPECTED, since the program handles the keys
# after xdotool returns; whatever was read last is printed.
copied_text() {
    waited=0
    while :; do
        click "$1" "$2"
        xdo key ctrl+a ctrl+c
        copied="$("$X11_WINDOW" clipboard 2>/dev/null)" || copied=""
        if [ "$copied" = "$3" ] || [ "$waited" -ge 25 ]; then
            printf '%s\n' "$copied"
            return 0
        fi
        waited=$((waited + 1))
        sleep 0.2
    done
}

# check WHAT ACTUAL EXPECTED: reports one comparison; counts a mismatch in
# $failures.
check() {
    if [ "$2" = "$3" ]; then
        echo "ok: $1"
    else
        printf 'FAIL: %s\n  got:      %s\n  expected: %s\n' "$1" "$2" "$3"
        failures=$((failures + 1))
    fi
}

# close_and_report NAME: closes the calculator by its close box, checks that
# it ends with code 0, then reports NAME's checks; exits 1 when any failed.
close_and_report() {
    exit_code=0
    close_calculator || exit_code=$?
    check "exit code after closing" "$exit_code" "0"
    if [ "$failures" -ne 0 ]; then
        echo "$1: $failures check(s) failed"
        exit 1
    fi
    echo "$1: all checks passed"
}
