#!/usr/bin/env python3
"""The Windows window's class-list view under wine, on the prefix's Xvfb
display, driven by real keys and clicks (xdotool) and read from outside by
the probe.

usage: class_list_test.py WINE_RUN WINE_PREFIX DPI KESTAVO_EXE PROBE_EXE KESTAVO_GRADE FIXTURES
                          [--screenshot PNG] [TEST...]

With --screenshot it also saves the view of the .xlsx list, graded for two
tests, as a PNG.

KESTAVO_GRADE is the Linux kestavo-grade: what the view shows and saves is
compared with what it writes for the same list and the same choices.

The table is read with the list view's own LVM_GETITEMTEXT, from the probe:
under wine neither MSAA nor UI Automation gives a client the rows of a list
view (AccessibleObjectFromWindow finds no object for it, which the probe
shows as its "msaa_role" of -1), while on Windows the list view in report
mode is a list with columns to both; the texts are the same ones the list
view hands them."""
import io
import csv
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

WINE_RUN, PREFIX, DPI, KESTAVO, PROBE, GRADE, FIXTURES = sys.argv[1:8]
DPI = int(DPI)
del sys.argv[1:8]
SCREENSHOT = None
if sys.argv[1:2] == ["--screenshot"]:
    SCREENSHOT = sys.argv[2]
    del sys.argv[1:3]

LIST_TITLE = " - Class list - Kestavo 1.0"
MAIN_TITLE = "Grading - Kestavo 1.0"
# The ids of the view's controls, by which the probe finds them.
SAVE, STATUS, MESSAGE, MARKS, TABLE, NOTES = 202, 204, 206, 215, 231, 241
HEADLINE, COUNTS, FIGURES, ANNOUNCER = 253, 254, 256, 99
CLASS_LIST_BUTTON = 140  # 100 and its tab index
TXT_APLUS = 124
WORKBOOK_MADE = re.compile(rb"<dcterms:(created|modified)[^>]*>[^<]*<")


def windows_path(path):
    """The path of a Linux file in wine: its drive Z: is the root."""
    return "Z:" + path.replace("/", "\\")


def probe(what="window", *arguments):
    out = subprocess.run([WINE_RUN, PROBE, what, *map(str, arguments)], capture_output=True,
                         text=True, timeout=30)
    return json.loads(out.stdout)


def xdotool(*arguments):
    subprocess.run(["xdotool", *arguments], check=True, timeout=30)


def key(*keys):
    xdotool("key", "--delay", "80", *keys)


def wait_for(what, check, seconds=20):
    deadline = time.monotonic() + seconds
    while True:
        got = check()
        if got:
            return got
        if time.monotonic() > deadline:
            raise AssertionError(f"{what}: not within {seconds} s")
        time.sleep(0.2)


def wait_keyboard(title):
    """Keys typed before the X input focus reaches the window that Windows
    made the foreground one are lost (there is no window manager)."""
    def focused():
        return subprocess.run(["xdotool", "getwindowfocus", "getwindowname"], capture_output=True,
                              text=True, timeout=30).stdout.strip() == title
    start = time.monotonic()
    while not focused():
        if time.monotonic() - start > 2:
            subprocess.run(["xdotool", "search", "--name", "^" + re.escape(title) + "$",
                            "windowfocus"], capture_output=True, timeout=30)
        if time.monotonic() - start > 10:
            raise AssertionError(f"{title} never took the keyboard")
        time.sleep(0.1)
    time.sleep(0.3)


def controls(window):
    return {c["id"]: c for c in window["controls"]}


def shown_list(title=None):
    """The class-list window once it is shown with a list read, or a message."""
    def ready():
        window = probe("list")
        if "error" in window or not window["visible"]:
            return None
        if title is not None and window["title"] != title:
            return None
        parts = controls(window)
        if parts[TABLE]["table"]["count"] == 0 and not parts[MESSAGE]["text"]:
            return None
        return window
    return wait_for("the class-list window", ready)


def kestavo_grade(marks, source, output, options=()):
    """Linux kestavo-grade's run: its messages on stderr."""
    arguments = [GRADE, *options, "--summary", "-o", output, source]
    for mark in reversed(marks):
        arguments[1:1] = ["--mark", mark]
    done = subprocess.run(arguments, capture_output=True, text=True, timeout=60)
    if done.returncode not in (0, 1):
        raise AssertionError(f"kestavo-grade {marks}: {done.stderr}")
    return done.stderr


def messages(said):
    """kestavo-grade's messages, each on one line: a message goes on in the
    indented lines after it."""
    found, going_on = [], False
    for line in said.splitlines():
        if line.startswith("kestavo-grade: "):
            found.append(line[len("kestavo-grade: "):])
            going_on = True
        elif going_on and line.startswith("  "):
            found[-1] += " " + line[2:]
        else:
            going_on = False
    return found


def csv_rows(path):
    with open(path, newline="", encoding="utf-8") as file:
        return list(csv.reader(file))


def workbook_parts(path):
    """An .xlsx's parts, without the time it was made; another file's bytes."""
    with open(path, "rb") as file:
        data = file.read()
    if not path.endswith(".xlsx"):
        return data
    with zipfile.ZipFile(io.BytesIO(data)) as book:
        return [(name, WORKBOOK_MADE.sub(rb"<dcterms:\1><", book.read(name)))
                for name in book.namelist()]


class Program:
    """One run of kestavo.exe, with a list to open or none."""

    def __init__(self, *arguments):
        self.process = subprocess.Popen([WINE_RUN, KESTAVO, *arguments],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.main = wait_for("the grading window", lambda: (lambda w: "error" not in w and w)(
            probe()))

    def alive(self):
        return self.process.poll() is None and "error" not in probe()

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        # The server takes the windows of a program that is gone away soon after.
        wait_for("the windows gone", lambda: "error" in probe() and "error" in probe("list"))


class ClassListTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="kestavo-class-list-")
        self.program = None

    def tearDown(self):
        if self.program is not None:
            self.program.kill()
        shutil.rmtree(self.work, ignore_errors=True)

    def start(self, *arguments):
        if self.program is not None:
            self.program.kill()  # one that a failed case left
        self.program = Program(*arguments)
        return self.program

    def fixture(self, name, copy=None):
        source = os.path.join(self.work, copy or name)
        shutil.copy(os.path.join(FIXTURES, name), source)
        return source

    def test_each_list_is_shown_graded_and_saved_as_kestavo_grade_does(self):
        # The CSV list by a name beyond any code page: the command line is UTF-16.
        for fixture, name in [("class.csv", "Klasse ü ✓.csv"), ("class.xlsx", "class.xlsx"),
                              ("class.ods", "class.ods")]:
            with self.subTest(list=name):
                source = self.fixture(fixture, name)
                self.start(windows_path(source))
                window = shown_list(name + LIST_TITLE)
                said = kestavo_grade(["Test 1"], source, os.path.join(self.work, "graded.csv"))
                self.check_table(controls(window)[TABLE]["table"],
                                 csv_rows(os.path.join(self.work, "graded.csv")))
                self.check_summary(window, said)
                self.choose_test_2(name)
                if SCREENSHOT and name.endswith(".xlsx"):
                    self.screenshot(name + LIST_TITLE)
                self.save_and_compare(name, source)
                self.program.kill()

    def check_table(self, table, written):
        # A list in report mode whose rows are made as they are shown.
        self.assertTrue(table["report"] and table["owner_data"])
        columns = table["columns"]
        self.assertEqual(columns[0], "Line")
        state = columns.index("State")
        keep = [c for c in range(1, len(columns)) if c != state]
        header = written.index([columns[c] for c in keep])
        expected = [row + [""] * (len(keep) - len(row)) for row in written[header + 1:]]
        self.assertEqual([[row[c] for c in keep] for row in table["rows"]], expected)
        # The rows' states and their lines in the file, as words.
        self.assertEqual([row[state] for row in table["rows"]],
                         ["full marks", "graded", "graded", "no mark", "excused", "graded", "date",
                          "graded"])
        self.assertEqual([row[0] for row in table["rows"]], [str(n) for n in range(4, 12)])

    def check_summary(self, window, said):
        parts = controls(window)
        headline = re.search(r'^(Summary of "Test 1": .*)$', said, re.M).group(1)
        figures = re.search(r"percentage: (.*)", said).group(1)
        self.assertEqual(parts[HEADLINE]["text"], headline)
        self.assertEqual(parts[FIGURES]["text"], "Percentage: " + figures)
        # Each grade's and class's count and share, as kestavo-grade's summary lists them.
        listed = re.findall(r"^  (\S+(?: Class)?) +(\d+) +(\d+(?:\.\d+)? %)", said, re.M)
        self.assertEqual([tuple(row) for row in parts[COUNTS]["table"]["rows"]], listed)
        self.assertEqual(len(listed), 16)
        self.assertEqual(messages(said)[:len(parts[NOTES]["items"])], parts[NOTES]["items"])
        # Screen readers are told the summary once the list is graded.
        told = parts[ANNOUNCER]["text"]
        self.assertTrue(told.startswith("Graded Test 1: " + headline[len('Summary of "Test 1": '):]
                                        + "."), told)
        self.assertIn(f"Percentage: {figures}.", told)

    def choose_test_2(self, name):
        """Test 2 chosen beside Test 1 from the keyboard: the mark columns'
        label's mnemonic, the next column, Space."""
        wait_keyboard(name + LIST_TITLE)
        key("alt+m", "Down", "space")
        window = wait_for("the columns of Test 2", lambda: (lambda w: "Percentage (Test 2)" in
                                                            controls(w)[TABLE]["table"]["columns"]
                                                            and w)(probe("list")))
        marks = controls(window)[MARKS]
        self.assertEqual([marks["items"][i] for i in marks["chosen"]], ["Test 1", "Test 2"])

    def screenshot(self, title):
        """The view's window, its frame as wine draws it included."""
        time.sleep(0.5)  # the table drawn
        found = subprocess.run(["xdotool", "search", "--name", "^" + re.escape(title) + "$",
                                "getwindowgeometry", "--shell"], capture_output=True, text=True,
                               check=True, timeout=30).stdout
        place = dict(line.split("=", 1) for line in found.split())
        subprocess.run(["import", "-window", "root", "-crop",
                        f"{place['WIDTH']}x{place['HEIGHT']}+{place['X']}+{place['Y']}", "+repage",
                        SCREENSHOT], check=True, timeout=30)

    def save_and_compare(self, name, source):
        suffix = os.path.splitext(name)[1]
        mine = os.path.join(self.work, "view" + suffix)
        key("ctrl+s")
        dialog = "Save the graded class list"
        wait_for("the save dialog",
                 lambda: any(box["title"] == dialog for box in probe("boxes")["boxes"]))
        wait_keyboard(dialog)
        # The name box has the name proposed, chosen: typing replaces it.
        xdotool("type", "--delay", "30", windows_path(mine))
        key("Return")
        wait_for(f"{mine} written", lambda: os.path.exists(mine), seconds=20)
        window = wait_for("the saved status", lambda: (lambda w: controls(w)[STATUS]["text"]
                                                       .startswith("Saved") and w)(probe("list")))
        self.assertTrue(controls(window)[STATUS]["text"].startswith(f"Saved view{suffix}."))
        theirs = os.path.join(self.work, "grade" + suffix)
        kestavo_grade(["Test 1", "Test 2"], source, theirs)
        self.assertEqual(workbook_parts(mine), workbook_parts(theirs), mine)

    def test_the_list_is_graded_with_the_window_s_lowest_marks_as_they_stand(self):
        source = self.fixture("class.csv")
        program = self.start(windows_path(source))
        shown_list("class.csv" + LIST_TITLE)
        # A+ from 99 in the grading window: 98.75 % is an A now.
        box = next(c for c in program.main["controls"] if c["id"] == TXT_APLUS)
        x, y, w, h = box["in_client"]
        ox, oy = program.main["origin"]
        xdotool("mousemove", "--sync", str(ox + x + w // 2), str(oy + y + h // 2), "click", "1")
        wait_keyboard(MAIN_TITLE)
        key("ctrl+a")
        xdotool("type", "--delay", "40", "99")
        graded = os.path.join(self.work, "graded.csv")
        kestavo_grade(["Test 1"], source, graded,
                      ["--thresholds", "99,90,87,83,80,77,73,70,67,63,60"])
        written = csv_rows(graded)
        self.assertIn("A", [row[6] for row in written if row[:1] == ["Rossi, Giulia"]])

        def regraded():
            table = controls(probe("list"))[TABLE]["table"]
            rossi = table["rows"][-1]
            return rossi[table["columns"].index("Grade (Test 1)")] == "A" and table
        self.check_table(wait_for("the list graded again", regraded, seconds=10), written)

    def test_a_file_dropped_on_the_window_opens_in_the_view(self):
        source = self.fixture("class.csv")
        self.start()
        self.assertEqual(probe("drop", windows_path(source)), {"dropped": True})
        table = controls(shown_list("class.csv" + LIST_TITLE))[TABLE]["table"]
        self.assertEqual(table["count"], 8)

    def test_class_list_and_ctrl_o_ask_for_a_list_to_open(self):
        source = self.fixture("class.xlsx")
        program = self.start()
        wait_keyboard(MAIN_TITLE)
        key("ctrl+o")
        dialog = "Open a class list"
        wait_for("the open dialog",
                 lambda: any(box["title"] == dialog for box in probe("boxes")["boxes"]))
        wait_keyboard(dialog)
        key("Escape")
        wait_for("the dialog put away", lambda: not probe("boxes")["boxes"])
        # The view stays, empty, until a list is opened; "Class list…" asks again.
        self.assertEqual(probe("list")["title"], "Class list - Kestavo 1.0")
        button = next(c for c in program.main["controls"] if c["id"] == CLASS_LIST_BUTTON)
        x, y, w, h = button["in_client"]
        ox, oy = program.main["origin"]
        xdotool("mousemove", "--sync", str(ox + x + w // 2), str(oy + y + h // 2), "click", "1")
        wait_for("the open dialog again",
                 lambda: any(box["title"] == dialog for box in probe("boxes")["boxes"]))
        wait_keyboard(dialog)
        xdotool("type", "--delay", "30", windows_path(source))
        key("Return")
        self.assertEqual(controls(shown_list("class.xlsx" + LIST_TITLE))[TABLE]["table"]["count"],
                         8)

    def test_a_bad_file_shows_kestavo_grade_s_message_and_nothing_is_written(self):
        # Each list, and kestavo-grade's options for what the view takes unasked.
        cases = [
            ("broken.xlsx", b"PK\x03\x04 not really a workbook", []),
            ("no-full-mark.csv", b"Name,Score\r\nAnn,3\r\n", ["--mark", "Score"]),
            ("missing.csv", None, []),
        ]
        for name, data, options in cases:
            with self.subTest(list=name):
                source = os.path.join(self.work, name)
                if data is not None:
                    with open(source, "wb") as file:
                        file.write(data)
                before = sorted(os.listdir(self.work))
                said = subprocess.run([GRADE, *options, "-o", os.path.join(self.work, "out.csv"),
                                       source],
                                      capture_output=True, text=True, timeout=60).stderr
                expected = messages(said)[0].replace(source, windows_path(source))
                program = self.start(windows_path(source))
                window = shown_list()
                parts = controls(window)
                self.assertEqual(parts[MESSAGE]["text"], expected)
                self.assertEqual(parts[ANNOUNCER]["text"], expected)
                self.assertFalse(parts[SAVE]["enabled"])
                self.assertTrue(program.alive())
                self.assertEqual(sorted(os.listdir(self.work)), before)
                program.kill()

    def test_the_controls_lie_apart_within_the_window(self):
        source = self.fixture("class.ods")
        self.start(windows_path(source))
        window = shown_list("class.ods" + LIST_TITLE)
        width, height = window["client"]
        shown = [c for c in window["controls"] if c["visible"] and c["id"] != ANNOUNCER]
        groups = [c for c in shown if c["class"] == "Button" and c["id"] in (216, 250)]
        for control in shown:
            x, y, w, h = control["in_client"]
            with self.subTest(control=control["id"]):
                self.assertTrue(0 <= x and 0 <= y and x + w <= width and y + h <= height,
                                (control, width, height))
                self.assertGreater(w * h, 0)
        # No two controls overlap, but for the group boxes round their own.
        loose = [c for c in shown if c not in groups]
        for i, a in enumerate(loose):
            for b in loose[i + 1:]:
                ax, ay, aw, ah = a["in_client"]
                bx, by, bw, bh = b["in_client"]
                # A closed drop-down list is as tall as its box, not its list.
                overlap = ax < bx + bw and bx < ax + aw and ay < by + bh and by < ay + ah
                self.assertFalse(overlap, (a["id"], a["in_client"], b["id"], b["in_client"]))
        # The texts are the monitor's size: the table's rows are taller at more DPI.
        self.assertGreaterEqual(controls(window)[TABLE]["in_client"][3], 200 * DPI // 96)


if __name__ == "__main__":
    os.environ["KESTAVO_WINE_PREFIX"] = PREFIX
    with open(PREFIX + ".display") as display:
        os.environ["DISPLAY"] = display.read().strip()
    unittest.main(verbosity=2)
