#!/usr/bin/env bash
# The wine prefix of one build tree, made once, and its wineserver.
#
#   wine_prefix.sh start PREFIX [DPI]
#                                 makes PREFIX if it is not there (about 10 s),
#                                 its screen at DPI dots per inch (96 unless
#                                 given),
#                                 then keeps a wineserver running in it, so
#                                 that each test's program starts at once,
#                                 and an Xvfb display for its windows, named
#                                 in PREFIX.display
#   wine_prefix.sh stop PREFIX    ends that wineserver and that display
#
# One display for the prefix: wine's desktop process (explorer.exe) starts
# once per prefix, on the display of the program that starts it, and serves
# every window after it.
#
# Windows' named faces are missing under wine; they are replaced by the
# Debian fonts that the Linux window uses in their place.
set -euo pipefail

action=$1
export WINEPREFIX=$2
dpi=${3:-96}
export WINEDEBUG=-all
# No offer to download Mono or Gecko: the programs use neither.
export WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

make_prefix() {
    local fresh=$WINEPREFIX.new
    rm -rf "$fresh"
    WINEPREFIX=$fresh "$wine" wineboot -i </dev/null >/dev/null 2>&1
    local key='HKCU\Software\Wine\Fonts\Replacements'
    local face substitute
    while IFS='=' read -r face substitute; do
        WINEPREFIX=$fresh "$wine" reg add "$key" /v "$face" /t REG_SZ /d "$substitute" /f >/dev/null
    done <<'FONTS'
Arial=Liberation Sans
Times New Roman=Liberation Serif
MS Sans Serif=Liberation Sans
Microsoft Sans Serif=Liberation Sans
MS Shell Dlg=Liberation Sans
Tahoma=DejaVu Sans
Verdana=DejaVu Sans
FONTS
    # The tests' X displays have no window manager: wine places and focuses
    # its windows itself, as a desktop's window manager would.
    WINEPREFIX=$fresh "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f \
        >/dev/null
    WINEPREFIX=$fresh "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
        /d "$dpi" /f >/dev/null
    WINEPREFIX=$fresh "$wineserver" -w
    touch "$fresh/.kestavo-ready"
    # Whole or not at all: a prefix interrupted while it is made is made again.
    rm -rf "$WINEPREFIX"
    mv "$fresh" "$WINEPREFIX"
}

start_display() {
    local number=$WINEPREFIX.display.number
    rm -f "$number"
    # Room for the window at twice the usual DPI.
    Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$number" </dev/null >/dev/null 2>&1 &
    echo $! >"$WINEPREFIX.display.pid"
    for _ in $(seq 100); do
        [ -s "$number" ] && break
        sleep 0.1
    done
    echo ":$(cat "$number")" >"$WINEPREFIX.display"
    export DISPLAY=$(cat "$WINEPREFIX.display")
}

stop_display() {
    if [ -f "$WINEPREFIX.display.pid" ]; then kill "$(cat "$WINEPREFIX.display.pid")" 2>/dev/null || true; fi
    rm -f "$WINEPREFIX.display" "$WINEPREFIX.display.pid" "$WINEPREFIX.display.number"
}

case $action in
    start)
        [ -f "$WINEPREFIX/.kestavo-ready" ] || make_prefix
        stop_display
        start_display
        # Persistent until told to stop; returns once it is listening. Its
        # output goes nowhere, else the test runner would wait for it to end.
        # One left running by an interrupted run serves as well.
        "$wineserver" -p </dev/null >/dev/null 2>&1 || true
        # Wine's own services start with the first program and stay with the
        # server; started here, they hold no test's output open.
        "$wine" wineboot </dev/null >/dev/null 2>&1
        ;;
    stop)
        "$wineserver" -k 2>/dev/null || true
        stop_display
        ;;
    *)
        echo "usage: wine_prefix.sh start|stop PREFIX [DPI]" >&2
        exit 2
        ;;
esac
