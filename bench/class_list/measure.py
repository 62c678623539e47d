#!/usr/bin/env python3
"""kestavo-grade's whole runs beside the I/O floor and beside its peers.

Generates class lists as exam boards keep them (a quoted name, an id, a
mark from 0 to 40 in tenths and a full-mark column, CR LF) of 10^6 and
10^7 rows, one of 10^7 rows where every mark differs, and lists of 10^6
and 10^7 rows with five mark columns ("Test 1" to "Test 5", each in tenths
of the one "Out of"). Runs
kestavo-grade on each, its output going to /dev/null, alternating with the
floor (bench/class_list/io_floor: the file read in blocks, one constant
field appended to each line, written), and prints the medians, the ratio to
the floor and the peak memory. Then, on 10^6 rows, the same grading done by
Miller (`mlr put`, where it is installed) and by Python's csv module, each
set beside kestavo-grade's and the floor's medians on that list.

Peak memory is measured by bench/class_list/peak_memory, which starts each
program from a small process of its own: a child forked from this script
would count the script's own memory too.

usage: measure.py KESTAVO-GRADE IO-FLOOR PEAK-MEMORY [RUNS]
       measure.py --write-list usual|differs|five ROWS PATH
"""
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

FIRST = ["Chinedu", "Wei", "Ann", "Jonas", "Priya", "Mateo", "Aiko", "Fatima", "Olu", "Sven"]
LAST = ["Okafor", "Li", "Smith", "Berg", "Sharma", "Garcia", "Sato", "Khan", "Adeyemi", "Holm"]
GRADE = ["kestavo-grade", "--full-mark-column", "Out of"]
TESTS = [f"Test {i}" for i in range(1, 6)]
GRADE_FIVE = GRADE + [option for test in TESTS for option in ("--mark", test)]

# The usual scale, A+ down to D, then F: lowest mark, letter, CGPA, comment, class.
SCALE = [(97, "A+", "4.00", "Excellent", "First Class"), (90, "A", "4.00", "Excellent", "First Class"),
         (87, "A-", "3.70", "Very Good", "First Class"), (83, "B+", "3.30", "Good", "First Class"),
         (80, "B", "3.00", "Good", "First Class"), (77, "B-", "2.70", "Good", "Second Class"),
         (73, "C+", "2.30", "Fair", "Third Class"), (70, "C", "2.00", "Fair", "Third Class"),
         (67, "C-", "1.70", "Fair", "No Class"), (63, "D+", "1.30", "Passing", "No Class"),
         (60, "D", "1.00", "Passing", "No Class"), (None, "F", "0.00", "Fail", "No Class")]

PYTHON_GRADER = """
import csv, sys
SCALE = %r
with open(sys.argv[1], newline="") as f:
    rows = csv.reader(f)
    out = csv.writer(sys.stdout, lineterminator="\\r\\n")
    out.writerow(next(rows) + ["Percentage", "Grade", "CGPA", "Comment", "Class"])
    for row in rows:
        p = float("%%.15g" %% (float("%%.15g" %% (float(row[2]) / float(row[3]))) * 100))
        for lowest, *texts in SCALE:
            if lowest is None or p >= lowest:
                break
        out.writerow(row + ["%%.15g %%%%" %% round(p, 2)] + texts)
""" % (SCALE,)


def miller_cascade():
    """The same grading as a Miller DSL expression: 15-digit steps, the cascade."""
    bodies = [f'$Grade = "{letter}"; $CGPA = "{cgpa}"; $Comment = "{comment}"; $Class = "{klass}"'
              for _, letter, cgpa, comment, klass in SCALE]
    tests = [f"(p >= {lowest}) {{ {body} }}" for (lowest, *_), body in zip(SCALE, bodies) if lowest]
    return ('p = float(fmtnum(float(fmtnum($Mark / ${Out of}, "%.15lg")) * 100, "%.15lg")); '
            '$Percentage = fmtnum(roundm(p, 0.01), "%.15lg") . " %"; '
            f"if {' elif '.join(tests)} else {{ {bodies[-1]} }}")


def write_list(path, rows, kind="usual"):
    """A class list of `rows` rows: "usual", "differs" (every mark different) or "five" columns."""
    rng = random.Random(7)
    with open(path, "w", newline="") as f:
        tests = ",".join(TESTS) if kind == "five" else "Mark"
        f.write(f"Name,Student ID,{tests},Out of\r\n")
        lines = []
        for i in range(rows):
            if kind == "differs":
                marks = f"{i * 40 / rows:.9f}"
            else:
                marks = ",".join(f"{rng.randrange(0, 401) / 10:g}"
                                 for _ in range(5 if kind == "five" else 1))
            lines.append(f'"{rng.choice(LAST)}, {rng.choice(FIRST)}",S{i:08d},{marks},40\r\n')
            if len(lines) == 100_000:
                f.write("".join(lines))
                lines = []
        f.write("".join(lines))


PEAK_MEMORY = None  # the program that tells a run's peak memory


def timed(command):
    """Seconds and peak resident KiB of one run, its output to /dev/null."""
    with open(os.devnull, "wb") as sink:
        started = time.perf_counter()
        done = subprocess.run([PEAK_MEMORY, *command], stdout=sink, stderr=subprocess.PIPE)
        seconds = time.perf_counter() - started
    if done.returncode != 0:
        sys.exit(f"measure: {command[0]} failed: {done.stderr.decode(errors='replace')}")
    return seconds, int(done.stderr.decode().rsplit("peak ", 1)[1])


def paired(commands, runs):
    """Each command run `runs` times, alternating; median seconds and peak KiB."""
    times = {name: [] for name in commands}
    peaks = {name: [] for name in commands}
    for _ in range(runs):
        for name, command in commands.items():
            seconds, peak = timed(command)
            times[name].append(seconds)
            peaks[name].append(peak)
    return ({name: statistics.median(t) for name, t in times.items()},
            {name: max(p) for name, p in peaks.items()})


def main():
    global PEAK_MEMORY
    if len(sys.argv) == 5 and sys.argv[1] == "--write-list":
        write_list(sys.argv[4], int(sys.argv[3]), sys.argv[2])
        return
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    grade, floor, PEAK_MEMORY = sys.argv[1:4]
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 7
    with tempfile.TemporaryDirectory() as work:
        lists = [("10^6 rows", 10**6, "usual", runs), ("10^7 rows", 10**7, "usual", max(3, runs // 2)),
                 ("10^7 rows, every mark differs", 10**7, "differs", max(3, runs // 2)),
                 ("10^6 rows, five mark columns", 10**6, "five", runs),
                 ("10^7 rows, five mark columns", 10**7, "five", max(3, runs // 2))]
        million = None
        first = None  # kestavo-grade's and the floor's medians on 10^6 rows
        for name, rows, kind, count in lists:
            path = os.path.join(work, f"{rows}-{kind}.csv")
            write_list(path, rows, kind)
            million = million or path
            size = os.path.getsize(path) / 1e6
            options = GRADE_FIVE if kind == "five" else GRADE
            seconds, peaks = paired({"grade": [grade, *options[1:], path], "floor": [floor, path]},
                                    count)
            if kind == "usual":
                first = first or seconds
            ratio = seconds["grade"] / seconds["floor"]
            print(f"{name} ({size:.0f} MB, {count} runs each, medians):")
            print(f"  kestavo-grade {seconds['grade']:.3f} s ({seconds['grade'] / rows * 1e9:.0f} ns a row),"
                  f" floor {seconds['floor']:.3f} s ({seconds['floor'] / rows * 1e9:.0f} ns a row),"
                  f" ratio {ratio:.2f}x")
            print(f"  peak memory: kestavo-grade {peaks['grade'] / 1024:.2f} MiB,"
                  f" floor {peaks['floor'] / 1024:.2f} MiB")
            if path != million:
                os.unlink(path)
        # The peers take seconds each and run on their own. Their ratios are
        # to kestavo-grade's and the floor's medians above, of more runs than
        # three wedged between the peers' would give.
        peers = {"python": [sys.executable, "-c", PYTHON_GRADER, million]}
        if shutil.which("mlr"):
            peers["miller"] = ["mlr", "--icsv", "--ocsv", "put", miller_cascade(),
                               million]
        else:
            print("Miller (mlr) is not installed: left out")
        peer_runs = max(3, runs // 2)
        seconds, peaks = paired(peers, peer_runs)
        print(f"peers on 10^6 rows ({peer_runs} runs each, medians; kestavo-grade and"
              f" the floor as above):")
        for name in peers:
            print(f"  {name:8} {seconds[name]:7.3f} s  {seconds[name] / first['grade']:6.2f}x"
                  f" kestavo-grade  {seconds[name] / first['floor']:6.1f}x the floor"
                  f"  peak {peaks[name] / 1024:8.1f} MiB")


if __name__ == "__main__":
    main()
