#!/bin/sh
# Runs a Windows program under 64-bit Wine on a virtual X display of its own:
#   wine-run.sh --prepare PREFIX           makes the Wine prefix (about 10 s, once)
#   wine-run.sh PREFIX PROGRAM [ARGUMENT...]     (CABLE_WINDOW_MANAGER=icewm: under icewm)
#   wine-run.sh --console PREFIX PROGRAM [ARGUMENT...]
# Absolute Unix paths among the arguments reach the program as Wine's Z:
# paths. The Wine server of the prefix ends with the program, so the next
# run starts on a fresh display. A console program (--console) runs with no
# display, its arguments as they stand, and leaves the server up for the
# next run.
set -eu
# No Mono, no Gecko, and no menu builder: it makes desktop menu entries no
# test needs and can keep the server of a prefix from ending.
export WINELOADER=/usr/lib/wine/wine64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

if [ "$1" = --prepare ]; then
  export WINEPREFIX="$2"
  [ -f "$WINEPREFIX/system.reg" ] || "$wine" wineboot -i
  # Wine does not look for fonts-wine's fonts where Debian puts them: Tahoma
  # for the form, Marlett for the glyphs of the frame's close box. They go
  # where Windows keeps them, registered under the names Windows gives them.
  fonts='HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts'
  for font in "tahoma:Tahoma" "tahomabd:Tahoma Bold" "marlett:Marlett"; do
    file="${font%%:*}.ttf"
    cp -f "/usr/share/wine/fonts/$file" "$WINEPREFIX/drive_c/windows/Fonts/"
    "$wine" reg add "$fonts" /v "${font#*:} (TrueType)" /d "$file" /f >/dev/null
  done
  # No window manager runs on the virtual display: Wine draws the frames.
  "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null
  "$wineserver" -w
  exit 0
fi

if [ "$1" = --console ]; then
  export WINEPREFIX="$2"
  shift 2
  unset DISPLAY
  exec "$wine" "$@"
fi

export WINEPREFIX="$1"
program="$2"
shift 2
for argument; do
  case "$argument" in
    /*) argument="Z:$(printf '%s' "$argument" | tr / '\\')" ;;
  esac
  set -- "$@" "$argument"
  shift
done
# CABLE_WINDOW_MANAGER=icewm runs the program under that window manager.
case "${CABLE_WINDOW_MANAGER:-}" in
  "") set -- "$wine" "$program" "$@" ;;
  icewm) set -- sh "$(dirname "$0")/../linux-window/with-icewm.sh" "$wine" "$program" "$@" ;;
  *) echo "wine-run: unknown window manager $CABLE_WINDOW_MANAGER" >&2; exit 2 ;;
esac
status=0
sh "$(dirname "$0")/../linux-window/with-xvfb.sh" "$@" || status=$?
"$wineserver" -k 2>/dev/null || true
exit $status
