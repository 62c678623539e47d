#!/usr/bin/python3
"""Drives the window through AT-SPI, the protocol screen readers use.

Run inside a D-Bus session with the accessibility bus and an X display (see
with_desktop_session.sh): starts the program, finds its window by title, reads
the names of the focus stops, types a mark and a full mark, presses "Your
Grade" through its accessible action, and reads the results back.

usage: atspi_window_test.py PROGRAM [--screenshot PNG]

With --screenshot it also saves the window, showing those results, as a PNG.
"""
import os
import signal
import subprocess
import sys
import time

import pyatspi

TIMEOUT_SECONDS = 60
TITLE = "Grading - Kestavo 1.0"
FOCUS_STOPS = ["Studio information", "Programmer information", "Your Mark", "Full Mark",
               "Your Grade", "Clear", "Out !", "Class list…"] + \
              [f"Grade {letter}, lowest mark" for letter in
               ["A-plus", "A", "A-minus", "B-plus", "B", "B-minus", "C-plus", "C", "C-minus",
                "D-plus", "D"]] + ["Reset"]
# The names screen readers are handed: the grade's sign as a word.
RESULTS = {"Mark in percent": "66.67 %", "Grade": "D-plus", "CGPA": "1.30",
           "Grading comment": "Passing", "Class": "No Class"}


def fail(message):
    print(f"FAIL: {message}", flush=True)
    sys.exit(1)


def wait_for(what, probe, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = probe()
        if found:
            return found
        time.sleep(0.1)
    fail(f"timed out waiting for {what}")


def descendants(node):
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is None:
            continue
        yield child
        yield from descendants(child)


def find_window():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is None:
            continue
        for j in range(app.childCount):
            window = app.getChildAtIndex(j)
            if window is not None and window.name == TITLE:
                return window
    return None


def main():
    if len(sys.argv) not in (2, 4) or (len(sys.argv) == 4 and sys.argv[2] != "--screenshot"):
        sys.exit(__doc__)
    signal.alarm(TIMEOUT_SECONDS)  # stops by itself, whatever happens
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    program = None
    try:
        program = subprocess.Popen([sys.argv[1]], env=env)
        window = wait_for("the window", find_window)
        print(f"found window '{window.name}' ({window.getRoleName()})")

        controls = list(descendants(window))
        focusable = [c for c in controls if c.getState().contains(pyatspi.STATE_FOCUSABLE)]
        names = [c.name for c in focusable]
        missing = [n for n in FOCUS_STOPS if n not in names]
        if missing or len(focusable) != len(FOCUS_STOPS):
            fail(f"focus stops {names}, missing {missing}")
        print(f"read the names of the {len(focusable)} focus stops")

        by_name = {c.name: c for c in focusable}
        for box, text in (("Your Mark", "2"), ("Full Mark", "3")):
            by_name[box].queryEditableText().setTextContents(text)
        grade = by_name["Your Grade"].queryAction()
        actions = [grade.getName(i) for i in range(grade.nActions)]
        grade.doAction(actions.index("Press") if "Press" in actions else 0)

        labels = {c.description: c for c in controls
                  if c.getRole() == pyatspi.ROLE_LABEL and c.description in RESULTS}
        if sorted(labels) != sorted(RESULTS):
            fail(f"result labels found: {sorted(labels)}")
        for description, expected in RESULTS.items():
            wait_for(f"{description} to read {expected!r}",
                     lambda: labels[description].name == expected, seconds=5)
            print(f"{description}: {labels[description].name}")
        if len(sys.argv) == 4:
            extents = window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            subprocess.run(["import", "-window", "root", "-crop",
                            f"{extents.width}x{extents.height}+{extents.x}+{extents.y}",
                            "+repage", sys.argv[3]], check=True)
            print(f"saved {sys.argv[3]}")
        print("PASS")
    finally:
        if program is not None:
            program.terminate()
            try:
                program.wait(5)
            except subprocess.TimeoutExpired:
                program.kill()


if __name__ == "__main__":
    main()
