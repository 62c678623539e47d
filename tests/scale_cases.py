"""Scales as the database and Python take them, by a preset's name or a
scale file's text, and what kestavo-grade --scale makes of the same: its
graded rows and its failures' words, the expected values of their tests."""

import csv
import pathlib
import subprocess

# A scale of its own: five grades with points (by a name of its own),
# comments and classes, in no order, with decimal commas and ";", and a
# rounding rule of its own.
OWN_SCALE = """Grade;Lowest mark;Grade point;Comment;Class
Merit;72,5;3,5;"Good; steady";Upper
Distinction;85;4;Outstanding;Upper
Pass;50;2;Passed;Lower
Condoned;45;1;"Passed, just";Lower
Fail;0;0;Failed;None
Rounding;half-up:1
"""

# (scale, rounding): a preset, a preset with a rule over its own, a preset
# whose own rule cuts after one place, the window's by name, a file's text.
SCALES = [("uk-honours", None), ("us-4.0", "half-up:0"), ("germany", None),
          ("kestavo", "down:0"), (OWN_SCALE, None)]

# (scale, rounding) that kestavo-grade refuses.
BAD_SCALES = [
    ("uk-honour", None),
    ("uk-honours", "half-up:7"),
    ("Grade,Lowest mark,Points\nPass,fifty,1\nFail,0,0\n", None),
    ("Grade,Lowest mark\nHigh,50\nLow,10\n", None),
    ("Grade,Lowest mark\nPass,50\nFail,0\nRounding,up\n", None),
    ("Grade,Lowest mark\nPass,50\nPass,0\n", None),
]

# Marks at the edges of the scales' grades under their rules, with others.
EDGE_MARKS = ["29", "28.998", "28.99", "34", "33.998", "33.99", "34.8", "20", "19.99", "19.98",
              "18", "17.98", "24", "23.99", "28.98", "28.978", "0", "40", "44", "-2"]


def scale_option(tmp_path, scale):
    """kestavo-grade's --scale for a scale text: a preset's name, or a file."""
    if "\n" not in scale:
        return scale
    path = pathlib.Path(tmp_path) / "scale.csv"
    path.write_text(scale, encoding="utf-8")
    return str(path)


def options(tmp_path, scale, rounding):
    return ["--scale", scale_option(tmp_path, scale)] + (["--rounding", rounding] if rounding
                                                          else [])


def failure_words(grade, tmp_path, scale, rounding):
    """kestavo-grade's words for a scale it refuses, in one line, the file
    named as a scale's text is named."""
    given = options(tmp_path, scale, rounding)
    run = subprocess.run([grade, *given, "--print-scale"], capture_output=True, text=True)
    assert run.returncode == 2 and run.stderr.startswith("kestavo-grade: "), run.stderr
    words = " ".join(run.stderr[len("kestavo-grade: "):].split())
    return words.replace(given[1], "the scale") if "\n" in scale else words


def graded_rows(grade, tmp_path, rows, scale, rounding):
    """kestavo-grade --scale on (mark, full mark) rows: each row's five
    results, None where the scale has no such column or the cell is empty."""
    listed = pathlib.Path(tmp_path) / "class.csv"
    with open(listed, "w", newline="") as out:
        writer = csv.writer(out, lineterminator="\n")
        writer.writerow(["Student", "Mark", "Full"])
        writer.writerows((f"S{i}", m, f) for i, (m, f) in enumerate(rows))
    graded = pathlib.Path(tmp_path) / "graded.csv"
    # Exit 1: rows not graded, or outside the full mark, which the rows hold.
    run = subprocess.run([grade, "-q", "--full-mark-column", "Full", "-o", str(graded),
                          *options(tmp_path, scale, rounding), str(listed)])
    assert run.returncode in (0, 1)
    with open(graded, newline="") as results:
        table = list(csv.reader(results))
    place = {"Percentage": 0, "Grade": 1, "Comment": 3, "Class": 4}
    slots = [place.get(name, 2) for name in table[0][3:]]
    shown = []
    for row in table[1:]:
        five = [None] * 5
        for slot, cell in zip(slots, row[3:]):
            five[slot] = cell or None
        shown.append(tuple(five))
    return shown
