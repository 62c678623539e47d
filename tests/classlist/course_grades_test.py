#!/usr/bin/python3
"""kestavo-grade with scales of any shape, presets, rounding rules and course
totals, as a user runs it: the totals of random courses against a reference
written with Python's fractions module, the presets and the scale files'
messages, and the workbooks' result columns.

usage: course_grades_test.py PROGRAM [ROWS]

ROWS (default 100000) is how many random rows the differential test grades,
in runs of 5000, each with weights, full marks, dropped quizzes and a
rounding rule of its own.
"""
import csv
import io
import os
import random
import subprocess
import sys
import tempfile
import unittest
import zipfile
from fractions import Fraction

PROGRAM = None
ROWS = 100000
CSV_ONLY = bool(os.environ.get("KESTAVO_GRADE_CSV_ONLY"))
EMULATOR = os.environ.get("KESTAVO_GRADE_EMULATOR")


def run(args, stdin=b"", cwd=None):
    command = ([EMULATOR] if EMULATOR else []) + [PROGRAM] + args
    done = subprocess.run(command, input=stdin, capture_output=True, cwd=cwd, timeout=300)
    err = done.stderr.replace(b"\r\n", b"\n").decode(errors="replace")
    return done.returncode, done.stdout.decode(errors="replace"), err


# ---------------------------------------------------------------------------
# The reference: a course total in fractions, rounded as each rule says.

EXCUSED = ("EX", "Excused", "exc")
MISSING = ("", "absent")


def rounded(value, rule):
    """The decimal text of a Fraction rounded by "half-up:N", "half-even:N"
    or "down:N": halves away from zero, halves to even, towards zero."""
    kind, places = rule.split(":")
    places = int(places)
    scaled = value * 10 ** places
    magnitude = abs(scaled)
    whole = magnitude.numerator // magnitude.denominator
    rest = magnitude - whole
    if kind == "half-up" and rest >= Fraction(1, 2):
        whole += 1
    if kind == "half-even" and (rest > Fraction(1, 2) or (rest == Fraction(1, 2) and whole % 2)):
        whole += 1
    digits = str(whole).rjust(places + 1, "0")
    text = digits[:len(digits) - places] + ("." + digits[len(digits) - places:] if places else "")
    negative = scaled < 0 and whole != 0
    return ("-" if negative else "") + text, Fraction(whole if not negative else -whole,
                                                      10 ** places)


def window_shown(value):
    """The window's rule: the percentage to 15 significant digits, shown
    rounded half to even to two places (on the double's exact value)."""
    fifteen = float("%.15g" % float(value))
    shown = round(fifteen, 2)
    if shown == 0:
        return "0", fifteen
    text = repr(shown)
    if text.endswith(".0"):
        text = text[:-2]
    return text, fifteen


def reference_total(cells, weights, fulls, groups, drops, missing_excused):
    """The total of one row as a Fraction percentage; None for none."""
    parts = []
    marked = False
    for i, cell in enumerate(cells):
        if cell in EXCUSED:
            continue
        if cell in MISSING:
            if not missing_excused:
                parts.append((i, Fraction(0)))
            continue
        marked = True
        parts.append((i, Fraction(cell) / Fraction(fulls[i])))
    if not marked:
        return None
    dropped = set()
    for group, count in enumerate(drops):
        members = sorted((p for p in parts if groups[p[0]] == group), key=lambda p: (p[1], p[0]))
        for p in members[:min(count, len(members) - 1)]:
            dropped.add(p[0])
    kept = [p for p in parts if p[0] not in dropped]
    weight = sum(Fraction(weights[i]) for i, _ in kept)
    return sum(Fraction(weights[i]) * f for i, f in kept) / weight * 100


def reference_texts(total, rule):
    """The Total and Grade cells of a row: pass-fail at 50."""
    if total is None:
        return "", ""
    if rule == "exact":
        text, graded = window_shown(total)
    else:
        text, graded = rounded(total, rule)
    return text + " %", "Pass" if graded >= 50 else "Fail"


def decimal_text(rng, low, high, places):
    value = Fraction(rng.randint(int(low * 10 ** places), int(high * 10 ** places)), 10 ** places)
    text = format(float(value), "." + str(places) + "f")
    return text.rstrip("0").rstrip(".") if "." in text else text


class Differential(unittest.TestCase):
    def test_totals_match_a_reference_in_fractions(self):
        rng = random.Random(20240229)
        runs = max(1, ROWS // 5000)
        compared = 0
        with tempfile.TemporaryDirectory() as work:
            for run_number in range(runs):
                components = rng.randint(1, 6)
                names = ["Quiz %d" % (i + 1) if i < 3 else "Test %d" % (i - 2)
                         for i in range(components)]
                weights = [rng.choice([str(rng.randint(1, 100)), decimal_text(rng, 0.001, 50, 3)])
                           for _ in names]
                weights = [w if Fraction(w) > 0 else "1" for w in weights]
                fulls = [rng.choice(["10", "20", "40", "7.5", "0.3", "150", "33.33"])
                         for _ in names]
                drops, groups = [], [None] * components
                if components > 1 and rng.random() < 0.7:
                    drops = [rng.randint(1, 3)]
                    groups = [0 if name.startswith("Quiz") else None for name in names]
                missing_excused = rng.random() < 0.3
                rule = rng.choice(["exact"] + ["%s:%d" % (kind, places)
                                               for kind in ("half-up", "half-even", "down")
                                               for places in range(7)])
                rows = []
                for _ in range(5000):
                    row = []
                    for full in fulls:
                        draw = rng.random()
                        if draw < 0.04:
                            row.append(rng.choice(EXCUSED))
                        elif draw < 0.08:
                            row.append(rng.choice(MISSING))
                        else:
                            high = float(Fraction(full)) * 1.1
                            row.append(decimal_text(rng, -high / 10, high, rng.randint(0, 4)))
                    rows.append(row)
                path = os.path.join(work, "course.csv")
                with open(path, "w", newline="") as f:
                    writer = csv.writer(f, lineterminator="\n")
                    writer.writerow(["Name"] + names)
                    for i, row in enumerate(rows):
                        writer.writerow(["S%d" % i] + row)
                args = ["--scale", "pass-fail", "--rounding", rule, "-q", path]
                for name, weight, full in zip(names, weights, fulls):
                    args += ["--weight", "%s=%s" % (name, weight), "--full-mark", full]
                if drops:
                    args += ["--drop-lowest", "Quiz*=%d" % drops[0]]
                if missing_excused:
                    args.append("--missing-as-excused")
                code, out, err = run(args)
                self.assertEqual((code, err), (0, ""), args)
                graded = list(csv.reader(io.StringIO(out)))[1:]
                self.assertEqual(len(graded), len(rows))
                wrong = []
                for row, result in zip(rows, graded):
                    total = reference_total(row, weights, fulls, groups, drops, missing_excused)
                    expected = reference_texts(total, rule)
                    if tuple(result[-2:]) != expected:
                        wrong.append((row, result[-2:], expected))
                    compared += 1
                self.assertEqual(wrong[:5], [], "run %d: %s" % (run_number, args))
        self.assertEqual(compared, runs * 5000)


# ---------------------------------------------------------------------------
# The command line.

COURSE = ("Name,Quiz 1,Quiz 2,Quiz 3,Midterm,Final\n"
          "Out of,10,10,10,50,100\n"
          "Ann,8,6,9,EX,72\n"
          "Bob,10,EX,5,40,85\n"
          "Cy,absent,7,7,25,50\n"
          "Dee,EX,EX,EX,EX,EX\n")
WEIGHTS = ["--weight", "Quiz 1=10", "--weight", "Quiz 2=10", "--weight", "Quiz 3=10",
           "--weight", "Midterm=30", "--weight", "Final=40", "--drop-lowest", "Quiz*=1"]


class CommandLine(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.dir.cleanup()

    def file(self, name, text):
        path = os.path.join(self.dir.name, name)
        with open(path, "w", newline="", encoding="utf-8") as f:
            f.write(text)
        return path

    def test_list_scales_names_each_preset_and_its_source(self):
        code, out, err = run(["--list-scales"])
        self.assertEqual((code, err), (0, ""))
        names = [line.split(":")[0] for line in out.splitlines()]
        self.assertEqual(names, ["kestavo", "us-4.0", "uk-honours", "india-10", "germany",
                                 "france-20", "australia", "nigeria-5", "bangladesh-gpa",
                                 "pass-fail"])
        for line in out.splitlines():
            self.assertIn("; source: ", line)

    def test_each_preset_printed_grades_as_the_preset(self):
        marks = "".join("S%d,%s\n" % (i, m) for i, m in enumerate(
            ["100", "97", "92.5", "85", "79.995", "70", "64.99", "50", "49.999", "33", "0", ""]))
        stdin = ("Name,Mark\n" + marks).encode()
        for preset in [line.split(":")[0] for line in run(["--list-scales"])[1].splitlines()]:
            for rounding in ([], ["--rounding", "half-up:1"]):
                with self.subTest(preset=preset, rounding=rounding):
                    code, printed, err = run(["--scale", preset, "--print-scale"] + rounding)
                    self.assertEqual((code, err), (0, ""))
                    path = self.file("printed.csv", printed)
                    by_preset = run(["--scale", preset, "--full-mark", "100"] + rounding, stdin)
                    by_file = run(["--scale", path, "--full-mark", "100"], stdin)
                    self.assertEqual(by_file, by_preset)
                    self.assertEqual(run(["--scale", path, "--print-scale"])[1], printed)

    def test_presets_give_their_columns(self):
        stdin = b"Name,Mark\nAnn,72\n"
        cases = {
            "kestavo": ("Percentage,Grade,CGPA,Comment,Class", "72 %,C,2.00,Fair,Third Class"),
            "us-4.0": ("Percentage,Grade,GPA", "72 %,C-,1.7"),
            "uk-honours": ("Percentage,Grade,Comment", "72 %,First,First-Class Honours"),
            "india-10": ("Percentage,Grade,Grade point,Comment", "72 %,A,8,Very Good"),
            "germany": ("Percentage,Grade,Comment", '72.0 %,"2,7",befriedigend'),
            "france-20": ("Percentage,Grade", "72 %,Bien"),
            "australia": ("Percentage,Grade,Comment", "72 %,CR,Credit"),
            "nigeria-5": ("Percentage,Grade,Grade point,Class", "72 %,A,5,First Class"),
            "bangladesh-gpa": ("Percentage,Grade,Grade point", "72 %,A,4.00"),
            "pass-fail": ("Percentage,Grade", "72 %,Pass"),
        }
        for preset, (header, row) in cases.items():
            with self.subTest(preset=preset):
                code, out, err = run(["--scale", preset, "--full-mark", "100"], stdin)
                self.assertEqual((code, err), (0, ""))
                self.assertEqual(out, "Name,Mark,%s\nAnn,72,%s\n" % (header, row))

    def test_a_scale_file_that_is_wrong_is_one_line_naming_its_row(self):
        cases = [
            ("Grade,Lowest mark,Points\nA,90,4\n,50,2\nF,0,0\n", "line 3: the row names no grade"),
            ("Grade,Lowest mark\nPass,50\npass,60\nFail,0\n",
             'line 3: "pass" is given a second time'),
            ("Grade,Lowest mark\nPass,fifty\nFail,0\n",
             'line 2: the lowest mark of "Pass", "fifty", is not a number'),
            ("Grade,Lowest mark\nPass,1e999\nFail,0\n",
             'line 2: the lowest mark of "Pass", "1e999", is beyond the range of numbers'),
            ("Grade,Lowest mark\nPass,50\nFail,0\nWorse,-1\n",
             'line 4: the lowest mark of "Worse", "-1", is below 0, where the bottom grade '
             "starts"),
            ("Grade,Lowest mark,GPA\nPass,50,x\nFail,0,0\n",
             'line 2: the points of "Pass", "x", are not a number'),
            ("Grade,Lowest mark\nPass,50\nGood,50.0\nFail,0\n",
             'line 3: "Good" has the lowest mark of "Pass", "50.0", so that one of them could '
             "never be given"),
            ("Grade,Lowest mark\nPass,50\nFail,0\nRounding,half-up\n",
             'line 4: "half-up" is no rounding rule; give exact, half-up:N, half-even:N or '
             "down:N, with N from 0 to 6"),
        ]
        for text, message in cases:
            with self.subTest(message=message):
                path = self.file("scale.csv", text)
                self.assertEqual(run(["--scale", path, "--full-mark", "1"], b"Name,Mark\nA,1\n"),
                                 (2, "", "kestavo-grade: %s, %s\n" % (path, message)))
        path = self.file("scale.csv", "Grade,Lowest mark\nPass,50\nFail,10\n")
        self.assertEqual(run(["--scale", path, "--print-scale"]),
                         (2, "", "kestavo-grade: %s: no grade has the lowest mark 0; a scale's "
                                 "bottom grade starts at 0, and takes every mark below the others\n"
                          % path))
        self.assertEqual(run(["--scale", "nowhere", "--print-scale"]),
                         (2, "", 'kestavo-grade: --scale "nowhere" names no preset and no file; '
                                 "--list-scales lists the presets\n"))
        code, _, err = run(["--rounding", "half-up:7", "--print-scale"])
        self.assertEqual((code, err), (2, 'kestavo-grade: --rounding takes exact, half-up:N, '
                                          'half-even:N or down:N, with N from 0 to 6, not '
                                          '"half-up:7"\n'))

    def test_a_course_total_with_its_summary_and_notes(self):
        course = self.file("course.csv", COURSE)
        summary = os.path.join(self.dir.name, "summary.csv")
        notes = os.path.join(self.dir.name, "notes.csv")
        code, out, err = run(WEIGHTS + ["--summary-csv", summary, "--notes-csv", notes, course])
        self.assertEqual(code, 0, err)
        self.assertEqual(out.splitlines()[2:], [
            "Ann,8,6,9,EX,72,76.33 %,C+,2.30,Fair,Third Class",
            "Bob,10,EX,5,40,85,85 %,B+,3.30,Good,First Class",
            "Cy,absent,7,7,25,50,54.44 %,F,0.00,Fail,No Class",
            "Dee,EX,EX,EX,EX,EX,,,,,"])
        self.assertIn('kestavo-grade: 1 row has no mark in "Quiz 1" (line 5); it counts as 0 in '
                      "its total\n", err)
        self.assertIn('kestavo-grade: 2 rows are excused in "Midterm" (lines 3, 6); it is left '
                      "out of their totals\n", err)
        self.assertIn("kestavo-grade: 1 row has no total (line 6): each of its components is "
                      "excused or missing; its results are left empty\n", err)
        with open(summary) as f:
            figures = list(csv.reader(f))
        self.assertEqual(figures[0], ["Mark column", "Kind", "Name", "Value"])
        self.assertIn(["Total", "grade", "B+", "1"], figures)
        self.assertIn(["Total", "rows", "graded", "3"], figures)
        self.assertIn(["Total", "rows", "excused", "1"], figures)
        self.assertIn(["Total", "percentage", "highest", "85"], figures)
        self.assertEqual({row[0] for row in figures[1:]}, {"Total"})
        with open(notes) as f:
            self.assertIn("5,no mark,Quiz 1,absent\n", f.read())
        # The same with the total's own name, and its rule.
        code, out, err = run(WEIGHTS + ["--total-name", "Course", "--rounding", "down:0", "-q",
                                        course])
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(out.splitlines()[0], "Name,Quiz 1,Quiz 2,Quiz 3,Midterm,Final,Course,"
                                              "Grade,CGPA,Comment,Class")
        self.assertEqual(out.splitlines()[2], "Ann,8,6,9,EX,72,76 %,C+,2.30,Fair,Third Class")

    def test_total_options_that_do_not_go_together(self):
        course = self.file("course.csv", COURSE)
        cases = [
            (WEIGHTS + ["--mark", "Final"],
             "give either --weight or --mark, not both: --weight grades a course total of the "
             "columns it names"),
            (["--drop-lowest", "Quiz*=1", "--full-mark", "10"], "--drop-lowest goes with --weight"),
            (["--missing-as-excused", "--full-mark", "10"],
             "--missing-as-excused goes with --weight"),
            (WEIGHTS + ["--drop-lowest", "Lab*=1"],
             '--drop-lowest "Lab*" matches none of the columns of --weight'),
            (["--weight", "Final=heavy"],
             '--weight takes COLUMN=W, W a number above 0 such as 30 or 2.5, not "Final=heavy"'),
        ]
        for args, message in cases:
            with self.subTest(message=message):
                out = os.path.join(self.dir.name, "out.csv")
                self.assertEqual(run(args + ["-o", out, course]),
                                 (2, "", "kestavo-grade: " + message +
                                  "\nkestavo-grade: run with --help for the options\n"))
                self.assertFalse(os.path.exists(out))

    @unittest.skipIf(CSV_ONLY, "a CSV-only build")
    def test_workbooks_hold_the_scales_columns_as_numbers(self):
        import openpyxl
        course = self.file("course.csv", COURSE)
        out = os.path.join(self.dir.name, "graded.xlsx")
        code, _, err = run(WEIGHTS + ["--scale", "us-4.0", "--rounding", "half-up:3", "-q", "-o",
                                      out, course])
        self.assertEqual((code, err), (0, ""))
        sheet = openpyxl.load_workbook(out)["Graded"]
        rows = list(sheet.iter_rows(values_only=True))
        self.assertEqual(rows[0][6:], ("Total", "Grade", "GPA"))
        self.assertEqual(rows[2][6:], (0.76333, "C", 2.0))
        self.assertEqual(sheet.cell(3, 7).number_format, "0.000 %")
        self.assertEqual(sheet.cell(3, 9).number_format, "0.0")
        self.assertEqual(rows[5][6:], (None, None, None))
        # Two mark columns of a scale of two result columns each, side by side.
        two = self.file("two.csv", "Name,A,B\nAnn,40,60\n")
        code, _, err = run(["--mark", "A", "--mark", "B", "--full-mark", "100", "--scale",
                            "pass-fail", "-o", out, two])
        self.assertEqual((code, err), (0, ""))
        pair = list(openpyxl.load_workbook(out)["Graded"].iter_rows(values_only=True))
        self.assertEqual(pair[0], ("Name", "A", "B", "Percentage (A)", "Grade (A)",
                                   "Percentage (B)", "Grade (B)"))
        self.assertEqual(pair[1], ("Ann", 40, 60, 0.4, "Fail", 0.6, "Pass"))
        code, _, err = run(WEIGHTS + ["--scale", "us-4.0", "--rounding", "half-up:3", "-q", "-o",
                                      out, course])
        self.assertEqual((code, err), (0, ""))
        summary = openpyxl.load_workbook(out)["Summary"]
        labels = [row[0] for row in summary.iter_rows(values_only=True)]
        self.assertIn("D+", labels)
        self.assertNotIn("Class", labels)  # a scale without classes has no such block
        ods = os.path.join(self.dir.name, "graded.ods")
        code, _, err = run(WEIGHTS + ["--scale", "us-4.0", "--rounding", "half-up:3", "-q", "-o",
                                      ods, course])
        self.assertEqual((code, err), (0, ""))
        with zipfile.ZipFile(ods) as z:
            content = z.read("content.xml").decode()
        self.assertIn('style:name="KgPercent3"', content)
        self.assertIn('office:value="0.76333"', content)
        self.assertIn('style:name="KgPoints1"', content)
        self.assertNotIn('style:name="KgPercent4"', content)


def main():
    global PROGRAM, ROWS
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    PROGRAM = sys.argv[1]
    if len(sys.argv) > 2:
        ROWS = int(sys.argv[2])
    unittest.main(argv=sys.argv[:1], verbosity=2)


if __name__ == "__main__":
    main()
