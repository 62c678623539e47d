#!/usr/bin/python3
"""The kestavo-grade program as a user runs it: exit statuses, what it says
on standard error, standard input and output (output_file_test.py has the
output file, runs stopped by signals among them).

usage: kestavo_grade_test.py PROGRAM
"""
import os
import subprocess
import sys
import tempfile
import unittest

PROGRAM = None
CLASS = "Name,Mark\nAnn,80\nBob,2\n"


def run(args, stdin=b"", cwd=None):
    done = subprocess.run([PROGRAM] + args, input=stdin, capture_output=True, cwd=cwd, timeout=30)
    return done.returncode, done.stdout.decode(errors="replace"), done.stderr.decode(errors="replace")


class KestavoGrade(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.path = os.path.join(self.dir.name, "class.csv")
        with open(self.path, "w", newline="") as f:
            f.write(CLASS)

    def tearDown(self):
        self.dir.cleanup()

    def test_grades_standard_input_to_standard_output(self):
        code, out, err = run(["--full-mark", "3"], CLASS.encode())
        self.assertEqual(code, 0, err)
        self.assertEqual(out, "Name,Mark,Percentage,Grade,CGPA,Comment,Class\n"
                              "Ann,80,2666.67 %,A+,4.00,Excellent,First Class\n"
                              "Bob,2,66.67 %,D+,1.30,Passing,No Class\n")
        self.assertEqual(err, "")
        self.assertEqual(run(["--full-mark", "3", "-"], CLASS.encode())[1], out)

    def test_exit_statuses_and_messages(self):
        cases = [
            # arguments, input, status, what standard error says
            (["--full-mark", "100"], "Name,Mark\nAnn,80\n", 0, None),
            (["--full-mark", "0"], "Name,Mark\nAnn,80\n", 1,
             "kestavo-grade: line 2: not graded: the full mark reads 0"),
            (["--full-mark", "100"], "Name,Mark\n\"A\nB\",1e400\nShort\n", 1,
             "kestavo-grade: line 2: not graded: the mark is beyond the range of numbers\n"
             "kestavo-grade: line 4: not graded: the row is too short"),
            (["--full-mark", "100", "--mark", "Score"], "Name,Mark\n", 2,
             'kestavo-grade: line 1: no column "Score"'),
            ([], "Name,Mark\n", 2, "kestavo-grade: give the full mark"),
            (["--full-mark", "1", "--full-mark-column", "Mark"], "", 2, "excludes"),
            (["--full-mark", "1", "--thresholds", "1,2"], "", 2,
             "--thresholds takes the 11 lowest marks of A+ down to D, not 2"),
            (["--full-mark", "1"], 'Name,Mark\n"Ann,5\n', 2,
             "kestavo-grade: line 2: a quoted field has no closing quote"),
            (["--full-mark", "1", "--no-such-option"], "", 2, "--no-such-option"),
            (["--full-mark", "100"], "Name,Mark\nAnn,7,5\n", 0, None),
            (["--full-mark", "100"], "Name;Mark\nAnn;7,5\n", 0,
             "kestavo-grade: warning: line 2: a comma stopped a number, which is read up to the "
             "comma; --decimal-comma reads a comma as the decimal point"),
        ]
        for args, stdin, status, message in cases:
            with self.subTest(args=args, stdin=stdin):
                code, out, err = run(args, stdin.encode())
                self.assertEqual(code, status, err)
                if message is None:
                    self.assertEqual(err, "")
                else:
                    self.assertIn(message, err)
                if status == 2 and "--no-such-option" not in args:
                    self.assertEqual(out, "")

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
            done = subprocess.run([PROGRAM, "--full-mark", "1", "-o", "class.csv"], stdin=stdin,
                                  capture_output=True, cwd=self.dir.name, timeout=30)
        self.assertEqual(done.returncode, 2, "standard input that is the output file")
        self.assertIn(b"is the input itself", done.stderr)
        with open(self.path) as f:
            self.assertEqual(f.read(), CLASS)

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

    def test_summary_goes_to_standard_error(self):
        code, out, err = run(["--full-mark", "100", "--summary"], b"Name,Mark\nA,97\nB,80\nC,\n")
        self.assertEqual(code, 0)
        self.assertEqual(err, "summary: grades: A+ 1, A 0, A- 0, B+ 0, B 1, B- 0, C+ 0, C 0, "
                              "C- 0, D+ 0, D 0, F 1; not graded 0\n"
                              "summary: classes: First Class 2, Second Class 0, Third Class 0, "
                              "No Class 1\n"
                              "summary: percentage: lowest 0 %, highest 97 %, mean 59 %, "
                              "median 80 %\n")

    def test_help_and_version(self):
        code, out, _ = run(["--help"])
        self.assertEqual(code, 0)
        for option in ("--output", "--mark", "--full-mark", "--full-mark-column", "--thresholds",
                       "--delimiter", "--decimal-comma", "--no-header", "--summary", "--version",
                       "--force"):
            self.assertIn(option, out)
        self.assertEqual(run(["--version"])[:2], (0, "kestavo-grade 1.0\n"))


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main(verbosity=2)
