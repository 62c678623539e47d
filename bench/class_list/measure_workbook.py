#!/usr/bin/env python3
"""kestavo-grade reading and writing workbooks, beside the same list as CSV.

Makes a class list of 10^5 rows (and one of 10^4) as CSV, as .xlsx (openpyxl)
and as .ods (LibreOffice), and times kestavo-grade on each way in and out:
CSV to CSV (the yardstick), workbook to CSV (reading), CSV to .xlsx
(writing), .xlsx to .xlsx. Prints the medians, the ratio to CSV, and the peak
memory of 10^5 rows beside that of 10^4. Beside each reading, in the same
runs, its floor: the workbook's sheet unzipped by unzip(1) into /dev/null
(the least a reader must do before it reads a cell); beside each writing,
the reading of the same workbook.

usage: measure_workbook.py KESTAVO-GRADE [RUNS]
"""
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

FIRST = ["Chinedu", "Wei", "Ann", "Jonas", "Priya", "Mateo", "Aiko", "Fatima", "Olu", "Sven"]
LAST = ["Okafor", "Li", "Smith", "Berg", "Sharma", "Garcia", "Sato", "Khan", "Adeyemi", "Holm"]


def rows_of(count):
    rng = random.Random(7)
    for i in range(count):
        yield f"{rng.choice(LAST)}, {rng.choice(FIRST)}", f"S{i:07d}", rng.randrange(0, 1001) / 10


def make_lists(work, count):
    base = os.path.join(work, f"list{count}")
    with open(base + ".csv", "w", newline="") as f:
        f.write("Name,Student ID,Mark\r\n")
        for name, sid, mark in rows_of(count):
            f.write(f'"{name}",{sid},{mark:g}\r\n')
    import openpyxl
    book = openpyxl.Workbook(write_only=True)
    sheet = book.create_sheet("Class")
    sheet.append(["Name", "Student ID", "Mark"])
    for row in rows_of(count):
        sheet.append(list(row))
    book.save(base + ".xlsx")
    profile = os.path.join(work, "lo-profile")
    subprocess.run(["soffice", f"-env:UserInstallation=file://{profile}", "--headless",
                    "--convert-to", "ods", "--outdir", work, base + ".csv"],
                   check=True, capture_output=True, timeout=600)
    return base


def whole_run(program, source, output):
    """Seconds, and peak kilobytes as GNU time tells them: a child of this
    Python process would count the process it was forked from."""
    with tempfile.NamedTemporaryFile("r") as peak:
        started = time.perf_counter()
        done = subprocess.run(["/usr/bin/time", "-o", peak.name, "-f", "%M", program,
                               "--full-mark", "100", "-o", output, source],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        seconds = time.perf_counter() - started
        if done.returncode not in (0, 1):
            sys.exit(f"measure_workbook: {program} {source} -> {output} failed")
        return seconds, int(peak.read().split()[-1])


def unzip_run(source, part):
    """Seconds to unzip one part of a workbook into /dev/null."""
    started = time.perf_counter()
    subprocess.run(["unzip", "-p", source, part], stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - started


# The part that holds the cells: openpyxl's sheet, LibreOffice's content.
SHEET_PARTS = {"xlsx": "xl/worksheets/sheet1.xml", "ods": "content.xml"}
FLOORS = {".xlsx -> CSV": "xlsx", ".ods -> CSV": "ods"}
READ_BACK = {"CSV -> .xlsx": ".xlsx -> CSV", ".xlsx -> .xlsx": ".xlsx -> CSV"}


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--make":
        make_lists(sys.argv[2], int(sys.argv[3]))
        return
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    program = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    ways = [("CSV -> CSV", "csv", "csv"), (".xlsx -> CSV", "xlsx", "csv"),
            (".ods -> CSV", "ods", "csv"), ("CSV -> .xlsx", "csv", "xlsx"),
            (".xlsx -> .xlsx", "xlsx", "xlsx")]
    with tempfile.TemporaryDirectory() as work:
        for count in (100_000, 10_000):
            subprocess.run([sys.executable, __file__, "--make", work, str(count)], check=True)
        big, small = os.path.join(work, "list100000"), os.path.join(work, "list10000")
        sizes = {kind: os.path.getsize(f"{big}.{kind}") / 1e6 for kind in ("csv", "xlsx", "ods")}
        results, unzipped = {}, {}
        for _ in range(runs):  # interleaved, so that each way sees the same machine
            for label, source, target in ways:
                out = os.path.join(work, f"out.{target}")
                results.setdefault(label, []).append(whole_run(program, f"{big}.{source}", out))
            for kind, part in SHEET_PARTS.items():
                unzipped.setdefault(kind, []).append(unzip_run(f"{big}.{kind}", part))
        small_peak = {label: whole_run(program, f"{small}.{source}",
                                       os.path.join(work, f"out.{target}"))[1]
                      for label, source, target in ways}
    yardstick = statistics.median(s for s, _ in results["CSV -> CSV"])
    print(f"10^5 rows: CSV {sizes['csv']:.1f} MB, .xlsx {sizes['xlsx']:.1f} MB, "
          f".ods {sizes['ods']:.1f} MB; {runs} runs each, medians")
    medians = {label: statistics.median(s for s, _ in results[label]) for label, _, _ in ways}
    floors = {kind: statistics.median(times) for kind, times in unzipped.items()}
    for kind, part in SHEET_PARTS.items():
        print(f"unzip .{kind:4s} {floors[kind]:7.3f} s  ({part})")
    for label, _, _ in ways:
        seconds = medians[label]
        peak = statistics.median(k for _, k in results[label]) / 1024
        beside = ""
        if label in FLOORS:
            beside = f"  {seconds / floors[FLOORS[label]]:5.2f}x unzipping it"
        elif label in READ_BACK:
            beside = f"  {seconds / medians[READ_BACK[label]]:5.2f}x reading .xlsx"
        print(f"{label:15s} {seconds:7.3f} s  {seconds / yardstick:5.2f}x CSV   "
              f"peak {peak:6.2f} MiB (10^4 rows: {small_peak[label] / 1024:6.2f} MiB){beside}")


if __name__ == "__main__":
    main()
