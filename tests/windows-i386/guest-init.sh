#!/bin/sh
# The emulated system's first and only process (PID 1). The kernel command
# line says what to do:
#   cable.mode=provision   once, when the system is built: the de_DE locale
#                          and the Wine prefix, kept in the root disk
#   cable.mode=run         the checks: unpacks the tar on /dev/vdb into
#                          /tmp/in and runs its guest-checks.sh, which
#                          writes its results into $out
# Both end by writing $out as a tar to /dev/vdc (a status file at least)
# and powering the machine off.
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
# No Mono, no Gecko, and no menu builder: it makes desktop menu entries,
# which no check needs.
export HOME=/root WINEPREFIX=/opt/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
wine=/usr/lib/wine/wine
wineserver=/usr/lib/wine/wineserver
out=/tmp/out

busybox mount -t proc proc /proc
busybox mount -t sysfs sysfs /sys
busybox mount -t tmpfs tmpfs /tmp
mkdir -p /dev/pts /dev/shm "$out"
busybox mount -t devpts devpts /dev/pts
busybox mount -t tmpfs tmpfs /dev/shm
busybox hostname emulated-i386
busybox ip link set lo up 2>/dev/null

finish() {
  tar -cf /dev/vdc -C "$out" . || echo "guest: cannot write the results disk"
  sync
  busybox poweroff -f
}

start_display() {
  Xvfb :0 -screen 0 1024x768x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
  tries=0
  while [ ! -S /tmp/.X11-unix/X0 ] && [ "$tries" -lt 600 ]; do
    sleep 0.1
    tries=$((tries + 1))
  done
  export DISPLAY=:0
}

# Absolute Unix paths reach a Windows program as Wine's Z: paths.
windows_path() {
  case "$1" in
    /*) printf 'Z:%s' "$1" | tr / '\\' ;;
    *) printf '%s' "$1" ;;
  esac
}

# Names the provisioning step that failed, so a failed build says its cause.
step_failed() {
  echo "guest: provision: $1 failed"
  return 1
}

# The locale is made while Wine makes its prefix: each keeps one of the two
# processors busy.
provision() {
  localedef -i de_DE -f UTF-8 de_DE.UTF-8 &
  locale_maker=$!
  start_display
  "$wine" wineboot -i || { step_failed "wineboot -i"; return; }
  # Wine does not look for fonts-wine's fonts where Debian puts them: Tahoma
  # for the form, Marlett for the glyphs of the frame's close box.
  for font in tahoma tahomabd marlett; do
    cp -f "/usr/share/wine/fonts/$font.ttf" "$WINEPREFIX/drive_c/windows/Fonts/" || { step_failed "copying $font"; return; }
  done
  # No window manager runs on the virtual display: Wine draws the frames.
  "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null || { step_failed "reg add"; return; }
  "$wineserver" -w || { step_failed "wineserver -w"; return; }
  wait "$locale_maker" || step_failed "localedef de_DE"
}

mode=$(sed -n 's/.*cable\.mode=\([a-z]*\).*/\1/p' /proc/cmdline)
started=$(date +%s)
case "$mode" in
  provision) provision ;;
  run) mkdir -p /tmp/in && tar -xf /dev/vdb -C /tmp/in && . /tmp/in/guest-checks.sh ;;
  *) echo "guest: no cable.mode on the kernel command line"; false ;;
esac
echo $? >"$out/status"
echo "guest: $mode finished with status $(cat "$out/status") after $(($(date +%s) - started)) s"
finish
