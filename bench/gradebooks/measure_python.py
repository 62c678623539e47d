#!/usr/bin/python3
"""kestavo.grade_many over 10^6 marks beside pandas' pd.cut on the float
percentage (the usual way to grade in a notebook), each the best of ROUNDS
runs, interleaved; and the grades pd.cut gets wrong for a test out of 40
and a quiz out of 18 marked in tenths, against exact arithmetic.

usage: measure_python.py [ROUNDS] (kestavo on PYTHONPATH)"""

import fractions
import random
import sys
import time

import numpy
import pandas

import kestavo

ROWS = 10**6
USUAL = [97, 90, 87, 83, 80, 77, 73, 70, 67, 63, 60]
LETTERS = ["A+", "A", "A-", "B+", "B", "B-", "C+", "C", "C-", "D+", "D", "F"]
BINS = [-numpy.inf] + USUAL[::-1] + [numpy.inf]


def cut(marks, fulls):
    return pandas.cut(marks / fulls * 100, BINS, right=False, labels=LETTERS[::-1])


def exact(mark, full):
    percentage = fractions.Fraction(mark) / fractions.Fraction(full) * 100
    return next((letter for letter, lowest in zip(LETTERS, USUAL) if percentage >= lowest), "F")


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 7
    draw = numpy.random.default_rng(6)
    marks = numpy.round(draw.uniform(0, 40, ROWS), 1)
    fulls = numpy.full(ROWS, 40.0)
    texts = pandas.Series([f"{m:g}" for m in marks])
    runs = {
        "pd.cut on mark / full * 100": lambda: cut(marks, fulls),
        "kestavo.grade_many, float64": lambda: kestavo.grade_many(marks, 40),
        "kestavo.grade_many, texts": lambda: kestavo.grade_many(texts, "40"),
        "kestavo.grade_frame, texts": lambda: kestavo.grade_frame(
            pandas.DataFrame({"Mark": texts}), full_mark=40),
    }
    best = {}
    order = list(runs)
    for _ in range(rounds):
        random.shuffle(order)
        for name in order:
            started = time.perf_counter()
            runs[name]()
            seconds = time.perf_counter() - started
            best[name] = min(seconds, best.get(name, seconds))
    print(f"{ROWS} marks out of 40, best of {rounds}:")
    for name in runs:
        print(f"  {name:<30} {best[name]:.3f} s")
    tenths = [(t / 10, full) for full in (40, 18) for t in range(full * 10 + 1)]
    given = cut(numpy.array([m for m, _ in tenths]), numpy.array([float(f) for _, f in tenths]))
    graded = kestavo.grade_many([m for m, _ in tenths], [f for _, f in tenths])[1]
    for (mark, full), by_cut, by_kestavo in zip(tenths, given, graded):
        right = exact(repr(mark), full)
        if by_cut != right or by_kestavo != right:
            print(f"  {mark:g} of {full}: pd.cut {by_cut}, kestavo {by_kestavo}, exact {right}")


if __name__ == "__main__":
    main()
