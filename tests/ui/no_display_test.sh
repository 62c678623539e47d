#!/usr/bin/env bash
# The program, and `make run` before it builds, started where there is no
# display: one line that says so, and status 1.
set -uo pipefail
program=$1
has_display=$2
expected="kestavo: there is no display to show the window on; start it from a desktop session"
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT

status=0
unused_display=":$(( 4000 + RANDOM % 1000 ))"
while [ -e "/tmp/.X11-unix/X${unused_display#:}" ]; do unused_display=":$(( ${unused_display#:} + 1 ))"; done
cases=(
  "neither display set|"
  "an X display that does not exist|DISPLAY=$unused_display"
  "a Wayland socket that does not exist|WAYLAND_DISPLAY=kestavo-none"
  "wayland asked for, none there|QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=kestavo-none DISPLAY=$unused_display"
  "xcb asked for, none there|QT_QPA_PLATFORM=xcb"
)
for row in "${cases[@]}"; do
  name=${row%%|*}
  settings=${row#*|}
  for command in "$program" "$has_display"; do
    # shellcheck disable=SC2086
    said=$(env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE \
             XDG_RUNTIME_DIR="$runtime" $settings timeout 20 "$command" 2>&1 >/dev/null)
    code=$?
    if [ $code -eq 1 ] && [ "$said" = "$expected" ]; then
      echo "ok       $(basename "$command"), $name"
    else
      echo "WRONG    $(basename "$command"), $name: status $code, said: $said"
      status=1
    fi
  done
done
exit $status
