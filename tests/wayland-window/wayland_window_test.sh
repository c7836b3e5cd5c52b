#!/bin/sh
# wayland_window_test.sh PROGRAM SCREENSHOT_TOOL [input]
# Runs the calculator under the weston of with-weston.sh with Qt's Wayland
# plugin and checks, from the compositor's screenshots and from what the
# program tells the compositor (WAYLAND_DEBUG):
# - the title bar shows the whole caption (found in the screenshot as it
#   renders in the window's font) and after it nothing but the close box;
# - the window says it is of fixed size (minimum = maximum = its geometry,
#   nothing of Qt's own decoration around it), so the compositor offers no
#   resizing or maximising.
# With "input" (a compositor with a seat, weston on X11 driven by xdotool):
# - resizing through the compositor (Super + right-button drag) leaves the
#   window as it was; maximising through it (Super+Shift+M) leaves the
#   program running and the window's size as it was;
# - while the error box is open, clicks and keys on the window do nothing;
#   after OK the same click opens the box again; maximising the box through
#   the compositor closes it, and the program runs on;
# - a drag on the title bar moves the window, and its close box ends the
#   program with exit code 0.
set -eu

program="$1"
tool="$2"
mode="${3:-}"
caption=" cable impedance calculator"
tahoma=/usr/share/wine/fonts/tahoma.ttf
client_width=191
client_height=126
failures=0
work="$(mktemp -d)"
pid=""
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null || true; [ -z "${WAYLAND_TEST_KEEP:-}" ] || cp -r "$work" "$WAYLAND_TEST_KEEP"; rm -rf "$work"' EXIT

# check WHAT ACTUAL EXPECTED, as the X11 window tests report.
. "$(dirname "$0")/../linux-window/window-lib.sh"

# running PID: whether the child PID runs (a zombie has ended).
running() {
    [ -e "/proc/$1" ] && [ "$(cut -d ' ' -f 3 "/proc/$1/stat")" != Z ]
}

# shot FILE: the compositor's screenshot of its output.
shot() {
    rm -f "$work"/wayland-screenshot-*.png
    (cd "$work" && timeout 10 weston-screenshooter) || return 1
    mv "$work"/wayland-screenshot-*.png "$1"
}

# window_box [=BOX | !BOX]: "X Y WIDTH HEIGHT" of what the screen shows
# over the background, once two screenshots in a row agree and the
# background is drawn (something narrower than the output shows). With
# =BOX it waits for BOX and with !BOX for anything else, printing after
# 10 s what it saw last; empty when nothing settled.
window_box() {
    previous=""
    settled=""
    tries=0
    while [ "$tries" -lt 50 ]; do
        shot "$work/box.png"
        current="$("$tool" box "$work/box.png" "$WESTON_BACKGROUND" || true)"
        if [ -n "$current" ] && [ "$current" = "$previous" ] && [ "$(echo "$current" | cut -d ' ' -f 3)" -lt 800 ]; then
            settled="$current"
            case "${1:-}" in
                "") break ;;
                "=$current") break ;;
                "!$current") ;;
                !*) break ;;
            esac
        fi
        previous="$current"
        tries=$((tries + 1))
        sleep 0.2
    done
    echo "$settled"
}

# main_toplevel: the main window's toplevel, the first one given a title.
main_toplevel() {
    sed -n 's/.*-> \(xdg_toplevel@[0-9]*\)\.set_title(.*/\1/p' "$work/protocol.log" | head -n 1
}

# requests NAME: the arguments of each request NAME the main window's
# toplevel made, one line each.
requests() {
    toplevel="$(main_toplevel)"
    surface="$(sed -n "s/.*\(xdg_surface@[0-9]*\)\.get_toplevel(new id $toplevel).*/\1/p" "$work/protocol.log" | head -n 1)"
    case "$1" in
        set_window_geometry) object="$surface" ;;
        *) object="$toplevel" ;;
    esac
    sed -n "s/.*-> $object\.$1(\(.*\))\$/\1/p" "$work/protocol.log"
}

# events NAME: the arguments of each event NAME the main window's toplevel
# received, one line each.
events() {
    toplevel="$(main_toplevel)"
    grep -v -- '->' "$work/protocol.log" | sed -n "s/.*] $toplevel\.$1(\(.*\))\$/\1/p"
}

if [ "$mode" = input ]; then
    # pointer X Y ...: xdotool at screen position X Y of the compositor's
    # output, which is its X window's top-left, once the pointer's arrival
    # there has had time to reach the window (a click at once can land
    # before it, on a busy machine); then parks the pointer in a corner.
    output="$(xdotool search --class '^Weston Compositor$' | head -n 1)"
    eval "$(xdotool getwindowgeometry --shell "$output")"
    pointer() {
        x="$1" y="$2"
        shift 2
        timeout 10 xdotool mousemove $((X + x)) $((Y + y)) sleep 0.2 "$@"
        sleep 0.5
        timeout 10 xdotool mousemove $((X + 790)) $((Y + 590))
        sleep 0.5
    }
    # Into the output from outside it: the compositor's seat takes the
    # pointer on entering (Xvfb starts with it over the output's window).
    timeout 10 xdotool mousemove $((X + WIDTH + 10)) $((Y + HEIGHT + 10))
    sleep 0.2
    pointer 790 590
fi
[ -f "$tahoma" ] || { echo "the window's font $tahoma is missing (fonts-wine)"; exit 1; }
LC_ALL=C.UTF-8 WAYLAND_DEBUG=client "$program" 2>"$work/protocol.log" &
pid=$!
box="$(window_box)"
[ -n "$box" ] || { echo "FAIL: no window on the screen"; exit 1; }
set -- $box
left="$1" top="$2" width="$3" height="$4"
echo "the window: ${width}x$height at $left,$top"
cp "$work/box.png" "$work/window.png"

# The caption, whole, in the window's top rows.
found="$("$tool" caption "$work/window.png" "$tahoma" 11 "$caption" || true)"
in_title_bar=no
nothing_after=no
if [ -n "$found" ]; then
    set -- $found
    [ "$1" -ge "$left" ] && [ "$2" -ge "$top" ] && [ "$2" -lt $((top + height - client_height)) ] && in_title_bar=yes
    # Between the caption and the close box (the bar's last 24 pixels)
    # the bar shows nothing: no minimise or maximise box.
    gap_left=$(($1 + $3 + 1))
    gap_width=$((left + width - 24 - gap_left))
    "$tool" blank "$work/window.png" "$gap_left" "$2" "$gap_width" "$4" && nothing_after=yes
fi
check "the title bar shows the whole caption" "$in_title_bar" yes
check "the title bar shows nothing between the caption and the close box" "$nothing_after" yes

check "client area below the title bar" "$width $((height > client_height))" "$client_width 1"
check "minimum sizes asked for" "$(requests set_min_size | sort -u)" "$width, $height"
check "maximum sizes asked for" "$(requests set_max_size | sort -u)" "$width, $height"
check "window geometries: what the screen shows" "$(requests set_window_geometry | sort -u)" \
    "0, 0, $width, $height"

if [ "$mode" = input ]; then
    title_bar=$((height - client_height))
    # A click on the label activates the window for the compositor's keys
    # (one on the title bar would start a move).
    label="$((left + 89)) $((top + title_bar + 108))"
    pointer $label click 1
    pointer $((left + width - 3)) $((top + height - 3)) keydown super mousedown 3 \
        mousemove $((X + left + width + 60)) $((Y + top + height + 60)) sleep 0.3 \
        mousemove $((X + left + width + 120)) $((Y + top + height + 120)) sleep 0.3 mouseup 3 keyup super
    asked="$(events configure | awk -F ', ' -v w="$width" '$1 > w' | head -n 1)"
    check "the compositor asked for a larger size" "$([ -n "$asked" ] && echo yes)" yes
    check "after a resize through the compositor" "$(window_box)" "$left $top $width $height"
    pointer $label key super+shift+m
    check "the compositor asked for maximising" "$(events configure | grep -c '^800, 600' || true)" 1
    check "after maximising through the compositor: the program runs" "$(running "$pid" && echo yes)" yes
    # The window comes back as a new one, wherever the compositor puts it.
    after="$(window_box)"
    check "after maximising through the compositor: the same size" "$(echo "$after" | cut -d ' ' -f 3-)" \
        "$width $height"
    set -- $after
    left="${1:-$left}" top="${2:-$top}"
    echo "the window anew: at $left,$top"

    calculate="$((left + 30)) $((top + title_bar + 109))"
    inductance="$((left + 138)) $((top + title_bar + 109))"
    # 68,1 is no number in the C locale: the box opens.
    pointer $calculate click 1
    opened="$(window_box "!$left $top $width $height")"
    cp "$work/box.png" "$work/box-open.png"
    check "a click on calculate opens the error box (the windows' extent grows)" \
        "$([ -n "$opened" ] && [ "$opened" != "$left $top $width $height" ] && echo yes)" yes
    pointer $calculate click 1
    pointer $inductance click 1 type 9
    shot "$work/box-clicked.png"
    check "while the box is open, clicks and keys on the window change nothing (pixels differing)" \
        "$(compare -metric AE "$work/box-open.png" "$work/box-clicked.png" null: 2>&1)" 0
    timeout 10 xdotool key Return
    sleep 0.5
    after_ok="$(window_box "=$left $top $width $height")"
    check "OK closes the box" "$after_ok" "$left $top $width $height"
    pointer $calculate click 1
    reopened="$(window_box "!$left $top $width $height")"
    check "after OK the same click opens the box again" \
        "$([ -n "$reopened" ] && [ "$reopened" != "$left $top $width $height" ] && echo yes)" yes
    timeout 10 xdotool key super+shift+m
    sleep 0.5
    check "the compositor asked for maximising the box" \
        "$(grep -v -- '->' "$work/protocol.log" | grep -c 'xdg_toplevel@[0-9]*\.configure(800, 600' || true)" 2
    check "after maximising the box through the compositor: the box is closed" \
        "$(window_box "=$left $top $width $height")" "$left $top $width $height"
    check "after maximising the box through the compositor: the program runs" "$(running "$pid" && echo yes)" yes

    # A drag on the title bar moves the window; its close box ends the program.
    timeout 10 xdotool mousemove $((X + left + 60)) $((Y + top + 8)) mousedown 1 \
        mousemove $((X + left + 80)) $((Y + top + 20)) sleep 0.2 \
        mousemove $((X + left + 100)) $((Y + top + 38)) sleep 0.2 mouseup 1
    pointer 790 590
    check "after a drag on the title bar" "$(window_box "!$left $top $width $height")" \
        "$((left + 40)) $((top + 30)) $width $height"
    pointer $((left + 40 + width - 8)) $((top + 30 + title_bar / 2)) click 1
    waited=0
    while running "$pid" && [ "$waited" -lt 50 ]; do
        waited=$((waited + 1))
        sleep 0.2
    done
    exit_code=0
    if running "$pid"; then
        exit_code="still running"  # the exit trap ends it
    else
        wait "$pid" || exit_code=$?
        pid=""
    fi
    check "exit code after the close box" "$exit_code" 0
fi

if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=""
fi
if [ "$failures" -ne 0 ]; then
    echo "wayland-window: $failures check(s) failed; the protocol log:"
    grep -E 'set_(min|max)_size|set_window_geometry|configure\(|error' "$work/protocol.log" | head -n 40
    exit 1
fi
echo "wayland-window: all checks passed"
