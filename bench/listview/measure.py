#!/usr/bin/env python3
"""The window's class-list view opening a list of 10^5 rows: as CSV, as
.xlsx (openpyxl) and as .ods (LibreOffice), the rows that
bench/class_list/measure_workbook.py makes, under a row of full marks, so
that the list is graded as it opens.

For each, open_list times the view's core without a window (read in steps
of 10 ms, its choices guessed, graded) and tells the memory it keeps beside
the file's size; open_window does the same in the window on Qt's offscreen
platform, with the longest time the window could not answer. Prints the
medians of RUNS runs.

usage: measure.py OPEN-LIST OPEN-WINDOW [RUNS]
"""
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "class_list"))
from measure_workbook import rows_of  # noqa: E402

ROWS = 100_000


def make_lists(work):
    base = os.path.join(work, f"list{ROWS}")
    with open(base + ".csv", "w", newline="") as f:
        f.write("Name,Student ID,Mark\r\nOut of,,100\r\n")
        for name, sid, mark in rows_of(ROWS):
            f.write(f'"{name}",{sid},{mark:g}\r\n')
    import openpyxl
    book = openpyxl.Workbook(write_only=True)
    sheet = book.create_sheet("Class")
    sheet.append(["Name", "Student ID", "Mark"])
    sheet.append(["Out of", None, 100])
    for row in rows_of(ROWS):
        sheet.append(list(row))
    book.save(base + ".xlsx")
    profile = os.path.join(work, "lo-profile")
    subprocess.run(["soffice", f"-env:UserInstallation=file://{profile}", "--headless",
                    "--convert-to", "ods", "--outdir", work, base + ".csv"],
                   check=True, capture_output=True, timeout=600)
    return base


def figures(command):
    done = subprocess.run(command, capture_output=True, text=True, timeout=600,
                          env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    if done.returncode != 0:
        sys.exit(f"measure: {' '.join(command)} failed: {done.stderr}")
    return {name: float(value) for name, value in
            (line.split() for line in done.stdout.splitlines())}


def medians(command, runs):
    seen = [figures(command) for _ in range(runs)]
    return {name: statistics.median(run[name] for run in seen) for name in seen[0]}


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    open_list, open_window = sys.argv[1:3]
    runs = int(sys.argv[3]) if len(sys.argv) == 4 else 5
    with tempfile.TemporaryDirectory() as work:
        base = make_lists(work)
        print(f"{ROWS} rows, medians of {runs} runs\n")
        print(f"{'list':6} {'MB':>5}  {'core: graded':>12} {'sheets':>7} {'longest step':>12}"
              f" {'kept/file':>9}  {'window: graded':>14} {'longest wait':>12} {'kept/file':>9}")
        for kind in ("csv", "xlsx", "ods"):
            path = f"{base}.{kind}"
            core = medians([open_list, path], runs)
            window = medians([open_window, path], runs)
            print(f"{'.' + kind:6} {os.path.getsize(path) / 1e6:5.2f}  "
                  f"{core['shown_graded_s']:10.3f} s {core['sheets_listed_s']:5.3f} s "
                  f"{core['longest_step_s']:10.3f} s {core['kept_per_file']:8.2f}x  "
                  f"{window['shown_graded_s']:12.3f} s {window['longest_wait_s']:10.3f} s "
                  f"{window['kept_per_file']:8.2f}x")


if __name__ == "__main__":
    main()
