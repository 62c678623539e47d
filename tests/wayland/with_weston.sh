#!/usr/bin/env bash
# Runs a command on a Wayland compositor of its own: a headless Weston with
# a socket name and a runtime directory of this run alone, so that runs side
# by side never share a compositor. Everything it starts ends with it.
set -euo pipefail

runtime=$(mktemp -d)
chmod 700 "$runtime"
socket="kestavo-test-$$-$RANDOM"
export XDG_RUNTIME_DIR=$runtime
weston --backend=headless-backend.so --socket="$socket" --width=1024 --height=768 \
  --idle-time=0 >"$runtime/weston.log" 2>&1 &
weston=$!
trap 'kill $weston 2>/dev/null || true; wait $weston 2>/dev/null || true; rm -rf "$runtime"' EXIT
for _ in $(seq 200); do [ -S "$runtime/$socket" ] && break; sleep 0.05; done
[ -S "$runtime/$socket" ] || { echo "with_weston: Weston did not start:" >&2; cat "$runtime/weston.log" >&2; exit 1; }

export WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland
unset DISPLAY
timeout 120 "$@"
