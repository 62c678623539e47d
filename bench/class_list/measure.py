#!/usr/bin/env python3
"""kestavo-grade's whole runs beside EvaluateGrading in a loop.

Generates a class list of a million rows (and one of a thousand), runs
kestavo-grade on it several times with its output going to /dev/null,
alternating with the in-memory loop over the same rows, and prints the
medians: seconds, rows and megabytes per second, the ratio, and the peak
memory of a million rows beside that of a thousand.

usage: measure.py KESTAVO-GRADE GRADING-LOOP [RUNS]
"""
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

FULL_MARK = "100"
FIRST = ["Chinedu", "Wei", "Ann", "Jonas", "Priya", "Mateo", "Aiko", "Fatima", "Olu", "Sven"]
LAST = ["Okafor", "Li", "Smith", "Berg", "Sharma", "Garcia", "Sato", "Khan", "Adeyemi", "Holm"]


def write_list(path, rows):
    rng = random.Random(7)
    with open(path, "w", newline="") as f:
        f.write("Name,Student ID,Mark\r\n")
        for i in range(rows):
            name = f'"{rng.choice(LAST)}, {rng.choice(FIRST)}"'
            mark = f"{rng.randrange(0, 1001) / 10:g}"
            f.write(f"{name},S{i:07d},{mark}\r\n")


def whole_run(program, path):
    with open(os.devnull, "wb") as sink:
        started = time.perf_counter()
        child = subprocess.Popen([program, "--mark", "Mark", "--full-mark", FULL_MARK, path],
                                 stdout=sink)
        _, status, usage = os.wait4(child.pid, 0)
        seconds = time.perf_counter() - started
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"measure: {program} failed")
    return seconds, usage.ru_maxrss


def loop_run(program, path):
    out = subprocess.run([program, path, FULL_MARK], capture_output=True, text=True, check=True)
    return float(out.stdout)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    grade, loop = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 7
    with tempfile.TemporaryDirectory() as work:
        big, small = os.path.join(work, "million.csv"), os.path.join(work, "thousand.csv")
        write_list(big, 1_000_000)
        write_list(small, 1_000)
        megabytes = os.path.getsize(big) / 1e6
        whole, looped, peak = [], [], []
        for _ in range(runs):
            seconds, kilobytes = whole_run(grade, big)
            whole.append(seconds)
            peak.append(kilobytes)
            looped.append(loop_run(loop, big))
        small_peak = statistics.median(whole_run(grade, small)[1] for _ in range(runs))
    w, l = statistics.median(whole), statistics.median(looped)
    print(f"kestavo-grade, 10^6 rows ({megabytes:.1f} MB): {w:.3f} s, "
          f"{1e6 / w / 1e6:.2f} million rows/s, {megabytes / w:.0f} MB/s")
    print(f"EvaluateGrading in a loop, same rows:   {l:.3f} s")
    print(f"ratio {w / l:.3f}x   ({runs} runs each, medians)")
    big_peak = statistics.median(peak)
    print(f"peak memory: 10^6 rows {big_peak / 1024:.2f} MiB, 10^3 rows {small_peak / 1024:.2f} MiB, "
          f"difference {(big_peak - small_peak) / 1024:.2f} MiB")


if __name__ == "__main__":
    main()
