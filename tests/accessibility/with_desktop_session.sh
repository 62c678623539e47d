#!/usr/bin/env bash
# Runs a command with what a desktop gives a screen reader: an X display of
# its own, a D-Bus session, and the accessibility bus on it. Everything it
# starts ends with it.
set -euo pipefail

runtime=$(mktemp -d)
# Xvfb picks a free display number itself, so that sessions started side by
# side never share a display (and with it the accessibility bus address).
# KESTAVO_TEST_SCREEN gives another screen, as for a screenshot of a larger window.
Xvfb -displayfd 3 -screen 0 "${KESTAVO_TEST_SCREEN:-800x600x24}" -nolisten tcp 3>"$runtime/display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$runtime"' EXIT
for _ in $(seq 200); do [ -s "$runtime/display" ] && break; sleep 0.05; done
[ -s "$runtime/display" ] || { echo "with_desktop_session: Xvfb did not start" >&2; exit 1; }
display=":$(head -n 1 "$runtime/display")"

export DISPLAY=$display XDG_RUNTIME_DIR=$runtime QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
unset WAYLAND_DISPLAY
timeout 120 dbus-run-session -- bash -c '
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  bus=$!
  trap "kill $bus 2>/dev/null || true" EXIT
  sleep 0.5
  "$@"
' with_desktop_session "$@" 2> >(grep -v "Failed to set fd limit" >&2)
