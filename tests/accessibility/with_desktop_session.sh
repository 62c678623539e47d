#!/usr/bin/env bash
# Runs a command with what a desktop gives a screen reader: an X display of
# its own, a D-Bus session, and the accessibility bus on it. Everything it
# starts ends with it.
set -euo pipefail

display=
for n in $(seq 150 199); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "with_desktop_session: no free X display number" >&2; exit 1; }

runtime=$(mktemp -d)
Xvfb "$display" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$runtime"' EXIT
for _ in $(seq 200); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.05; done

export DISPLAY=$display XDG_RUNTIME_DIR=$runtime QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
unset WAYLAND_DISPLAY
timeout 120 dbus-run-session -- bash -c '
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  bus=$!
  trap "kill $bus 2>/dev/null || true" EXIT
  sleep 0.5
  "$@"
' with_desktop_session "$@" 2> >(grep -v "Failed to set fd limit" >&2)
