#!/bin/sh
# display_lost_test.sh PROGRAM STATE
# Starts the calculator PROGRAM under with-xvfb.sh, brings it into STATE
# ("idle": the main window only; "error-box": a modal error box open over
# it), then ends the X server (XVFB_PID) under it. The toolkit ends the
# program when its display connection breaks; the exit status must be 1,
# not a crash while the windows are torn down without a display.
set -u
program="$1"
state="$2"
. "$(dirname "$0")/window-lib.sh"

pid=""
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null' EXIT
if ! start_calculator "$program"; then
    echo "FAIL: no window titled \"$MAIN_TITLE\" appeared within 10 s"
    exit 1
fi
case "$state" in
    idle) ;;
    error-box)
        calculate "$window" 5 0
        if ! wait_for_window Project1 >/dev/null; then
            echo "FAIL: no error box within 10 s"
            exit 1
        fi
        ;;
    *)
        echo "display_lost_test: unknown state $state" >&2
        exit 2
        ;;
esac

kill "$XVFB_PID"
exit_code=0
wait_for_exit "$pid" || exit_code=$?
pid=""
if [ "$exit_code" -ne 1 ]; then
    echo "FAIL: exit status $exit_code after the display went away ($state), expected 1"
    exit 1
fi
echo "ok: exit status 1 after the display went away ($state)"
