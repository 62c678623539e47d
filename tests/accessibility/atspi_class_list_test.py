#!/usr/bin/python3
"""The class-list view through AT-SPI, as screen readers meet it.

Run inside a D-Bus session with the accessibility bus and an X display (see
with_desktop_session.sh). For a CSV list, an .xlsx and an .ods: starts
`kestavo FILE`, finds the class-list window by its title, reads the graded
table through the Table interface (its column headers, its row headers, the
file's lines, and every cell) and compares it with what kestavo-grade writes
for the same list; checks the summary told to screen readers against
kestavo-grade's own figures; toggles a second mark column through its list
item's action; saves through Save's action and the file dialog's name box;
and compares the saved file with kestavo-grade's output for the same choices.

usage: atspi_class_list_test.py KESTAVO KESTAVO-GRADE FIXTURES [--screenshot PNG]

With --screenshot it also saves the class-list window of the .xlsx list as a PNG.
"""
import csv
import io
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import zipfile

import pyatspi

TIMEOUT_SECONDS = 150
WORKBOOK_MADE = re.compile(rb"<dcterms:(created|modified)[^>]*>[^<]*<")
# A grade's sign as the window hands it to screen readers: a word ("A-minus").
SIGNED_GRADE = re.compile(r"(?<![0-9A-Za-z])([A-D])([+-])(?![0-9A-Za-z+-])")


def spoken(text):
    return SIGNED_GRADE.sub(lambda m: m.group(1) + ("-plus" if m.group(2) == "+" else "-minus"),
                            text)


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


def find_window(title):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is None:
            continue
        for j in range(app.childCount):
            window = app.getChildAtIndex(j)
            if window is not None and window.name == title:
                return window
    return None


def find(window, role, name=None):
    for node in descendants(window):
        if node.getRoleName() == role and (name is None or node.name == name):
            return node
    return None


def press(node):
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    action.doAction(names.index("Press") if "Press" in names else 0)


def table_rows(table):
    """The column headers, then each row's cells; and the row headers."""
    cells = table.queryTable()
    headers = [cells.getColumnHeader(c).name for c in range(cells.nColumns)]
    rows = [[cells.getAccessibleAt(r, c).name for c in range(cells.nColumns)]
            for r in range(cells.nRows)]
    lines = [cells.getRowHeader(r).name for r in range(cells.nRows)]
    return [headers] + rows, lines


def without_states(rows):
    states = [c for c, name in enumerate(rows[0]) if name.startswith("State")]
    return [[cell for c, cell in enumerate(row) if c not in states] for row in rows]


def kestavo_grade(program, args, source, output):
    done = subprocess.run([program, *args, "--summary", "-o", output, source],
                          capture_output=True, text=True, timeout=60)
    if done.returncode not in (0, 1):
        fail(f"kestavo-grade {args}: {done.stderr}")
    return done.stderr


def csv_rows(path):
    with open(path, newline="", encoding="utf-8") as f:
        return [row for row in csv.reader(f)]


def workbook_parts(path):
    """An .xlsx's parts, without the time it was made; another file's bytes."""
    data = open(path, "rb").read()
    if not path.endswith(".xlsx"):
        return data
    with zipfile.ZipFile(io.BytesIO(data)) as book:
        return [(name, WORKBOOK_MADE.sub(rb"<dcterms:\1><", book.read(name)))
                for name in book.namelist()]


def compare_table(window, program, source, work):
    table = wait_for("the graded table", lambda: find(window, "table", "Graded class list"))
    wait_for("the table's rows", lambda: table.queryTable().nRows > 0)
    shown, lines = table_rows(table)
    said = kestavo_grade(program, ["--mark", "Test 1"], source, os.path.join(work, "graded.csv"))
    written = csv_rows(os.path.join(work, "graded.csv"))
    cells = without_states(shown)
    start = written.index(cells[0])
    # Each cell after its column's header, as a screen reader reads a row.
    expected = [cells[0]] + [
        [spoken(f"{header}: {cell}") for header, cell in
         zip(cells[0], row + [""] * (len(cells[0]) - len(row)))]
        for row in written[start + 1:]]
    if cells != expected:
        fail(f"the table reads {cells}, kestavo-grade wrote {expected}")
    state = shown[0].index("State")
    states = [row[state] for row in shown[1:]]
    if states != ["State: " + s for s in ["full marks", "graded", "graded", "no mark", "excused",
                                          "graded", "date", "graded"]]:
        fail(f"the rows' states read {states}")
    if lines != [f"Line {n}" for n in range(4, 12)]:
        fail(f"the row headers read {lines}")
    print(f"read {len(shown) - 1} rows of {len(shown[0])} columns, as kestavo-grade wrote them")
    return said


def check_announcement(window, said):
    headline = re.search(r'Summary of "Test 1": (.*)', said).group(1)
    figures = re.search(r"percentage: (.*)", said).group(1)
    told = wait_for("the summary told", lambda: find(window, "notification"))
    wanted = f"Graded Test 1: {headline}."
    if not told.name.startswith(wanted) or f"Percentage: {figures}." not in told.name:
        fail(f"told {told.name!r}, not {wanted!r} ... {figures!r}")
    print(f"told: {told.name}")


def toggle_test_2(window):
    marks = find(window, "list", "Mark columns")
    item = next(marks.getChildAtIndex(i) for i in range(marks.childCount)
                if marks.getChildAtIndex(i).name == "Test 2")
    action = item.queryAction()
    action.doAction([action.getName(i) for i in range(action.nActions)].index("Toggle"))
    table = find(window, "table", "Graded class list")
    wait_for("the columns of Test 2", lambda: "Percentage (Test 2)" in table_rows(table)[0][0])
    chosen = [marks.getChildAtIndex(i).name for i in range(marks.childCount)
              if marks.getChildAtIndex(i).getState().contains(pyatspi.STATE_SELECTED)]
    if chosen != ["Test 1", "Test 2"]:
        fail(f"the mark columns selected are {chosen}")
    print("Test 2 toggled on through its list item")


def save_through_the_dialog(window, app_windows, target):
    press(find(window, "push button", "Save…"))
    dialog = wait_for("the save dialog", lambda: find_window("Save the graded class list"))
    name = wait_for("the file name box",
                    lambda: next((node for node in descendants(dialog)
                                  if node.getRoleName() == "text"
                                  and "name" in (node.name or "").lower()), None))
    name.queryEditableText().setTextContents(target)
    save = wait_for("the dialog's Save", lambda: find(dialog, "push button", "Save"))
    press(save)
    wait_for(f"{target} written", lambda: os.path.exists(target), seconds=20)
    print(f"saved {os.path.basename(target)} through the dialog")


def run_one(kestavo, grade, fixture, work, screenshot):
    source = os.path.join(work, os.path.basename(fixture))
    shutil.copy(fixture, source)
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    program = subprocess.Popen([kestavo, source], env=env)
    try:
        title = f"{os.path.basename(source)} - Class list - Kestavo 1.0"
        window = wait_for("the class-list window", lambda: find_window(title))
        print(f"found window '{window.name}' ({window.getRoleName()})")
        said = compare_table(window, grade, source, work)
        check_announcement(window, said)
        toggle_test_2(window)
        suffix = os.path.splitext(source)[1]
        if screenshot and suffix == ".xlsx":
            time.sleep(0.5)  # the table drawn
            extents = window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            subprocess.run(["import", "-window", "root", "-crop",
                            f"{extents.width}x{extents.height}+{extents.x}+{extents.y}",
                            "+repage", screenshot], check=True)
            print(f"saved {screenshot}")
        mine = os.path.join(work, f"view{suffix}")
        save_through_the_dialog(window, None, mine)
        theirs = os.path.join(work, f"grade{suffix}")
        kestavo_grade(grade, ["--mark", "Test 1", "--mark", "Test 2"], source, theirs)
        if workbook_parts(mine) != workbook_parts(theirs):
            fail(f"{mine} differs from kestavo-grade's {theirs}")
        print(f"{os.path.basename(mine)} holds what kestavo-grade writes")
    finally:
        program.terminate()
        try:
            program.wait(5)
        except subprocess.TimeoutExpired:
            program.kill()


def main():
    if len(sys.argv) not in (4, 6) or (len(sys.argv) == 6 and sys.argv[4] != "--screenshot"):
        sys.exit(__doc__)
    signal.alarm(TIMEOUT_SECONDS)  # stops by itself, whatever happens
    kestavo, grade, fixtures = sys.argv[1:4]
    screenshot = sys.argv[5] if len(sys.argv) == 6 else None
    with tempfile.TemporaryDirectory() as work:
        for name in ("class.csv", "class.xlsx", "class.ods"):
            run_one(kestavo, grade, os.path.join(fixtures, name), work, screenshot)
    print("PASS")


if __name__ == "__main__":
    main()
