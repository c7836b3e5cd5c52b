# Sourced by the emulated system's start script (guest-init.sh) in mode
# "run", with the programs in /tmp/in: Project1.exe, window_driver.exe,
# cable-impedance.exe, end_to_end.sh and the check list "checks", one check
# a line:   NAME|LOCALE|WINDOW DRIVER ARGUMENTS AFTER THE PROGRAM
# (the NAME end_to_end runs the tool's cases instead). Writes NAME.log and
# NAME.status (the exit status) into $out for each.
in=/tmp/in
# The window driver waits on the program's state for as long as the
# program works, and gives up once it has used no processor time for 10 s:
# ten times that here, where Xvfb and the Wine server, emulated too, can
# keep it waiting that long. A check that passes waits no longer than it
# needs.
export CABLE_TEST_TIMEOUT_SCALE=10
start_display
"$wineserver" -p
while IFS='|' read -r name locale arguments; do
  [ -n "$name" ] || continue
  check_started=$(date +%s)
  if [ "$name" = end_to_end ]; then
    (unset DISPLAY; LC_ALL=$locale CABLE_TEST_ANSI_ONLY=1 \
      sh "$in/end_to_end.sh" "$wine" "$in/cable-impedance.exe") >"$out/$name.log" 2>&1
  else
    set --
    for argument in $arguments; do set -- "$@" "$(windows_path "$argument")"; done
    LC_ALL=$locale timeout 900 "$wine" "$in/window_driver.exe" "$(windows_path "$in/Project1.exe")" "$@" \
      >"$out/$name.log" 2>&1
  fi
  echo $? >"$out/$name.status"
  echo "guest: $name: status $(cat "$out/$name.status"), $(($(date +%s) - check_started)) s"
done <"$in/checks"
"$wineserver" -k
true
