#!/usr/bin/env python3
"""Start-up of the window beside a minimal Qt program, under Xvfb.

Each program is started many times, alternately. For each start it measures
the time from exec until a known pixel of its window shows the window's
colour on the screen, and the peak resident memory of the process. Prints the
medians and their ratios, with the quartiles of the times, since a shared
machine's noise moves the medians of short runs by several per cent.

usage: measure_startup.py KESTAVO MINIMAL [RUNS]
"""
import ctypes
import ctypes.util
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

PROBE = (3, 200)          # window background in both programs, root coordinates
COLOUR = (0xC0, 0xC0, 0xFF)
SETTLE_SECONDS = 0.3      # after the first frame, so the peak includes it
TIMEOUT_SECONDS = 20


def start_xvfb():
    # Xvfb picks a free display number itself and writes it to the pipe.
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "640x600x24", "-br",
                               "-nolisten", "tcp"], pass_fds=(write,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as pipe:
        number = pipe.readline().strip()
    if not number:
        sys.exit("measure_startup: cannot start Xvfb")
    return server, f":{number}"


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
                ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
                ("obdata", ctypes.c_void_p), ("create_image", ctypes.c_void_p),
                ("destroy_image", ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p))]


class Screen:
    def __init__(self, display):
        self.x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XGetImage.restype = ctypes.c_void_p
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                       ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11.XGetPixel.restype = ctypes.c_ulong
        self.x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        self.display = self.x11.XOpenDisplay(display.encode())
        if not self.display:
            sys.exit("measure_startup: cannot open the display")
        self.root = self.x11.XDefaultRootWindow(self.display)

    def pixel(self, x, y):
        image = self.x11.XGetImage(self.display, self.root, x, y, 1, 1, 0xFFFFFFFF, 2)
        if not image:
            return None
        value = self.x11.XGetPixel(image, 0, 0)
        # XDestroyImage is a macro for the image's own destroy function.
        XImage.from_address(image).destroy_image(image)
        return ((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF)


def run_once(program, env, screen):
    started = time.perf_counter()
    child = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    seen = None
    while time.perf_counter() - started < TIMEOUT_SECONDS:
        if screen.pixel(*PROBE) == COLOUR:
            seen = time.perf_counter() - started
            break
        if child.poll() is not None:
            break
        time.sleep(0.0002)
    time.sleep(SETTLE_SECONDS)
    child.send_signal(signal.SIGTERM)
    _, _, usage = os.wait4(child.pid, 0)
    while screen.pixel(*PROBE) == COLOUR:  # wait until the window is gone
        time.sleep(0.005)
    if seen is None:
        sys.exit(f"measure_startup: {program} showed no window")
    return seen, usage.ru_maxrss


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    programs = {"kestavo": sys.argv[1], "minimal": sys.argv[2]}
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 51
    server, display = start_xvfb()
    try:
        runtime = tempfile.mkdtemp(prefix="kestavo-bench-")
        os.chmod(runtime, 0o700)
        env = {k: v for k, v in os.environ.items() if not k.startswith("QT_")}
        env.update(DISPLAY=display, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=runtime)
        env.pop("WAYLAND_DISPLAY", None)
        screen = Screen(display)
        times = {name: [] for name in programs}
        memory = {name: [] for name in programs}
        for name, program in programs.items():  # one warm-up start each
            run_once(program, env, screen)
        for _ in range(runs):
            for name, program in programs.items():
                seconds, kilobytes = run_once(program, env, screen)
                times[name].append(seconds)
                memory[name].append(kilobytes)
        median = {name: statistics.median(values) for name, values in times.items()}
        peak = {name: statistics.median(values) for name, values in memory.items()}
        for name in programs:
            low, _, high = statistics.quantiles(times[name], n=4)
            print(f"{name:8} first frame {median[name] * 1000:7.1f} ms "
                  f"(quartiles {low * 1000:.1f} to {high * 1000:.1f})   "
                  f"peak memory {peak[name] / 1024:6.1f} MiB")
        print(f"ratio    first frame {median['kestavo'] / median['minimal']:7.3f}x     "
              f"peak memory {peak['kestavo'] / peak['minimal']:6.3f}x   ({runs} runs each, medians)")
        shutil.rmtree(runtime, ignore_errors=True)
    finally:
        server.terminate()
        server.wait()


if __name__ == "__main__":
    main()
