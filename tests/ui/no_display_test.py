#!/usr/bin/python3
"""The program, and `make run`'s scripts/has-display before it builds, asked
where the window cannot be shown, and where it can.

Each case of the table is run through both, side by side: where the window
cannot be shown, both say the one line that tells what is wrong and end with
status 1, within a bounded wait also where a server or a compositor takes
the connection and never answers; where it can, the script ends with 0 and
the program starts. Runs its own X server (two screens), and servers that
take connections but never answer; run under with_weston.sh, it also tries
that Wayland compositor.

usage: no_display_test.py PROGRAM HAS_DISPLAY
"""
import concurrent.futures
import glob
import os
import socket
import subprocess
import sys
import tempfile
import time

HANG_SECONDS = 20   # a check that takes longer hangs
START_SECONDS = 4   # a program still running after this has started
NO_DISPLAY = "kestavo: there is no display to show the window on; start it from a desktop session"
CANNOT = "kestavo: cannot show the window: "


def start_x_server(runtime):
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "320x240x24", "-screen", "1",
         "320x240x24", "-nolisten", "tcp"], pass_fds=[write_end], stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as told:
        number = told.readline().strip()
    if not number:
        sys.exit("FAIL: Xvfb did not start")
    return server, ":" + number


def unused_display():
    """A display number with neither a socket file nor a TCP port taken."""
    for number in range(4000 + os.getpid() % 1000, 6000):
        if os.path.exists(f"/tmp/.X11-unix/X{number}"):
            continue
        try:
            port = socket.socket()
            port.bind(("127.0.0.1", 6000 + number))
            return number, port
        except OSError:
            port.close()
    sys.exit("FAIL: no unused display number")


def servers_that_never_answer(runtime):
    """An X server on TCP and a Wayland compositor that take connections and
    never answer, a Wayland socket whose backlog is full, and a socket file
    that nobody listens on. Returns what to keep open, and the X display."""
    number, silent_x = unused_display()
    silent_x.listen(64)
    silent = socket.socket(socket.AF_UNIX)
    silent.bind(f"{runtime}/silent")
    silent.listen(64)
    full = socket.socket(socket.AF_UNIX)
    full.bind(f"{runtime}/full")
    full.listen(0)
    kept = [silent_x, silent, full]
    while True:
        waiting = socket.socket(socket.AF_UNIX)
        waiting.setblocking(False)
        kept.append(waiting)
        try:
            waiting.connect(f"{runtime}/full")
        except BlockingIOError:
            break
    stale = socket.socket(socket.AF_UNIX)
    stale.bind(f"{runtime}/stale")
    stale.close()
    return kept, f"127.0.0.1:{number}"


def outer_compositor():
    """The socket of the compositor this test runs under (with_weston.sh), if any."""
    name, runtime = os.environ.get("WAYLAND_DISPLAY"), os.environ.get("XDG_RUNTIME_DIR")
    if not name or not runtime:
        return None
    return name if name.startswith("/") else f"{runtime}/{name}"


def cases(x, silent_x, unused):
    answer = f'the X server at DISPLAY="{silent_x}" does not answer'
    table = [
        # name, settings, None where the window is shown, else what is said
        ("neither display set", {}, NO_DISPLAY),
        ("an X display that does not exist", {"DISPLAY": unused}, NO_DISPLAY),
        ("a Wayland socket that does not exist", {"WAYLAND_DISPLAY": "kestavo-none"}, NO_DISPLAY),
        ("wayland asked for, none there",
         {"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": "kestavo-none", "DISPLAY": unused},
         NO_DISPLAY),
        ("xcb asked for, none there", {"QT_QPA_PLATFORM": "xcb"}, NO_DISPLAY),
        ("a stale Wayland socket file", {"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": "stale"},
         NO_DISPLAY),
        ("WAYLAND_DISPLAY naming a compositor that never answers", {"WAYLAND_DISPLAY": "silent"},
         CANNOT + 'the Wayland compositor at "{runtime}/silent" does not answer'),
        ("an empty WAYLAND_DISPLAY, and X", {"WAYLAND_DISPLAY": "", "DISPLAY": x}, None),
        ("a DISPLAY that is no display name", {"DISPLAY": "garbage"},
         CANNOT + 'DISPLAY="garbage" is not the name of an X display'),
        ("a screen the X server does not have", {"DISPLAY": x + ".2"},
         CANNOT + f'the X server at DISPLAY="{x}.2" has no such screen'),
        ("an X server that never answers", {"DISPLAY": silent_x}, CANNOT + answer),
        ("an X server that never answers, offscreen after it",
         {"DISPLAY": silent_x, "QT_QPA_PLATFORM": "xcb;offscreen"}, CANNOT + answer),
        ("a Wayland socket with a full backlog",
         {"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": "full"},
         CANNOT + 'the Wayland compositor at "{runtime}/full" does not answer'),
        ("a Wayland compositor that never answers",
         {"QT_QPA_PLATFORM": "wayland-egl", "WAYLAND_DISPLAY": "silent", "DISPLAY": x},
         CANNOT + 'the Wayland compositor at "{runtime}/silent" does not answer'),
        ("WAYLAND_SOCKET that is no descriptor",
         {"QT_QPA_PLATFORM": "wayland", "WAYLAND_SOCKET": "garbage"},
         CANNOT + 'WAYLAND_SOCKET="garbage" is not an open socket'),
        ("WAYLAND_SOCKET that is no descriptor, in a Wayland session",
         {"XDG_SESSION_TYPE": "wayland", "WAYLAND_SOCKET": "garbage"},
         CANNOT + 'WAYLAND_SOCKET="garbage" is not an open socket; DISPLAY is not set'),
        ("an unknown platform", {"QT_QPA_PLATFORM": "garbage", "DISPLAY": x},
         CANNOT + 'QT_QPA_PLATFORM names "garbage", which is no Qt platform'),
        ("a platform list of no names", {"QT_QPA_PLATFORM": ";", "DISPLAY": x},
         CANNOT + 'QT_QPA_PLATFORM=";" names no platform'),
        ("a platform name after a blank", {"QT_QPA_PLATFORM": " xcb", "DISPLAY": x},
         CANNOT + 'QT_QPA_PLATFORM names " xcb", which is no Qt platform'),
        ("a known platform, then an unknown one, no X server",
         {"QT_QPA_PLATFORM": "xcb;garbage\n"},
         CANNOT + 'DISPLAY is not set; QT_QPA_PLATFORM names "garbage\\x0A", which is no Qt platform'),
        ("the X server", {"DISPLAY": x}, None),
        ("the X server's second screen", {"DISPLAY": x + ".1"}, None),
        ("xcb in capitals", {"QT_QPA_PLATFORM": "XCB", "DISPLAY": x}, None),
        ("an unknown platform, then xcb with an argument",
         {"QT_QPA_PLATFORM": "garbage;;:x;xcb:fontengine=freetype", "DISPLAY": x}, None),
        ("xcb, none there, then offscreen", {"QT_QPA_PLATFORM": "xcb;offscreen"}, None),
        ("a Wayland session without its compositor, and X",
         {"XDG_SESSION_TYPE": "wayland", "DISPLAY": x}, None),
        ("a stale Wayland socket, then X",
         {"QT_QPA_PLATFORM": "wayland;xcb", "WAYLAND_DISPLAY": "stale", "DISPLAY": x}, None),
    ]
    compositor = outer_compositor()
    if compositor:
        table += [
            ("a Wayland compositor", {"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": compositor},
             None),
            ("a Wayland session", {"XDG_SESSION_TYPE": "wayland", "WAYLAND_DISPLAY": compositor},
             None),
            ("WAYLAND_DISPLAY alone", {"WAYLAND_DISPLAY": compositor}, None),
            ("an X11 session, and WAYLAND_DISPLAY",
             {"XDG_SESSION_TYPE": "x11", "WAYLAND_DISPLAY": compositor}, None),
        ]
    if not glob.glob("/dev/dri/card*"):
        table.append(("eglfs without a graphics card", {"QT_QPA_PLATFORM": "eglfs"},
                      CANNOT + "the eglfs platform finds no graphics card (/dev/dri/card*) "
                      "to draw on"))
    if not os.path.exists("/dev/fb0"):
        table.append(("linuxfb without a frame buffer", {"QT_QPA_PLATFORM": "linuxfb;offscreen"},
                      CANNOT + 'the linuxfb platform finds no frame buffer at "/dev/fb0"'))
        table.append(("linuxfb on a device that is no frame buffer",
                      {"QT_QPA_PLATFORM": "LinuxFB:fb=/dev/null"},
                      CANNOT + 'the linuxfb platform finds no frame buffer at "/dev/null"'))
    return table


def run(command, environment, expected, starts):
    """What went wrong, or None. A program that starts the window stays; the
    script ends."""
    started = time.monotonic()
    process = subprocess.Popen([command], env=environment, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE)
    stays = expected is None and starts
    limit = START_SECONDS if stays else HANG_SECONDS
    try:
        _, said = process.communicate(timeout=limit)
    except subprocess.TimeoutExpired:
        process.kill()
        process.communicate()
        return None if stays else f"still running after {limit} s"
    said = said.decode(errors="replace")
    seconds = time.monotonic() - started
    if expected is None:
        if process.returncode == 0 and not said:
            return None
        return f"status {process.returncode}, said {said!r}"
    if process.returncode == 1 and said == expected + "\n":
        return None
    return f"status {process.returncode} after {seconds:.1f} s, said {said!r}"


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    program, has_display = sys.argv[1:]
    with tempfile.TemporaryDirectory() as runtime:
        os.chmod(runtime, 0o700)
        x_server, x = start_x_server(runtime)
        kept = []
        try:
            kept, silent_x = servers_that_never_answer(runtime)
            unused = f":{unused_display()[0]}"
            base = {"PATH": os.environ["PATH"], "HOME": runtime, "XDG_RUNTIME_DIR": runtime}
            jobs = []
            with concurrent.futures.ThreadPoolExecutor(8) as pool:
                for name, settings, expected in cases(x, silent_x, unused):
                    if expected is not None:
                        expected = expected.replace("{runtime}", runtime)
                    environment = dict(base, **settings)
                    for command in (program, has_display):
                        jobs.append((name, command, pool.submit(run, command, environment,
                                                                expected, command == program)))
            failed = False
            for name, command, job in jobs:
                wrong = job.result()
                print(f"{'WRONG' if wrong else 'ok':8} {os.path.basename(command)}, {name}"
                      + (f": {wrong}" if wrong else ""))
                failed = failed or wrong is not None
        finally:
            for server in kept:
                server.close()
            x_server.terminate()
            x_server.wait()
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
