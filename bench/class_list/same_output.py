#!/usr/bin/env python3
"""Two builds of kestavo-grade, the same output: every list of the fuzz
corpus and the benchmark's lists, under several sets of options, compared
byte for byte (output, standard error, exit status).

usage: same_output.py OLD-KESTAVO-GRADE NEW-KESTAVO-GRADE CORPUS-DIR [LIST.csv ...]
"""
import os
import subprocess
import sys
import tempfile

OPTION_SETS = [
    ["--full-mark", "100"],
    ["--full-mark", "40", "--mark", "2"],
    ["--full-mark-column", "3", "--mark", "2", "--no-header"],
    ["--full-mark-column", "Out of", "--summary"],
    ["--full-mark", "7,5", "--decimal-comma", "--mark", "2", "--summary"],
    ["--full-mark", "100", "--delimiter", ";", "--mark", "2", "--mark", "1", "--missing-as-zero"],
]


def run(program, args, path, out):
    done = subprocess.run([program, *args, "-o", out, path], capture_output=True)
    data = open(out, "rb").read() if os.path.exists(out) else None
    if os.path.exists(out):
        os.unlink(out)
    return done.returncode, done.stdout, done.stderr, data


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    old, new, corpus = sys.argv[1:4]
    lists = sys.argv[4:]
    counts = {"compared": 0, "differ": 0}
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, "out.csv")

        def compare(path, name):
            for args in OPTION_SETS:
                counts["compared"] += 1
                if run(old, args, path, out) != run(new, args, path, out):
                    counts["differ"] += 1
                    print(f"differs: {name} {' '.join(args)}")

        for name in sorted(os.listdir(corpus)):
            path = os.path.join(work, "list.csv")
            with open(os.path.join(corpus, name), "rb") as f:
                open(path, "wb").write(f.read()[1:])
            compare(path, name)
        for each in lists:
            compare(each, each)
    print(f"{counts['compared']} runs compared, {counts['differ']} differ")
    sys.exit(1 if counts["differ"] else 0)


if __name__ == "__main__":
    main()
