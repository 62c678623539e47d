#!/usr/bin/python3
"""The kestavo-grade program as a user runs it: exit statuses, what it says
on standard error, standard input and output, the help, the scale, the
summary (output_file_test.py has the output file, runs stopped by signals
among them).

usage: kestavo_grade_test.py PROGRAM VERSION

With KESTAVO_GRADE_EMULATOR set (to the build tree's wine-run), PROGRAM is
the Windows .exe, run through it: there standard error ends its lines with
"\r\n", as Windows writes text, while the graded list is written byte for
byte. With KESTAVO_GRADE_CSV_ONLY set, the build reads CSV only.
"""
import csv
import io
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

import openpyxl

PROGRAM = None
VERSION = None
EMULATOR = os.environ.get("KESTAVO_GRADE_EMULATOR")
WINDOWS = bool(EMULATOR)
CSV_ONLY = bool(os.environ.get("KESTAVO_GRADE_CSV_ONLY"))
CLASS = "Name,Mark\nAnn,80\nBob,2\n"
HEADER = "Percentage,Grade,CGPA,Comment,Class"


def command():
    return [EMULATOR, PROGRAM] if WINDOWS else [PROGRAM]


def messages(stderr):
    """Standard error as text with "\n" line ends: on Windows each line must
    end in "\r\n", and nowhere a bare "\n"."""
    if WINDOWS:
        if stderr.replace(b"\r\n", b"").count(b"\n") or stderr.replace(b"\r\n", b"").count(b"\r"):
            raise AssertionError(f"standard error has line ends other than CRLF: {stderr!r}")
        stderr = stderr.replace(b"\r\n", b"\n")
    return stderr.decode(errors="replace")


def run(args, stdin=b"", cwd=None):
    done = subprocess.run(command() + args, input=stdin, capture_output=True, cwd=cwd, timeout=60)
    return done.returncode, done.stdout.decode(errors="replace"), messages(done.stderr)


class KestavoGrade(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.path = os.path.join(self.dir.name, "class.csv")
        with open(self.path, "w", newline="") as f:
            f.write(CLASS)

    def tearDown(self):
        self.dir.cleanup()

    def file(self, name, text):
        path = os.path.join(self.dir.name, name)
        with open(path, "w", newline="") as f:
            f.write(text)
        return path

    def test_grades_standard_input_to_standard_output(self):
        code, out, err = run(["--full-mark", "3"], CLASS.encode())
        self.assertEqual(code, 0, err)
        self.assertEqual(out, "Name,Mark,Percentage,Grade,CGPA,Comment,Class\n"
                              "Ann,80,2666.67 %,A+,4.00,Excellent,First Class\n"
                              "Bob,2,66.67 %,D+,1.30,Passing,No Class\n")
        self.assertEqual(err, "kestavo-grade: 1 row has a mark above the full mark or below 0 "
                              "(line 2); it is graded as the window grades it\n")
        self.assertEqual(run(["--full-mark", "3", "-q", "-"], CLASS.encode())[1:], (out, ""))

    def test_exit_statuses_and_messages(self):
        cases = [
            # arguments, input, status, what standard error says, whole
            (["--full-mark", "100"], "Name,Mark\nAnn,80\n", 0, ""),
            (["--full-mark", "100"], "Name,Mark\nAnn,80\nBob,\nCid,absent\nDan,ABS\n,\n", 0,
             "kestavo-grade: 3 rows have no mark (lines 3–5); their results are left empty\n"),
            (["--full-mark", "100", "-q"], "Name,Mark\nAnn,\n", 0, ""),
            (["--full-mark-column", "Out of"], "Name,Mark,Out of\nAnn,5,0\nBob,5,10\nCid,5,\n", 1,
             "kestavo-grade: 2 rows are not graded: the full mark reads 0 (lines 2, 4)\n"),
            (["--full-mark-column", "Out of", "-q"], "Name,Mark,Out of\nAnn,5,0\n", 1,
             "kestavo-grade: 1 row is not graded: the full mark reads 0 (line 2)\n"),
            (["--full-mark", "100"], "Name,Mark,Out of\n\"A\nB\",1e400\n", 1,
             "kestavo-grade: 1 row is not graded: the mark is beyond the range of numbers "
             "(line 2)\n"),
            (["--full-mark", "100", "--mark", "Score"], "Name,Student ID,Mark\n", 2,
             'kestavo-grade: no column "Score"; the columns are "Name", "Student ID", "Mark";\n'
             "  give the marks' column with --mark, e.g. --mark Mark\n"),
            ([], "Name,Mark\n", 2, "kestavo-grade: give the full mark: --full-mark NUMBER, "
                                   "--full-mark-column COLUMN, or a row \"Out of\" under the "
                                   "header\n"
                                   "kestavo-grade: run with --help for the options\n"),
            (["--full-mark", "1", "--full-mark-column", "Mark"], "", 2,
             "kestavo-grade: give either --full-mark or --full-mark-column, not both\n"
             "kestavo-grade: run with --help for the options\n"),
            (["--full-mark", "forty"], "Name,Mark\nAnn,1\n", 2,
             'kestavo-grade: --full-mark "forty" holds no number\n'),
            (["--full-mark", "0"], "Name,Mark\nAnn,1\n", 2,
             'kestavo-grade: --full-mark "0" reads 0: nothing can be graded out of it\n'),
            (["--full-mark", "1", "--thresholds", "1,2"], "", 2,
             "kestavo-grade: --thresholds takes the 11 lowest marks of A+ down to D, not 2\n"),
            (["--full-mark", "1", "--thresholds", "97,90,87,83,80,77,73,70,67,63,sixty"], "", 2,
             'kestavo-grade: the lowest mark of D, "sixty", is not a number\n'),
            (["--full-mark", "1", "--thresholds", "97,90,87,83,80,77,73,70,67,63,"], "", 2,
             'kestavo-grade: the lowest mark of D, "", is not a number\n'),
            (["--full-mark", "1", "--thresholds", "97,90,87,83,85,77,73,70,67,63,60"], "", 2,
             "kestavo-grade: the lowest marks must not rise from A+ down to D: B (85) is above "
             "B+ (83)\n"),
            (["--full-mark", "1", "--thresholds", "60,63,67,70,73,77,80,83,87,90,97"], "", 2,
             "kestavo-grade: the lowest marks must not rise from A+ down to D: A (63) is above "
             "A+ (60)\n"),
            (["--full-mark", "1"], 'Name,Mark\n"Ann,5\n', 2,
             "kestavo-grade: line 2: a quoted field has no closing quote\n"),
            (["--full-mark", "1", "--no-such-option"], "", 2,
             "kestavo-grade: The following argument was not expected: --no-such-option\n"
             "kestavo-grade: run with --help for the options\n"),
            (["--full-mark"], "", 2,
             "kestavo-grade: --full-mark: 1 required NUMBER missing\n"
             "kestavo-grade: run with --help for the options\n"),
            (["--full-mark", "100"], "Name,Mark\nAnn,7,5\n", 0,
             "kestavo-grade: 1 row is longer than the header (line 2); its extra fields follow "
             "the results\n"),
            (["--full-mark", "100", "--decimal-point"], "Name;Mark\nAnn;7,5\nBob;80\nCid;3,5\n", 1,
             "kestavo-grade: 2 rows have a mark or full mark that a comma cut short (lines 2, 4); "
             "they are read up to the comma, and --decimal-comma reads it as the decimal point\n"),
            (["--full-mark", "7,5"], "Name,Mark\nAnn,5\n", 1,
             'kestavo-grade: --full-mark "7,5" is read up to its comma, as 7, so every row may be '
             "graded wrong; --decimal-comma reads the comma as the decimal point\n"),
        ]
        for args, stdin, status, message in cases:
            with self.subTest(args=args, stdin=stdin):
                code, out, err = run(args, stdin.encode())
                self.assertEqual(code, status, err)
                self.assertEqual(err, message)
                if status == 2:
                    self.assertEqual(out, "")

    def test_every_message_is_the_programs(self):
        for args in (["--full-mark"], ["--mark"], ["--frobnicate"], ["--full-mark", "1", "a", "b"],
                     ["--scale", "/nonexistent", "--full-mark", "1"], ["-d", ";;", "--full-mark", "1"]):
            with self.subTest(args=args):
                code, _, err = run(args)
                self.assertEqual(code, 2)
                self.assertTrue(err)
                for line in err.splitlines():
                    self.assertTrue(line.startswith("kestavo-grade: "), line)

    def test_an_unknown_column_lists_every_column_wrapped_to_eighty_columns(self):
        long_name = " and ".join(["Zoë Ødegård's remark on the retake"] * 3)
        names = [f"Test {i}" for i in range(40)] + [long_name]
        header = ",".join(names)
        code, _, err = run(["--full-mark", "1", "--mark", "Score"], (header + "\n").encode())
        self.assertEqual(code, 2)
        lines = err.splitlines()
        # One message: its lines joined where they were broken.
        self.assertEqual(" ".join([lines[0]] + [line[2:] for line in lines[1:]]),
                         'kestavo-grade: no column "Score"; the columns are ' +
                         ", ".join(f'"{name}"' for name in names) +
                         "; give the marks' column with --mark, e.g. --mark \"Test 0\"")
        self.assertTrue(all(line.startswith("  ") and line[2] != " " for line in lines[1:]))
        # Broken at blanks outside the names, each line as full as its next word lets it be;
        # only the name longer than a line stands alone beyond 80 columns.
        unit = re.compile(r'--mark "[^"]*"|"[^"]*"[,;]?|\S+')
        for line, after in zip(lines, lines[1:]):
            self.assertGreater(len(line) + 1 + len(unit.match(after[2:]).group()), 80, line)
        for line in lines:
            self.assertTrue(len(line) <= 80 or line == f'  "{long_name}";', line)
        self.assertIn(f'  "{long_name}";', lines)

    def test_an_unknown_column_suggests_the_most_mark_like(self):
        full_mark = ["--full-mark", "40"]
        cases = [  # arguments, the list, what standard error says
            (full_mark, "Name,Vorname,Geburtsdatum,Punkte,Bemerkung\nOkafor,Chinedu,2009-03-01,34,\n",
             'kestavo-grade: no column "Mark"; the columns are "Name", "Vorname",\n'
             '  "Geburtsdatum", "Punkte", "Bemerkung"; give the marks\' column with --mark,\n'
             "  e.g. --mark Punkte\n"),
            # 80 characters in the second line, in more bytes.
            (full_mark, "Name,Kurs,Übungsprüfung\n",
             'kestavo-grade: no column "Mark"; the columns are "Name", "Kurs",\n'
             '  "Übungsprüfung"; give the marks\' column with --mark, e.g. --mark Übungsprüfung\n'),
            # Nothing mark-like: IDs, classes.
            (full_mark, "Name,Student ID,Class\nAnn,10234,4B\n",
             'kestavo-grade: no column "Mark"; the columns are "Name", "Student ID", "Class";\n'
             "  give the marks' column with --mark\n"),
            # No word for marks, but numbers a mark could be, more often than anything else.
            (full_mark, "Name,ID,Q1,Comment\nAnn,10234,34,late\nBob,10235,absent,\nCid,10236,28,\n",
             'kestavo-grade: no column "Mark"; the columns are "Name", "ID", "Q1", "Comment";\n'
             "  give the marks' column with --mark, e.g. --mark Q1\n"),
            # A word for marks over remarks, a year's grade, full marks, a taken column: none.
            (full_mark, "Name,Note,Grade\nAnn,late,7\nBob,ill,8\n",
             'kestavo-grade: no column "Mark"; the columns are "Name", "Note", "Grade"; give\n'
             "  the marks' column with --mark\n"),
            (["--mark", "Mark", "--mark", "Score"] + full_mark,
             "Name,Mark,Out of,Points Possible\nAnn,34,40,40\n",
             'kestavo-grade: no column "Score"; the columns are "Name", "Mark", "Out of",\n'
             '  "Points Possible"; give the marks\' column with --mark\n'),
            (full_mark, "Name,Grade %\nAnn,87\n",
             'kestavo-grade: no column "Mark"; the columns are "Name", "Grade %"; give the\n'
             "  marks' column with --mark, e.g. --mark \"Grade %\"\n"),
            (full_mark, 'Name,"Quiz ""A"" $1"\nAnn,34\n',
             'kestavo-grade: no column "Mark"; the columns are "Name", "Quiz "A" $1"; give the\n'
             "  marks' column with --mark, e.g. --mark \"Quiz \\\"A\\\" \\$1\"\n"),
            # A header with a control character, shown printable and suggested by number.
            (full_mark, 'Name,"Punkte\x1b[31m"\nAnn,34\n',
             'kestavo-grade: no column "Mark"; the columns are "Name", "Punkte\\x1B[31m"; give\n'
             "  the marks' column with --mark, e.g. --mark 2\n"),
            # A blank header, by number.
            (full_mark, "Name,\nAnn,34\nBob,30\n",
             'kestavo-grade: no column "Mark"; the columns are "Name", ""; give the marks\'\n'
             "  column with --mark, e.g. --mark 2\n"),
            (["--full-mark-column", "Out of"], "Name,Mark,Max. points\nAnn,34,40\n",
             'kestavo-grade: no column "Out of"; the columns are "Name", "Mark",\n'
             '  "Max. points"; give the full marks\' column with --full-mark-column, e.g.\n'
             '  --full-mark-column "Max. points"\n'),
            (["--full-mark-column", "Out of"], "Name,Mark\nAnn,34\n",
             'kestavo-grade: no column "Out of"; the columns are "Name", "Mark"; give the full\n'
             "  marks' column with --full-mark-column, or one full mark for every row with\n"
             "  --full-mark\n"),
        ]
        for args, stdin, message in cases:
            with self.subTest(stdin=stdin):
                self.assertEqual(run(args, stdin.encode()), (2, "", message))

    @unittest.skipIf(CSV_ONLY, "a build without workbooks reads none")
    def test_an_unknown_column_of_a_workbook_is_suggested_by_its_number_cells(self):
        book = openpyxl.Workbook()
        sheet = book.active
        for row in (["Name", "Student number", "T1"], ["Ann", 10234, 34], ["Bob", 10235, 28.5]):
            sheet.append(row)
        path = os.path.join(self.dir.name, "class.xlsx")
        book.save(path)
        self.assertEqual(run(["--full-mark", "40", path]),
                         (2, "", 'kestavo-grade: no column "Mark"; the columns are "Name", '
                                 '"Student number", "T1";\n'
                                 "  give the marks' column with --mark, e.g. --mark T1\n"))

    def test_notes_are_one_line_for_each_kind(self):
        rows = "S0,absent,10\n" + "".join(f"S{i},{i % 50},{'' if i % 3 else 'x'}\n"
                                           for i in range(1, 100000))
        code, out, err = run(["--full-mark-column", "Out of"], ("Name,Mark,Out of\n" + rows).encode())
        self.assertEqual(code, 1)
        self.assertEqual(out.count("\n"), 100001)
        self.assertEqual(err,
                         "kestavo-grade: 1 row has no mark (line 2); its results are left empty\n"
                         "kestavo-grade: 99999 rows are not graded: the full mark reads 0 "
                         "(lines 3–100001)\n")

    def test_notes_name_ten_lines_and_the_notes_file_every_row(self):
        # Rows without a mark between graded ones: each its own run of lines.
        notes = os.path.join(self.dir.name, "notes.csv")
        stdin = ("Name,Mark\n" + "".join(f"S{i},absent\nP{i},50\n" for i in range(12)) +
                 "T,28/40\nU,86.996\nV,\"34,8\"\n")
        rounded = ("kestavo-grade: 1 row shows a percentage rounded up to a grade's lowest mark it "
                   "does not reach (line 27): its grade is the one below, as the window gives it\n")
        failed = ("kestavo-grade: 1 row has a mark or full mark that a comma cut short (line 28); "
                  "they are read up to the comma, and --decimal-comma reads it as the decimal "
                  "point\n"
                  "kestavo-grade: 1 row has a mark or full mark that goes on after its number "
                  "(line 26); it is graded by the number it starts with, as the window grades it\n")
        written = ("Line,Kind,Column,Text\n" +
                   "".join(f"{line},no mark,Mark,absent\n" for line in range(2, 26, 2)) +
                   '26,goes on,Mark,28/40\n27,rounded up,Mark,86.996\n28,comma cut,Mark,"34,8"\n')
        for args, message in (
                ([], "kestavo-grade: 12 rows have no mark (lines 2, 4, 6, 8, 10, 12, 14, 16, 18, "
                     "20, …); their results are left empty\n" + rounded + failed),
                (["-q"], failed)):
            with self.subTest(args=args):
                code, out, err = run(args + ["--full-mark", "100", "--notes-csv", notes],
                                     stdin.encode())
                self.assertEqual((code, err), (1, message))
                with open(notes, newline="") as f:
                    self.assertEqual(f.read(), written)
        # Exactly ten: every line named, no "…"; ten in a row, as one run.
        code, _, err = run(["--full-mark", "100"],
                           ("Name,Mark\n" + "S,absent\nP,50\n" * 10).encode())
        self.assertEqual((code, err), (0, "kestavo-grade: 10 rows have no mark (lines 2, 4, 6, 8, "
                                          "10, 12, 14, 16, 18, 20); their results are left empty\n"))
        code, _, err = run(["--full-mark", "100"],
                           ("Name,Mark\n" + "S,absent\n" * 10).encode())
        self.assertEqual((code, err), (0, "kestavo-grade: 10 rows have no mark (lines 2–11); their "
                                          "results are left empty\n"))

    def test_the_notes_file_is_none_of_the_runs_other_files(self):
        self.file("scale.csv", "Grade,Lowest mark\n" + "".join(
            f"{g},{m}\n" for g, m in zip(["A+", "A", "A-", "B+", "B", "B-", "C+", "C", "C-", "D+",
                                          "D"], [97, 90, 87, 83, 80, 77, 73, 70, 67, 63, 60])))
        one = "are one file; give each its own, nothing is written\n"
        cases = [
            (["--notes-csv", "class.csv"],
             'kestavo-grade: the output "class.csv" is the input itself\n'),
            (["-o", "graded.csv", "--notes-csv", "./graded.csv"],
             'kestavo-grade: the output "graded.csv" and the notes file "./graded.csv" ' + one),
            (["--summary-csv", "s.csv", "--notes-csv", "./s.csv"],
             'kestavo-grade: the summary file "s.csv" and the notes file "./s.csv" ' + one),
            (["--scale", "scale.csv", "--notes-csv", "scale.csv"],
             'kestavo-grade: the scale file "scale.csv" and the notes file "scale.csv" ' + one),
        ]
        if not WINDOWS:
            cases.append((["--notes-csv", "/dev/stdout"],
                          'kestavo-grade: the output, standard output, and the notes file '
                          '"/dev/stdout" ' + one))
        for args, message in cases:
            with self.subTest(args=args):
                code, out, err = run(["--full-mark", "100"] + args + ["class.csv"],
                                     cwd=self.dir.name)
                self.assertEqual((code, out, err), (2, "", message))
                self.assertEqual(sorted(os.listdir(self.dir.name)), ["class.csv", "scale.csv"])
                with open(self.path) as f:
                    self.assertEqual(f.read(), CLASS)

    def test_several_mark_columns(self):
        stdin = b"Name,Test 1,Test 2,Class\nAnn,34.8,45,4B\nBob,,20,4B\n"
        code, out, err = run(["--mark", "Test 1", "--mark", "Test 2", "--full-mark", "40",
                              "--full-mark", "50"], stdin)
        self.assertEqual(code, 0, err)
        names = lambda test: ",".join(f"{n} ({test})" for n in HEADER.split(","))
        self.assertEqual(out, f"Name,Test 1,Test 2,Class,{names('Test 1')},{names('Test 2')}\n"
                              "Ann,34.8,45,4B,87 %,A-,3.70,Very Good,First Class,"
                              "90 %,A,4.00,Excellent,First Class\n"
                              "Bob,,20,4B,,,,,,40 %,F,0.00,Fail,No Class\n")
        self.assertEqual(err, 'kestavo-grade: 1 row has no mark in "Test 1" (line 3); its results '
                              "are left empty\n")
        code, _, err = run(["--mark", "Test 1", "--mark", "Test 2", "--full-mark", "40",
                            "--full-mark", "50", "--full-mark", "60"], stdin)
        self.assertEqual(code, 2)
        self.assertIn("--full-mark is given once, or once for each --mark (2), not 3 times", err)

    def test_title_rows_full_mark_rows_excused_marks_and_names_two_columns_hold(self):
        p = "kestavo-grade: "
        title = "Greenfield High - Gradebook export\nClass 7B\n"
        cases = [
            # arguments, input, status, what standard error says
            (["--full-mark", "40"], title + "Name,Mark\nAnn,34\n", 0,
             p + "the header is line 3; the 2 rows above it are written back as they are, and "
                 "not graded\n"),
            (["--full-mark", "40", "-q"], title + "Name,Mark\nAnn,34\n", 0, ""),
            (["--full-mark", "40"], "Title\nName,Mark\nAnn,34\n", 0,
             p + "the header is line 2; the row above it is written back as it is, and not "
                 "graded\n"),
            (["--full-mark", "40", "--header-row", "2"], "Mark,Smith\nName,Mark\nAnn,34\n", 0, ""),
            (["--full-mark", "40", "--header-row", "4"], "Name,Mark\nAnn,34\n", 2,
             p + "--header-row 4: no row of the list starts at line 4\n"),
            (["--full-mark", "40", "--header-row", "2", "--no-header"], "Name,Mark\n", 2,
             p + "give either --header-row or --no-header, not both\n" +
             p + "run with --help for the options\n"),
            (["--full-mark", "40"], "First,Last,Score\nAnn,Byrne,3\nMark,Smith,4\n", 2,
             p + 'line 3: the row holds "Mark" but may be a student\'s, not the header: it holds '
                 "a number, or a row above it is as wide; give --header-row 3 if it is the "
                 "header, or the marks' column with --mark\n"),
            ([], "Name,Mark\nOut of,40\nAnn,34\n", 0,
             p + 'line 2 ("Out of") gives the full mark, 40; it is not graded, and counted in no '
                 "figure\n"),
            (["--mark", "T1", "--mark", "T2"],
             "Student,ID,T1,T2\n    Points Possible,,10.00,20\nAnn,S1,5,10\n", 0,
             p + 'line 2 ("Points Possible") gives the full marks: 10.00 for "T1", 20 for "T2"; '
                 "it is not graded, and counted in no figure\n"),
            (["--full-mark", "40"], "Name,Mark\nOut of,40\nAnn,34\n", 0,
             p + 'line 2 ("Out of") holds full marks, not a student\'s marks; it is not graded, '
                 "and counted in no figure\n"),
            (["--full-mark", "40"], "Name,Mark\nMax,34\nAnn,34\n", 1,
             p + 'line 2 begins with "Max" as a row of full marks does, but holds "34" in "Mark", '
                 "which is not the full mark given: it is graded as a student's row\n"),
            (["--full-mark-column", "Total"], "Name,Mark,Total\nMax,34,40\nAnn,34,40\n", 1,
             p + 'line 2 begins with "Max" as a row of full marks does, but holds a full mark of '
                 'its own, "40", for "Mark": it is graded as a student\'s row\n'),
            ([], "Name,Mark\nMax,30\nAnn,34\nBob,36\n", 1,
             p + 'line 2 ("Max") gives the full mark, 30; it is not graded, and counted in no '
                 "figure\n" +
             p + "2 rows have a mark above the full mark of line 2 or below 0 (lines 3, 4); they "
                 "are graded as the window grades them, but line 2 may be a student's row, not "
                 "one of full marks: then give the full mark with --full-mark\n"),
            ([], "Name,Mark\nOut of,\nAnn,34\n", 2,
             p + 'line 2: the row of full marks holds none for "Mark" (its cell is empty); give '
                 "the full mark with --full-mark\n"),
            (["--full-mark", "40", "--missing-as-zero"], "Name,Mark\nAnn,EX\nBob,exc\nCid,\n",
             0, p + "2 rows are excused (lines 2, 3); their results are left empty\n"),
            (["--full-mark", "40"], "Name,Mark,Notes,mark\nAnn,1,,2\n", 2,
             p + 'line 1: 2 columns are named "Mark": column 2 and column 4 ("mark"); give the '
                 "one to grade by its number, as --mark 2\n"),
            (["--full-mark-column", "Out of"], "Name,Mark,Out of,Out of\nAnn,1,2,3\n", 2,
             p + 'line 1: 2 columns are named "Out of": column 3 and column 4; give the one of '
                 "the full marks by its number, as --full-mark-column 3\n"),
            (["--full-mark", "40", "--mark", "4"], "Name,Mark,Notes,Mark\nAnn,1,,2\n", 0, ""),
        ]
        for args, stdin, status, said in cases:
            with self.subTest(args=args, stdin=stdin):
                code, out, err = run(args, stdin.encode())
                self.assertEqual((code, err), (status, said))
        code, out, _ = run(["--full-mark", "40"], (title + "\nName,Mark\nOut of,40\nAnn,34\n"
                                                   "Bob,EX\n").encode())
        self.assertEqual(out, title + "Name,Mark,Percentage,Grade,CGPA,Comment,Class\n"
                                      "Out of,40,,,,,\nAnn,34,85 %,B+,3.30,Good,First Class\n"
                                      "Bob,EX,,,,,\n")

    def test_german_lists_are_read_and_written_with_decimal_commas(self):
        stdin = "Name;Punkte;Out of\nAnn;34,8;40\nBob;7,25;8\n".encode()
        code, out, err = run(["--mark", "Punkte", "--full-mark-column", "Out of"], stdin)
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(out, "Name;Punkte;Out of;Percentage;Grade;CGPA;Comment;Class\n"
                              "Ann;34,8;40;87 %;A-;3,70;Very Good;First Class\n"
                              "Bob;7,25;8;90,62 %;A;4,00;Excellent;First Class\n")

    def test_decimal_commas_read_grouping_points_where_digits_are_grouped_in_threes(self):
        cases = [  # mark, full mark, the percentage
            ("1.234,5", "2.469", "50 %"),
            ("1.000", "1.000", "100 %"),
            ("12.345.678", "24.691.356", "50 %"),
            ("-1.000", "2.000", "-50 %"),
            (" 1.500 points", "3.000", "50 %"),
            # Not grouped in threes: the point stops the number, or is the decimal point, as before.
            ("1.234.5", "10", "12,34 %"),
            ("2.5000", "10", "25 %"),
            ("0.500", "1", "50 %"),
            ("1.000e1", "100", "10 %"),
            ("1.5", "3", "50 %"),
        ]
        stdin = "Name;Mark;Out of\n" + "".join(f"S;{m};{f}\n" for m, f, _ in cases)
        # " 1.500 points" and "1.234.5" go on after their numbers: they may be graded wrong.
        goes_on = ("kestavo-grade: 2 rows have a mark or full mark that goes on after its number "
                   "(lines 6, 7); they are graded by the numbers they start with, as the window "
                   "grades them\n")
        code, out, err = run(["--full-mark-column", "Out of", "-q"], stdin.encode())
        self.assertEqual((code, err), (1, goes_on))
        got = [(row[1], row[2], row[3]) for row in csv.reader(io.StringIO(out), delimiter=";")]
        self.assertEqual(got[1:], cases)
        self.assertEqual(run(["--full-mark-column", "Out of"], stdin.encode())[2],
                         "kestavo-grade: 10 marks or full marks were read with grouping points, "
                         'as "1.234,5" is 1234.5 (lines 2–6)\n'
                         "kestavo-grade: 1 row has a mark above the full mark or below 0 (line 5); "
                         "it is graded as the window grades it\n" + goes_on)
        code, out, err = run(["--full-mark", "1.000"], b"Name;Mark\nAnn;500\n")
        self.assertEqual((code, out.splitlines()[1]), (0, "Ann;500;50 %;F;0,00;Fail;No Class"))
        self.assertEqual(err, 'kestavo-grade: --full-mark "1.000" is read with grouping points, '
                              "as 1000\n")
        # Only with decimal commas: elsewhere the point is the decimal point.
        for args, stdin, graded in (
                (["--full-mark", "1"], b"Name,Mark\nAnn,1.000\n", "Ann,1.000,100 %"),
                (["--full-mark", "1", "--decimal-point"], b"Name;Mark\nAnn;1.000\n",
                 "Ann;1.000;100 %")):
            code, out, err = run(args, stdin)
            self.assertEqual((code, err), (0, ""))
            self.assertTrue(out.splitlines()[1].startswith(graded), out)
        code, scale, err = run(["--thresholds", "1.970;1.900;87;83;80;77;73;70;67;63;60",
                                "--print-scale"])
        self.assertEqual((code, scale.splitlines()[1:3]), (0, ["A+;1970", "A;1900"]))
        code, out, err = run(["--thresholds", "1.970;1.900;87;83;80;77;73;70;67;63;60",
                              "--full-mark", "1"], b"Name;Mark\nAnn;10\n")
        self.assertEqual((code, out.splitlines()[1]), (0, "Ann;10;1000 %;A-;3,70;Very Good;First Class"))
        self.assertEqual(err, "kestavo-grade: the scale's lowest marks are read with grouping "
                              'points, as "1.000" is 1000\n'
                              "kestavo-grade: 1 row has a mark above the full mark or below 0 "
                              "(line 2); it is graded as the window grades it\n")

    def test_commas_grouping_thousands_with_the_decimal_point(self):
        # Groups of three after a first of one to three digits: read as grouped, certain.
        stdin = (b'Name,Mark,Out of\nAnn,"1,000","2,000"\nBob,"1,234.5","2,469"\n'
                 b'Cid,"12,345,678 %",100\nDan,"0,500",1\nEve,"1,00,000",100\n')
        code, out, err = run(["--full-mark-column", "Out of"], stdin)
        self.assertEqual(code, 1)
        self.assertEqual([row[3] for row in csv.reader(io.StringIO(out))][1:],
                         ["50 %", "50 %", "12345678 %", "0 %", "1 %"])
        self.assertEqual(err,
                         "kestavo-grade: 5 marks or full marks were read with grouping commas, "
                         'as "1,234.5" is 1234.5 (lines 2–4)\n'
                         "kestavo-grade: 1 row has a mark above the full mark or below 0 (line 4); "
                         "it is graded as the window grades it\n"
                         "kestavo-grade: 1 row has a mark or full mark that a comma cut short "
                         "(line 5); they are read up to the comma, and --decimal-comma reads it as "
                         "the decimal point\n"
                         "kestavo-grade: 1 row has a mark or full mark that goes on after its "
                         "number (line 6); it is graded by the number it starts with, as the "
                         "window grades it\n")

    def test_marks_that_go_on_after_their_number_and_dates(self):
        # Past the first 4 KiB, which tell text from binary data: the NUL byte is the mark's.
        blank = "\n" * 4100
        stdin = ("Name,Mark\n" + blank + "A,28/40\nB,01/03/2024\nC,3 5\nD,12:30\nE,2\x000\n"
                 "F,87 %\nG,absent\nH,2024-03-01\nI,\"35 (retake 38)\"\nJ,0x1A\nK,4O\n"
                 "L,1.3.24\nM,12:30:15\nN,12.5\n")
        line = lambda row: 4102 + row  # A is row 0
        goes_on = ("kestavo-grade: 6 rows have a mark or full mark that goes on after its number "
                   f"(lines {line(0)}, {line(2)}, {line(4)}, {line(8)}–{line(10)}); they are "
                   "graded by the numbers they start with, as the window grades them\n")
        dates = ("kestavo-grade: 5 mark cells are dates or times, not marks "
                 f"(lines {line(1)}, {line(3)}, {line(7)}, {line(11)}, {line(12)}); their results "
                 "are left empty\n")
        no_mark = (f"kestavo-grade: 1 row has no mark (line {line(6)}); its results are left "
                   "empty\n")
        cases = [  # arguments, the percentages of rows A to N, standard error
            (["--full-mark", "100"],
             ["28 %", "", "35 %", "", "2 %", "87 %", "", "", "35 %", "0 %", "4 %", "", "",
              "12.5 %"], no_mark + goes_on + dates),
            (["--full-mark", "100", "--missing-as-zero"],
             ["28 %", "", "35 %", "", "2 %", "87 %", "0 %", "", "35 %", "0 %", "4 %", "", "",
              "12.5 %"], goes_on + dates),
            (["--full-mark", "100", "-q"], None, goes_on + dates),
        ]
        for args, percentages, message in cases:
            with self.subTest(args=args):
                code, out, err = run(args, stdin.encode())
                self.assertEqual((code, err), (1, message))
                if percentages is None:
                    continue
                rows = list(csv.reader(io.StringIO(out)))
                self.assertEqual([row[2] for row in rows[1:]], percentages)
                for row in rows[1:]:  # a row without a percentage has no results at all
                    self.assertEqual(row[3] == "", row[2] == "", row)
        code, out, err = run(["--full-mark", "40", "--mark", "Test 2", "--mark", "Test 1"],
                             b"Name,Test 1,Test 2\nAnn,20/40,1/3/24\nBob,30,12:30\n")
        self.assertEqual((code, err), (1, 'kestavo-grade: 2 mark cells in "Test 2" are dates or '
                                          "times, not marks (lines 2, 3); their results are left "
                                          "empty\n"
                                          'kestavo-grade: 1 row has a mark or full mark that goes '
                                          'on after its number in "Test 1" (line 2); it is graded '
                                          "by the number it starts with, as the window grades "
                                          "it\n"))
        code, out, err = run(["--full-mark-column", "Out of"],
                             b"Name,Mark,Out of\nAnn,20,2024-01-01\nBob,20,40/50\nCid,20,40 %\n")
        self.assertEqual((code, err), (1, "kestavo-grade: 1 row is not graded: the full mark is a "
                                          "date or a time, not a number (line 2)\n"
                                          "kestavo-grade: 1 row has a mark or full mark that goes "
                                          "on after its number (line 3); it is graded by the "
                                          "number it starts with, as the window grades it\n"))
        self.assertEqual([row[3] for row in csv.reader(io.StringIO(out))][1:],
                         ["", "50 %", "50 %"])

    def test_a_full_mark_or_lowest_mark_that_is_no_number_alone_is_refused(self):
        stdin = b"Name,Mark\nAnn,20\n"
        cases = [
            (["--full-mark", "28/40"],
             'kestavo-grade: --full-mark "28/40" goes on after its number; give the number '
             "alone\n"),
            (["--full-mark", "3 5"],
             'kestavo-grade: --full-mark "3 5" goes on after its number; give the number alone\n'),
            (["--full-mark", "0x1A"],
             'kestavo-grade: --full-mark "0x1A" goes on after its number; give the number '
             "alone\n"),
            (["--full-mark", "4\tO"],
             'kestavo-grade: --full-mark "4\\x09O" goes on after its number; give the number '
             "alone\n"),
            (["--full-mark", "2024-03-01"],
             'kestavo-grade: --full-mark "2024-03-01" is a date or a time, not a number\n'),
            (["--full-mark", "12:30"],
             'kestavo-grade: --full-mark "12:30" is a date or a time, not a number\n'),
            (["--full-mark", "40", "--thresholds", "97,90,87,83,80,77,73,70,67,63,60/100"],
             'kestavo-grade: the lowest mark of D, "60/100", is not a number\n'),
            (["--full-mark", "40", "--thresholds", "97,90,87,83,80,77,73,70,67,63,12:30"],
             'kestavo-grade: the lowest mark of D, "12:30", is not a number\n'),
            (["--full-mark", "40", "--thresholds", "97;90;87;83;80;77;73;70;67;63;01.03.2024"],
             'kestavo-grade: the lowest mark of D, "01.03.2024", is not a number\n'),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                self.assertEqual(run(args, stdin), (2, "", message))
        # A scale file's NUL byte, past the first block that tells text from binary data.
        rows = "".join(f"{g},{m}\n" for g, m in zip(["A+", "A", "A-", "B+", "B", "B-", "C+", "C",
                                                     "C-", "D+"], [97, 90, 87, 83, 80, 77, 73, 70,
                                                                   67, 63]))
        scale = self.file("scale.csv", "Grade,Lowest mark\n" + "\n" * 5000 + rows + "D,6\x000\n")
        self.assertEqual(run(["--full-mark", "40", "--scale", scale], stdin),
                         (2, "", 'kestavo-grade: the lowest mark of D, "6\\x000", is not a '
                                 "number\n"))
        # Blanks, "%" and a comma that reads the same either way are a number alone.
        for full_mark in ("40 %", " 40 ", "40,0"):
            with self.subTest(full_mark=full_mark):
                code, out, err = run(["--full-mark", full_mark], stdin)
                self.assertEqual((code, err), (0, ""))
                self.assertEqual(out.splitlines()[1], "Ann,20,50 %,F,0.00,Fail,No Class")
        # Digits grouped in threes by commas: a thousand, certain, and said so.
        self.assertEqual(run(["--full-mark", "1,000"], stdin),
                         (0, "Name,Mark," + HEADER + "\nAnn,20,2 %,F,0.00,Fail,No Class\n",
                          'kestavo-grade: --full-mark "1,000" is read with grouping commas, as '
                          "1000\n"))
        self.assertEqual(run(["--full-mark", "1,0000", "-q"], stdin)[::2],
                         (1, 'kestavo-grade: --full-mark "1,0000" is read up to its comma, as 1, '
                             "so every row may be graded wrong; --decimal-comma reads the comma "
                             "as the decimal point\n"))

    def test_help_fits_eighty_columns_and_says_what_each_option_takes(self):
        code, out, err = run(["--help"])
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(run(["-h"])[1], out)
        for line in out.splitlines():
            self.assertLessEqual(len(line), 80, line)
        for option in ("-o, --output FILE", "--mark COLUMN", "--full-mark NUMBER",
                       "--full-mark-column COLUMN", "--thresholds LIST", "--scale NAME|FILE",
                       "--rounding RULE", "--print-scale", "--list-scales", "--weight COLUMN=W",
                       "--drop-lowest PATTERN=N", "--missing-as-excused", "--total-name NAME",
                       "-d, --delimiter CHAR", "--decimal-comma", "--decimal-point",
                       "--no-header", "--missing-as-zero", "--summary", "--summary-csv FILE",
                       "--notes-csv FILE", "-q, --quiet", "--version", "--force"):
            self.assertIn("  " + option, out)
        self.assertIn("A+ 97, A 90, A- 87, B+ 83, B 80, B- 77, C+ 73, C 70, C- 67, D+ 63, D 60;",
                      out.replace("\n", " "))
        examples = out.split("Examples:\n")[1].splitlines()
        self.assertEqual(sum(line.startswith("  kestavo-grade ") for line in examples), 2)

    def test_rows_longer_than_the_header_keep_their_results_under_the_headers(self):
        stdin = b"Name,Mark\nAnn,30,late submission\nBob,20\nCid,,x,\"y,z\"\n,,\n"
        rows = [["Name", "Mark"] + HEADER.split(","),
                ["Ann", "30", "75 %", "C+", "2.30", "Fair", "Third Class", "late submission"],
                ["Bob", "20", "50 %", "F", "0.00", "Fail", "No Class"],
                ["Cid", "", "", "", "", "", "", "x", "y,z"],
                ["", "", ""]]
        code, out, err = run(["--full-mark", "40"], stdin)
        self.assertEqual(code, 0, err)
        self.assertEqual(list(csv.reader(io.StringIO(out))), rows)
        self.assertEqual(err, "kestavo-grade: 2 rows are longer than the header (lines 2, 4); "
                              "their extra fields follow the results\n"
                              "kestavo-grade: 1 row has no mark (line 4); its results are left "
                              "empty\n")
        self.assertEqual(run(["--full-mark", "40", "-q"], stdin), (0, out, ""))
        code, _, err = run(["--full-mark", "40", "--no-header", "--mark", "2"],
                           b"Ann,30\nBob,20,late\n")
        self.assertEqual(err, "kestavo-grade: 1 row is longer than the first row (line 2); its "
                              "extra fields follow the results\n")
        graded = os.path.join(self.dir.name, "graded.xlsx")
        code, _, err = run(["--full-mark", "40", "-q", "-o", graded], stdin)
        if CSV_ONLY:  # a build without workbooks says so and writes nothing
            self.assertEqual(code, 2)
            self.assertIn("writes CSV only", err)
            self.assertFalse(os.path.exists(graded))
            return
        self.assertEqual((code, err), (0, ""))
        sheet = openpyxl.load_workbook(graded).worksheets[0]
        shown = [["" if cell is None else cell for cell in row]
                 for row in sheet.iter_rows(values_only=True)]
        self.assertEqual(shown[1], ["Ann", 30, 0.75, "C+", 2.3, "Fair", "Third Class",
                                    "late submission", ""])
        self.assertEqual(shown[3], ["Cid", "", "", "", "", "", "", "x", "y,z"])
        self.assertEqual(shown[0][:7], rows[0])

    def test_flags_read_a_value_given_with_them(self):
        graded = "Name,Mark,Percentage,Grade,CGPA,Comment,Class\nAnn,30,75 %,C+,2.30,Fair,Third Class\n"
        no_header = "Name,Mark,,,,,\nAnn,30,75 %,C+,2.30,Fair,Third Class\n"
        cases = [
            (["--no-header=false"], graded),
            (["--no-header=true", "--mark", "2"], no_header),
            (["--no-header", "--mark", "2"], no_header),
            (["--no-header=0"], graded),
        ]
        for args, out in cases:
            with self.subTest(args=args):
                self.assertEqual(run(["--full-mark", "40"] + args, b"Name,Mark\nAnn,30\n")[:2],
                                 (0, out))
        code, out, _ = run(["--full-mark", "40", "--summary=false", "--quiet=true"],
                           b"Name,Mark\nAnn,\n")
        self.assertEqual(run(["--full-mark", "40", "-q"], b"Name,Mark\nAnn,\n"), (code, out, ""))

    def test_version_is_the_projects(self):
        self.assertEqual(run(["--version"])[:2], (0, f"kestavo-grade {VERSION}\n"))

    def test_delimiter_short_option(self):
        code, out, _ = run(["-d", ";", "--full-mark", "100"], b"Name,x;Mark\nAnn,B;80\n")
        self.assertEqual(code, 0)
        self.assertEqual(out.splitlines()[1], "Ann,B;80;80 %;B;3,00;Good;First Class")

    def test_a_scale_made_with_print_scale_grades_the_same(self):
        thresholds = ["--thresholds", "95;90;87,5;83;80;77;73;70;67;63;50"]
        code, scale, err = run(thresholds + ["--print-scale"])
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(scale, "Grade;Lowest mark\nA+;95\nA;90\nA-;87,5\nB+;83\nB;80\nB-;77\n"
                                "C+;73\nC;70\nC-;67\nD+;63\nD;50\n")
        path = self.file("physics.csv", scale)
        stdin = b"Name,Mark\nAnn,87.5\nBob,55\n"
        graded = run(thresholds + ["--full-mark", "100"], stdin)
        self.assertEqual(run(["--scale", path, "--full-mark", "100"], stdin), graded)
        self.assertIn("Ann,87.5,87.5 %,A-", graded[1])
        self.assertEqual(run(["--print-scale"])[1].splitlines()[1:3], ["A+,97", "A,90"])
        code, _, err = run(["--scale", path, "--thresholds", "1,2", "--print-scale"])
        self.assertEqual(code, 2)
        self.assertIn("give either --thresholds or --scale, not both", err)
        bad = self.file("bad.csv", "Grade,Lowest mark\nA+,97\nE,40\n")
        code, _, err = run(["--scale", bad, "--full-mark", "1"])
        self.assertEqual((code, err), (2, f'kestavo-grade: {bad}, line 3: "E" is not a grade of '
                                          "the scale, which are A+, A, A-, B+, B, B-, C+, C, C-, "
                                          "D+ and D\n"))

    def test_a_scale_file_may_end_with_f_at_zero(self):
        rows = "Grade,Lowest mark\n" + "".join(
            f"{g},{m}\n" for g, m in zip(["A+", "A", "A-", "B+", "B", "B-", "C+", "C", "C-", "D+",
                                          "D"], [97, 90, 87, 83, 80, 77, 73, 70, 67, 63, 60]))
        stdin = b"Name,Mark\nAnn,59\nBob,60\n"
        usual = run(["--full-mark", "100"], stdin)
        for ending in ("F,0\n", "F,\n", "F\n", "f , 0.0 \n", "F,-0\n"):
            with self.subTest(ending=ending):
                scale = self.file("scale.csv", rows + ending)
                self.assertEqual(run(["--full-mark", "100", "--scale", scale], stdin), usual)
        scale = self.file("scale.csv", "Grade;Lowest mark\n" + rows[18:].replace(",", ";") + "F;0,0\n")
        self.assertEqual(run(["--full-mark", "100", "--scale", scale], stdin)[0], 0)
        for ending, message in (
                ("F,50\n", 'line 13: F is what lies below D, so its lowest mark is 0 or empty, '
                           'not "50"'),
                ("F,none\n", 'line 13: F is what lies below D, so its lowest mark is 0 or empty, '
                             'not "none"'),
                ("F,0\nF,0\n", "line 14: F is given a second time")):
            with self.subTest(ending=ending):
                scale = self.file("scale.csv", rows + ending)
                self.assertEqual(run(["--full-mark", "100", "--scale", scale], stdin),
                                 (2, "", f"kestavo-grade: {scale}, {message}\n"))

    def test_equal_lowest_marks_give_the_grade_the_cascade_checks_first(self):
        # The window checks A+ first, then A, and so on down to D: a mark gets the first
        # grade whose lowest mark it reaches, so that of equal neighbours the upper is given.
        cases = [  # --thresholds, then each mark out of 100 and its grade
            ("93,93,87,83,80,77,73,70,67,63,60", [("100", "A+"), ("93", "A+"), ("92.99", "A-")]),
            # No A+ within the full mark: its lowest mark above 100.
            ("101,93,87,83,80,77,73,70,67,63,60",
             [("100", "A"), ("93", "A"), ("92.99", "A-"), ("101", "A+")]),
            ("97,90,87,80,80,77,73,70,67,63,60", [("85", "B+"), ("80", "B+"), ("79.99", "B-")]),
            ("60,60,60,60,60,60,60,60,60,60,60", [("100", "A+"), ("60", "A+"), ("59.99", "F")]),
        ]
        for thresholds, marks in cases:
            with self.subTest(thresholds=thresholds):
                stdin = "Name,Mark\n" + "".join(f"S,{mark}\n" for mark, _ in marks)
                code, out, err = run(["--full-mark", "100", "--thresholds", thresholds, "-q"],
                                     stdin.encode())
                self.assertEqual((code, err), (0, ""))
                graded = list(csv.reader(io.StringIO(out)))[1:]
                self.assertEqual([(row[1], row[3]) for row in graded], marks)

    def test_summary_table_and_csv(self):
        summary = os.path.join(self.dir.name, "summary.csv")
        # An excused student is counted apart from one without a mark, and
        # never as 0.
        stdin = b"Name,Mark\nA,97\nB,80\nC,\nD,20\nE, Excused\n"
        code, out, err = run(["--full-mark", "100", "--summary", "--summary-csv", summary,
                              "--missing-as-zero"], stdin)
        self.assertEqual(code, 0)
        self.assertTrue(out.endswith("\nE, Excused,,,,,\n"), out)
        lines = err.splitlines()
        self.assertEqual(lines[0], "kestavo-grade: 1 row is excused (line 6); its results are "
                                   "left empty")
        self.assertEqual(lines[1], 'Summary of "Mark": 4 graded, 0 no mark, 1 excused, '
                                   '0 not graded')
        self.assertEqual(lines[2], "  A+                 1     25 %  " + "\u2588" * 20)
        self.assertEqual(lines[13], "  F                  2     50 %  " + "\u2588" * 40)
        self.assertEqual(lines[14], "  First Class        2     50 %  " + "\u2588" * 40)
        self.assertEqual(lines[17], "  No Class           2     50 %  " + "\u2588" * 40)
        self.assertEqual(lines[-2], "  no mark 0, excused 1, not graded 0")
        self.assertEqual(lines[-1], "  percentage: lowest 0 %, highest 97 %, mean 49.25 %, "
                                    "median 50 %")
        with open(summary, encoding="utf-8") as f:
            figures = f.read().splitlines()
        self.assertEqual(figures[0], "Mark column,Kind,Name,Value")
        self.assertIn("Mark,grade,A+,1", figures)
        self.assertIn("Mark,class,First Class,2", figures)
        self.assertIn("Mark,rows,no mark,0", figures)
        self.assertEqual(figures[-5], "Mark,rows,not graded,0")
        self.assertEqual(figures[-6], "Mark,rows,excused,1")
        self.assertEqual(figures[-4:], ["Mark,percentage,lowest,0", "Mark,percentage,highest,97",
                                        "Mark,percentage,mean,49.25",
                                        "Mark,percentage,median,50"])

    def test_unreadable_input_and_output_that_is_the_input(self):
        code, _, err = run(["--full-mark", "1", os.path.join(self.dir.name, "none.csv")])
        self.assertEqual(code, 2)
        self.assertIn("cannot read", err)
        self.assertIn("No such file or directory", err)
        for output in (self.path, os.path.join(self.dir.name, ".", "class.csv")):
            code, _, err = run(["--full-mark", "1", "-o", output, self.path])
            self.assertEqual(code, 2)
            self.assertIn("is the input itself", err)
        with open(self.path, "rb") as stdin:
            done = subprocess.run(command() + ["--full-mark", "1", "-o", "class.csv"], stdin=stdin,
                                  capture_output=True, cwd=self.dir.name, timeout=30)
        self.assertEqual(done.returncode, 2, "standard input that is the output file")
        self.assertIn(b"is the input itself", done.stderr)
        with open(self.path) as f:
            self.assertEqual(f.read(), CLASS)

    def test_a_write_that_fails_at_the_end_fails_the_run(self):
        code, _, err = run(["--full-mark", "100", "-o", "/dev/full", self.path])
        self.assertEqual(code, 2)
        self.assertIn("kestavo-grade: cannot write", err)
        self.assertIn("No space left on device", err)

    def test_a_failed_run_leaves_the_old_output_and_nothing_else(self):
        graded = os.path.join(self.dir.name, "graded.csv")
        with open(graded, "w") as f:
            f.write("old\n")
        code, _, _ = run(["--full-mark", "1", "-o", graded], b'Name,Mark\n"unterminated,1\n')
        self.assertEqual(code, 2)
        with open(graded) as f:
            self.assertEqual(f.read(), "old\n")
        code, _, err = run(["--full-mark", "1", "-o", os.path.join(self.path, "x.csv"), self.path])
        self.assertEqual(code, 2)
        self.assertIn("cannot write", err)
        self.assertEqual(sorted(os.listdir(self.dir.name)), ["class.csv", "graded.csv"])

    def test_standard_input_and_output_byte_for_byte(self):
        # Windows' text mode would drop the "\r" of each line end, and end
        # the input at the Ctrl+Z (0x1A) in Bob's name.
        stdin = b"Name,Mark\r\nAnn,80\r\nBob\x1a,2\r\n"
        done = subprocess.run(command() + ["--full-mark", "100", "-q"], input=stdin,
                              capture_output=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout, f"Name,Mark,{HEADER}\r\nAnn,80,80 %,B,3.00,Good,First Class"
                                      "\r\nBob\x1a,2,2 %,F,0.00,Fail,No Class\r\n".encode())

    def test_a_large_list_grades_as_from_standard_input(self):
        # A large file is mapped rather than read: the same bytes out.
        big = os.path.join(self.dir.name, "big.csv")
        rows = "".join(f'"Name {i}, given",S{i},{i % 401 / 10},40\r\n' for i in range(60000))
        with open(big, "w", newline="") as f:
            f.write("Name,ID,Mark,Out of\r\n" + rows)
        self.assertGreater(os.path.getsize(big), 2 << 20)
        args = ["--full-mark-column", "Out of", "-q"]
        from_file = subprocess.run(command() + args + [big], capture_output=True, timeout=60)
        with open(big, "rb") as f:
            piped = subprocess.run(command() + args, input=f.read(), capture_output=True,
                                   timeout=60)
        self.assertEqual(from_file.returncode, 0, from_file.stderr)
        self.assertEqual(from_file.stdout, piped.stdout)

    @unittest.skipIf(WINDOWS, "Windows reads every file, and refuses to shorten one held open")
    def test_a_list_shortened_while_it_is_graded_fails_the_run(self):
        # The program stalls on a full pipe well before the end of the list;
        # the list is cut meanwhile. The pages past the cut are gone from
        # the mapping: the run fails with a message, not a SIGBUS.
        big = os.path.join(self.dir.name, "big.csv")
        with open(big, "w", newline="") as f:
            f.write("Name,Mark\r\n" + "".join(f"Student {i},{i % 100}\r\n" for i in range(400000)))
        program = subprocess.Popen(command() + ["--full-mark", "100", big], stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        time.sleep(1)
        os.truncate(big, 100000)
        out, err = program.communicate(timeout=60)
        self.assertEqual(program.returncode, 2, err)
        self.assertIn("another program made it shorter while it was read", messages(err))

    def test_a_run_ended_from_outside_leaves_the_old_output_and_nothing_else(self):
        # Linux ends it by a signal, which the program catches to remove its
        # file; Windows has no signals, and removes the file marked for
        # deletion itself when the process is terminated.
        graded = os.path.join(self.dir.name, "graded.csv")
        with open(graded, "w") as f:
            f.write("old\n")
        program = subprocess.Popen(command() + ["--full-mark", "100", "-o", graded],
                                   stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        program.stdin.write(b"Name,Mark\n" + b"Ann,80\n" * 100000)
        program.stdin.flush()
        time.sleep(1)
        # On Windows the file being written is a hidden one beside the old;
        # on Linux it has no name.
        self.assertEqual(len(os.listdir(self.dir.name)), 3 if WINDOWS else 2)
        if WINDOWS:
            program.kill()
            self.assertEqual(program.wait(timeout=30), -signal.SIGKILL)
        else:
            program.terminate()
            self.assertEqual(program.wait(timeout=30), -signal.SIGTERM)
        program.stdin.close()
        with open(graded) as f:
            self.assertEqual(f.read(), "old\n")
        deadline = time.monotonic() + 10
        while len(os.listdir(self.dir.name)) > 2 and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertEqual(sorted(os.listdir(self.dir.name)), ["class.csv", "graded.csv"])

    def test_names_beyond_ascii_in_and_out(self):
        # Neither name fits an ANSI code page; both paths start with "/",
        # which Windows programs often take for an option.
        source = self.file("Prüfung – Klasse 7 ✓.csv", CLASS)
        graded = os.path.join(self.dir.name, "Übersicht ✓ 成绩.csv")
        self.assertTrue(source.startswith("/"))
        code, out, err = run(["--full-mark", "100", "-q", "-o", graded, source])
        self.assertEqual((code, out, err), (0, "", ""))
        with open(graded, newline="") as f:
            self.assertEqual(f.read(), f"Name,Mark,{HEADER}\nAnn,80,80 %,B,3.00,Good,"
                                       "First Class\nBob,2,2 %,F,0.00,Fail,No Class\n")
        code, _, err = run(["--full-mark", "1", "-o", source, source])
        self.assertEqual(code, 2)
        self.assertEqual(err, f'kestavo-grade: the output "{source}" is the input itself\n')
        self.assertEqual(sorted(os.listdir(self.dir.name)),
                         sorted(["class.csv", "Prüfung – Klasse 7 ✓.csv", "Übersicht ✓ 成绩.csv"]))

    def test_a_symbolic_link_is_written_through_to_its_target(self):
        target = self.file("target.csv", "old\n")
        link = os.path.join(self.dir.name, "link.csv")
        os.symlink("target.csv", link)
        code, _, err = run(["--full-mark", "100", "-q", "-o", link, self.path])
        self.assertEqual((code, err), (0, ""))
        self.assertTrue(os.path.islink(link))
        with open(target, newline="") as f:
            self.assertTrue(f.read().startswith(f"Name,Mark,{HEADER}\n"))

    @unittest.skipUnless(WINDOWS, "device names are Windows' own")
    def test_device_names_are_refused_but_nul(self):
        for name in ("nul.csv", "aux.csv", "COM1", "Con.txt"):
            with self.subTest(name=name):
                code, _, err = run(["--full-mark", "100", "-o", name, self.path], cwd=self.dir.name)
                self.assertEqual(code, 2)
                self.assertEqual(err, f'kestavo-grade: "{name}" names a device of Windows, not a '
                                      'file: give the output another name (-o NUL throws it '
                                      'away)\n')
        code, out, err = run(["--full-mark", "100", "-o", "NUL", self.path])
        self.assertEqual((code, out), (0, ""))
        self.assertEqual(err, "kestavo-grade: NUL keeps nothing: the graded list is thrown away\n")
        self.assertEqual(sorted(os.listdir(self.dir.name)), ["class.csv"])

    def test_a_workbook_where_the_build_reads_csv_only(self):
        book = os.path.join(self.dir.name, "class.xlsx")
        with zipfile.ZipFile(book, "w") as archive:
            archive.writestr("[Content_Types].xml", "<Types/>")
        code, out, err = run(["--full-mark", "1", book])
        self.assertEqual((code, out), (2, ""))
        if CSV_ONLY:
            self.assertEqual(err, f"kestavo-grade: {book} is a spreadsheet workbook; this build of "
                                  "kestavo-grade reads CSV only: save the class list as CSV\n")
        else:
            self.assertNotIn("CSV only", err)
        graded = os.path.join(self.dir.name, "graded.xlsx")
        code, _, err = run(["--full-mark", "100", "-o", graded, self.path])
        if CSV_ONLY:
            self.assertEqual((code, err), (2, "kestavo-grade: this build of kestavo-grade writes CSV "
                                              "only: name the output .csv, or give --to csv\n"))
            self.assertFalse(os.path.exists(graded))
        else:
            self.assertEqual((code, err), (0, ""))
        self.assertEqual(sorted(os.listdir(self.dir.name)),
                         ["class.csv", "class.xlsx"] + ([] if CSV_ONLY else ["graded.xlsx"]))

    @unittest.skipIf(WINDOWS or CSV_ONLY, "the workbooks are a module of their own on Linux only")
    def test_a_missing_module_of_the_workbooks_names_every_place_it_was_looked_for(self):
        if not os.path.exists(os.path.join(os.path.dirname(PROGRAM), "kestavo-workbooks.so")):
            self.skipTest("this build links the workbooks in")
        lone = os.path.join(self.dir.name, "bin")
        os.mkdir(lone)
        program = os.path.join(lone, "kestavo-grade")
        with open(PROGRAM, "rb") as source, open(program, "wb") as copy:
            copy.write(source.read())
        os.chmod(program, 0o755)
        graded = os.path.join(self.dir.name, "graded.xlsx")
        done = subprocess.run([program, "--full-mark", "100", "-o", graded, self.path],
                              capture_output=True, timeout=60)
        self.assertEqual(done.returncode, 2)
        said = done.stderr.decode()
        self.assertTrue(said.startswith("kestavo-grade: cannot load what reads and writes "
                                        "workbooks (reinstall kestavo): "), said)
        self.assertIn(lone + "/kestavo-workbooks.so: cannot open shared object file", said)
        self.assertIn("; " + lone + "/../lib/", said)
        self.assertFalse(os.path.exists(graded))


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    VERSION = sys.argv.pop(1)
    unittest.main(verbosity=2)
