#!/bin/sh
# instructions.sh [BUILD_DIR]
# Counts, under callgrind, the instructions the calculator and the floor
# program each execute from their start until their window is closed: each
# is started under an Xvfb of its own, its window closed by
# WM_DELETE_WINDOW a second after it is mapped. A count moves far less than
# a time on a busy machine. Prints both counts and their ratio; the
# callgrind files stay in a temporary directory whose name is printed, for
# callgrind_annotate. Without BUILD_DIR it uses the default preset's
# build/default.
set -eu
cd "$(dirname "$0")/../.."

if [ -z "${CABLE_INSTRUCTIONS_ON_XVFB:-}" ]; then
    build="${1:-}"
    if [ -z "$build" ]; then
        build=build/default
        cmake --preset default >/dev/null
    fi
    cmake --build "$build" --target Project1 startup-floor x11-window >/dev/null
    out="$(mktemp -d)"
    for program in "$build/Project1" "$build/bench/startup/startup-floor"; do
        CABLE_INSTRUCTIONS_ON_XVFB=1 LC_ALL=C.UTF-8 sh tests/linux-window/with-xvfb.sh \
            sh "$0" "$build" "$program" "$out/$(basename "$program").callgrind"
    done
    summary() { awk '/^summary:/ { print $2 }' "$out/$1.callgrind"; }
    ours="$(summary Project1)"
    floor="$(summary startup-floor)"
    echo "instructions from start to the window closed (callgrind files in $out)"
    echo "  program  $ours"
    echo "  floor    $floor"
    awk -v a="$ours" -v b="$floor" 'BEGIN { printf "  ratio    %.3f (goal <= 1.03)\n", a / b }'
    exit 0
fi

# On the Xvfb: one program under callgrind.
build="$1"
program="$2"
output="$3"
X11_WINDOW="$build/tests/linux-window/x11-window"
. tests/linux-window/window-lib.sh

valgrind --tool=callgrind --dump-instr=no --callgrind-out-file="$output" "$program" 2>"$output.log" &
pid=$!
# Under valgrind the window takes many times its usual second to appear.
waited=0
until shown="$(find_window "$MAIN_TITLE")" && [ -n "$shown" ]; do
    waited=$((waited + 1))
    if [ "$waited" -gt 600 ] || ! kill -0 "$pid" 2>/dev/null; then
        echo "instructions: no window from $program within 60 s" >&2
        kill "$pid" 2>/dev/null || true
        exit 1
    fi
    sleep 0.1
done
sleep 1
"$X11_WINDOW" close "$shown"
wait "$pid"
