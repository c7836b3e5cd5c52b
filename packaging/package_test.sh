#!/bin/sh
# package_test.sh BUILD_DIR X11_WINDOW
# Builds the Debian package of BUILD_DIR, checks it with lintian (any error
# or warning fails), installs it on this machine with dpkg, checks what it
# put where, shows both manual pages, runs the installed tool, starts the
# window's command the way its desktop entry does on the display in DISPLAY
# (with-xvfb.sh), checks the window and its error box's caption and closes
# it; then removes the package again, whatever the outcome. Needs root:
# exits 77 (skipped) without it. Runs one at a time on a machine (a lock in
# /run), since dpkg is machine-wide.
set -u
build="$1"
X11_WINDOW="$2"
. "$(dirname "$0")/../tests/linux-window/window-lib.sh"

if [ "$(id -u)" -ne 0 ] || ! command -v dpkg >/dev/null; then
    echo "package test: skipped, installing a package needs root and dpkg"
    exit 77
fi
# The lock is machine-wide, so it cannot live in one build folder; this runs
# as root, so it must not live where another user could plant a link for it
# to follow (such as /tmp). Only root can create files in /run.
lock_dir=/run
if [ -n "$(find "$lock_dir" -maxdepth 0 \( -perm /022 -o ! -user 0 \))" ]; then
    echo "FAIL: the lock's folder $lock_dir is not root's alone"
    exit 1
fi
exec 9>>"$lock_dir/cable-impedance-package-test.lock"
if ! flock -w 600 9; then
    echo "FAIL: another package test held the lock for 10 minutes"
    exit 1
fi
if dpkg-query -W -f='${Status}' cable-impedance 2>/dev/null | grep -q "ok installed"; then
    echo "FAIL: cable-impedance is already installed here; remove it first (dpkg -r cable-impedance)"
    exit 1
fi

failures=0

work="$(mktemp -d)"
pid=""
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null; dpkg -r cable-impedance >/dev/null 2>&1; rm -rf "$work"' EXIT

if ! cpack -G DEB -B "$work" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    echo "FAIL: cpack could not build the package"
    exit 1
fi
package="$(ls "$work"/cable-impedance_*.deb)"
case "$(dpkg-deb -f "$package" Depends)" in
    *libqt6widgets6*qt6-qpa-plugins* | *qt6-qpa-plugins*libqt6widgets6*) depends=ok ;;
    *) depends="$(dpkg-deb -f "$package" Depends)" ;;
esac
check "depends on the Qt widgets library and its X11 plugin" "$depends" ok
check "recommends" "$(dpkg-deb -f "$package" Recommends)" fonts-wine
# Lintian's errors and warnings, one a line (its remark on running as root
# goes to stderr and is left out).
check "lintian errors and warnings" "$(lintian --fail-on error,warning "$package" 2>/dev/null || echo "lintian status $?")" ""

if ! dpkg -i "$package"; then
    echo "FAIL: dpkg -i $package"
    exit 1
fi
icons=/usr/share/icons/hicolor
for file in /usr/lib/cable-impedance/Project1 /usr/bin/cable-impedance /usr/bin/cable-impedance-window \
    /usr/share/applications/cable-impedance.desktop /usr/share/man/man1/cable-impedance.1.gz \
    /usr/share/man/man1/cable-impedance-window.1.gz \
    /usr/share/doc/cable-impedance/copyright /usr/share/doc/cable-impedance/changelog.gz \
    $icons/scalable/apps/cable-impedance.svg; do
    check "installed $file" "$([ -f "$file" ] && dpkg -S "$file" 2>/dev/null)" "cable-impedance: $file"
done
for size in 16 22 24 32 48 64 128 256; do
    check "installed icon of $size pixels" \
        "$(/usr/bin/identify -format '%w %h %[channels]' "$icons/${size}x$size/apps/cable-impedance.png" 2>&1)" "$size $size srgba"
done
check "copyright: machine-readable, MIT (Expat) licensed" \
    "$(sed -n '1s/^Format: .*copyright-format.*/format/p; s/^License: //p' /usr/share/doc/cable-impedance/copyright | sort -u | tr '\n' ' ')" \
    "Expat format "
# The window's command leads to the program itself, whose file name is the
# error box's caption.
check "window's command on the PATH" "$(command -v cable-impedance-window)" /usr/bin/cable-impedance-window
check "window's command is a link to the program" "$(readlink /usr/bin/cable-impedance-window)" \
    ../lib/cable-impedance/Project1
for page in cable-impedance cable-impedance-window; do
    summary="$page - characteristic impedance of a cable"
    check "man shows the manual page of $page" "$(man -P cat "$page" 2>&1 | tr -s " " | grep -o -m 1 "$summary")" "$summary"
done
entry=/usr/share/applications/cable-impedance.desktop
program="$(sed -n 's/^Exec=//p' "$entry")"
check "desktop entry starts" "$program" /usr/bin/cable-impedance-window
check "installed tool computes" "$(/usr/bin/cable-impedance --separator=. 207 68.1 | tr '\n' ' ')" \
    "55.1329989851134 Round - 55 Ohm "

if start_calculator "$program"; then
    check "installed program's window" "$(xprop -id "$window" -notype WM_NAME)" "WM_NAME = \"$MAIN_TITLE\""
    class="$(sed -n 's/^StartupWMClass=//p' "$entry")"
    check "window's class is the desktop entry's" "$(xprop -id "$window" -notype WM_CLASS)" \
        "WM_CLASS = \"$class\", \"$class\""
    # A failure's box is captioned with the program's name, not the command's.
    calculate "$window" 207 abc
    box="$(wait_for_window Project1)" || box=""
    check "error box captioned Project1" "${box:+shown}" shown
    if [ -n "$box" ]; then
        xdo windowfocus --sync "$box"
        xdo key Return
        wait_for_window_gone Project1 || check "error box closed by Enter" "still open" "closed"
    fi
    exit_code=0
    close_calculator || exit_code=$?
    check "exit code after closing" "$exit_code" 0
else
    check "installed program's window" "none within 10 s" "a window titled \"$MAIN_TITLE\""
fi

if [ "$failures" -ne 0 ]; then
    echo "package test: $failures check(s) failed"
    exit 1
fi
echo "package test: all checks passed"
