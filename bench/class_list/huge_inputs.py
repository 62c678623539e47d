#!/usr/bin/env python3
"""kestavo-grade on inputs that are huge or never end: the seconds and the
peak memory of each run, the median of several.

- a first line of 40 MB, from a file and from a pipe (the two should take
  the same time: each piece read is scanned once);
- a quoted field of 200 MB, refused at the 64 MiB a row may hold;
- an unterminated quote at the start of a 200 MB list, likewise;
- /dev/zero, refused as binary data at once;
- a line that never ends, from a pipe, refused at 64 MiB.

usage: huge_inputs.py KESTAVO-GRADE [RUNS]
"""
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time

MB = 1 << 20


def timed(program, args, stdin_path=None, pieces=None):
    """Seconds, peak memory in MiB and exit status of one run. The peak is
    taken by time(1): a child of this script would count the script's own
    memory, shared until exec, as its own."""
    stdin = open(stdin_path, "rb") if stdin_path else (subprocess.PIPE if pieces else None)
    started = time.perf_counter()
    child = subprocess.Popen(["/usr/bin/time", "-f", "%M", program, "--full-mark", "100", "-o",
                              os.devnull] + args,
                             stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    feeder = None
    if pieces:
        def feed():
            try:
                for piece in pieces():
                    child.stdin.write(piece)
                child.stdin.close()
            except (BrokenPipeError, ValueError):
                pass
        feeder = threading.Thread(target=feed, daemon=True)
        feeder.start()
    err = child.stderr.read().decode()
    child.wait()
    seconds = time.perf_counter() - started
    if stdin_path:
        stdin.close()
    if feeder:
        feeder.join()
    peak_kb = int(err.strip().splitlines()[-1])
    status = 0 if "exited with non-zero status" not in err else int(err.split("status ")[1].split()[0])
    return seconds, peak_kb / 1024, status


def file_pieces(path):
    with open(path, "rb") as f:
        while piece := f.read(1 << 16):
            yield piece


def pieces_of(head, body, total):
    def pieces():
        yield head
        for _ in range(total // len(body)):
            yield body
    return pieces


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    program = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    with tempfile.TemporaryDirectory() as work:
        long_line = os.path.join(work, "long-first-line.csv")
        with open(long_line, "wb") as f:
            f.write(b"Name,Mark," + b"x" * (40 * MB) + b"\n" + b"Ann,50,\n" * 1000)
        cases = [
            ("40 MB first line, from a file", lambda: timed(program, [long_line])),
            ("40 MB first line, from a pipe",
             lambda: timed(program, [], pieces=lambda: file_pieces(long_line))),
            ("200 MB quoted field, from a pipe",
             lambda: timed(program, [], pieces=pieces_of(b'Name,Mark,Note\nAnn,5,"',
                                                         b"x" * MB, 200 * MB))),
            ("unterminated quote at the start of 200 MB",
             lambda: timed(program, [], pieces=pieces_of(b'"Name,Mark\n', b"Ann,50\n" * 150_000,
                                                         200 * MB))),
            ("/dev/zero", lambda: timed(program, ["/dev/zero"])),
            ("a line that never ends, from a pipe",
             lambda: timed(program, [], pieces=pieces_of(b"Name,Mark\n", b"y" * MB, 1 << 40))),
        ]
        print(f"{'case':45} {'seconds':>8} {'peak MiB':>9} status")
        for name, run in cases:
            results = [run() for _ in range(runs)]
            seconds = statistics.median(r[0] for r in results)
            peak = statistics.median(r[1] for r in results)
            print(f"{name:45} {seconds:8.3f} {peak:9.1f} {results[0][2]}")


if __name__ == "__main__":
    main()
