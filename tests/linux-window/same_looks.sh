#!/bin/sh
# same_looks.sh BEFORE AFTER [X11_WINDOW]
# Compares two builds of the calculator pixel for pixel, on an Xvfb of
# their own: the screen in each of the scenes below, grabbed whole. Both
# executables must be named Project1 (the error box's title is the
# program's name). X11_WINDOW is the x11-window helper
# (build/default/tests/linux-window/x11-window when not given). Prints one
# line a scene; exits 1 when any scene differs. The grabs stay in a
# temporary directory whose name is printed.
set -eu
cd "$(dirname "$0")/../.."

if [ -z "${CABLE_LOOKS_ON_XVFB:-}" ]; then
    out="$(mktemp -d)"
    for side in before after; do
        program="$1"
        [ "$side" = before ] || program="$2"
        CABLE_LOOKS_ON_XVFB=1 sh tests/linux-window/with-xvfb.sh \
            sh "$0" "$program" "$out/$side" "${3:-build/default/tests/linux-window/x11-window}"
    done
    differing=0
    for grab in "$out"/before/*.png; do
        scene="$(basename "$grab" .png)"
        pixels="$(compare -metric AE "$grab" "$out/after/$scene.png" null: 2>&1)" || true
        echo "$scene: $pixels pixels differ"
        [ "$pixels" = 0 ] || differing=1
    done
    echo "grabs in $out"
    exit "$differing"
fi

program="$1"
out="$2"
X11_WINDOW="$3"
. tests/linux-window/window-lib.sh
mkdir -p "$out"

# shot SCENE: the whole screen, once the program has painted; the edits'
# caret is not shown in any of these scenes, so two grabs in a row agree.
shot() {
    sleep 0.6
    xwd -root -silent | convert xwd:- "png:$out/$1.png"
}

trap '[ -z "${pid:-}" ] || kill "$pid" 2>/dev/null || true' EXIT
start_calculator "$program" || { echo "same_looks: the window did not open" >&2; exit 1; }
shot 1-window
xdo mousemove --window "$window" $INDUCTANCE_AT click 3
shot 2-edit-menu
xdo key Escape
xdo mousemove --window "$window" $MEMO_AT click 3
shot 3-memo-menu
xdo key Escape
calculate "$window" 207 68.1
shot 4-result
for value in "68,1" "one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen seventeen eighteen nineteen twenty"; do
    calculate "$window" 207 "$value"
    box="$(wait_for_window Project1)" || { echo "same_looks: no error box" >&2; exit 1; }
    shot "5-error-box-${#value}"
    xdo windowfocus "$box"
    xdo key Return
    wait_for_window_gone Project1
done
close_calculator
