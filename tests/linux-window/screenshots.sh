#!/bin/sh
# screenshots.sh [BUILD_DIR]
# Takes the screenshots in docs/ of the calculator built in BUILD_DIR
# (build/default when not given), on an Xvfb of its own at 96 dpi:
#   docs/screenshot-linux.png        the window with a result in the memo
#   docs/screenshot-linux-error.png  an error box over the window
# With fonts-wine installed the window shows Tahoma, as designed.
set -eu
cd "$(dirname "$0")/../.."

if [ -z "${CABLE_SCREENSHOTS_ON_XVFB:-}" ]; then
    build="${1:-build/default}"
    cmake --build "$build" --target Project1 x11-window >/dev/null
    CABLE_SCREENSHOTS_ON_XVFB=1 exec sh tests/linux-window/with-xvfb.sh sh "$0" "$build"
fi

build="$1"
X11_WINDOW="$build/tests/linux-window/x11-window"
. tests/linux-window/window-lib.sh
convert=/usr/bin/convert # ImageMagick's, whatever else is on PATH

# grab X Y WIDTH HEIGHT FILE: that part of the screen, with a margin of the
# screen's background around it, once two grabs in a row agree (the program
# paints after its windows are mapped); at most 20 grabs.
grab() {
    margin=8
    area="$(($3 + 2 * margin))x$(($4 + 2 * margin))+$(($1 - margin))+$(($2 - margin))"
    import -window root -crop "$area" +repage "png:$5.last"
    grabs=1
    while :; do
        sleep 0.1
        import -window root -crop "$area" +repage "png:$5.next"
        grabs=$((grabs + 1))
        if cmp -s "$5.last" "$5.next" || [ "$grabs" -ge 20 ]; then
            break
        fi
        mv "$5.next" "$5.last"
    done
    "$convert" "png:$5.next" -strip "png:$5"
    rm -f "$5.last" "$5.next"
}

# bounds WINDOW...: "X Y WIDTH HEIGHT" of the rectangle that holds the windows.
bounds() {
    for shown in "$@"; do
        xwininfo -id "$shown" | awk '
            /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
            /Width:/ { w = $NF } /Height:/ { h = $NF }
            END { print x, y, x + w, y + h }'
    done | awk 'NR == 1 || $1 < l { l = $1 } NR == 1 || $2 < t { t = $2 }
                NR == 1 || $3 > r { r = $3 } NR == 1 || $4 > b { b = $4 }
                END { print l, t, r - l, b - t }'
}

mkdir -p docs
# The program has ended by now when all went well: kill then fails, and the
# trap's status would become the script's.
trap '[ -z "${pid:-}" ] || kill "$pid" 2>/dev/null || true' EXIT
start_calculator "$build/Project1" || { echo "screenshots: the window did not open" >&2; exit 1; }

calculate "$window" 207 68.1
copied_text "$window" "$MEMO_AT" "55.1329989851134
Round - 55 Ohm" >/dev/null
# Leave the focus on the button, as after a click, with no text selected.
click "$window" "$CALCULATE_AT"
# bounds prints four words: X Y WIDTH HEIGHT
grab $(bounds "$window") docs/screenshot-linux.png

calculate "$window" 207 "68,1"
box="$(wait_for_window Project1)" || { echo "screenshots: no error box" >&2; exit 1; }
grab $(bounds "$window" "$box") docs/screenshot-linux-error.png
xdo windowfocus "$box"
xdo key Return
close_calculator
echo "screenshots: wrote docs/screenshot-linux.png and docs/screenshot-linux-error.png"
