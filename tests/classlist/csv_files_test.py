#!/usr/bin/python3
"""kestavo-grade on the files spreadsheets and users hand it: UTF-16 and
byte-order marks, row ends, files that are not CSV at all, empty lists, and
inputs that are huge or never end, each told in one line with exit status 2
and the old output kept.

usage: csv_files_test.py PROGRAM
"""
import os
import subprocess
import sys
import tempfile
import threading
import unittest
import zipfile

PROGRAM = None
HEADER = ["Percentage", "Grade", "CGPA", "Comment", "Class"]
# The peak memory allowed for an input that never ends: a few times the
# 64 MiB a row may hold, with room for the sanitizers' own.
MEMORY_BOUND_KB = 600 * 1024


def run(args, stdin=b"", cwd=None):
    done = subprocess.run([PROGRAM] + args, input=stdin, capture_output=True, cwd=cwd, timeout=60)
    return done.returncode, done.stdout, done.stderr.decode(errors="replace")


def run_on_stream(args, pieces):
    """Runs with standard input a pipe fed from `pieces` until the program
    stops reading; gives the status, standard error and peak memory in KB."""
    child = subprocess.Popen([PROGRAM] + args, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE)

    def feed():
        try:
            for piece in pieces:
                child.stdin.write(piece)
        except (BrokenPipeError, ValueError):
            pass
        finally:
            try:
                child.stdin.close()
            except BrokenPipeError:
                pass

    feeder = threading.Thread(target=feed, daemon=True)
    feeder.start()
    timer = threading.Timer(120, child.kill)  # a hang fails the test, not the whole run
    timer.start()
    err = child.stderr.read().decode(errors="replace")
    child.stderr.close()
    _, status, usage = os.wait4(child.pid, 0)
    child.returncode = os.waitstatus_to_exitcode(status)
    timer.cancel()
    feeder.join(10)
    return child.returncode, err, usage.ru_maxrss


class CsvFiles(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.graded = os.path.join(self.dir.name, "graded.csv")
        with open(self.graded, "w") as f:
            f.write("old\n")

    def tearDown(self):
        self.dir.cleanup()

    def file(self, name, data):
        path = os.path.join(self.dir.name, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def assert_refused(self, args, stdin, message, lines=1):
        code, out, err = run(args + ["-o", self.graded], stdin, cwd=self.dir.name)
        self.assertEqual(code, 2, err)
        self.assertIn(message, err)
        self.assertEqual(err.count("\n"), lines, err)
        with open(self.graded) as f:
            self.assertEqual(f.read(), "old\n")
        self.assertFalse([n for n in os.listdir(self.dir.name) if n.startswith(".graded")])

    def test_unicode_text_comes_back_in_its_encoding(self):
        # Spreadsheets' "Unicode Text": UTF-16 LE after its mark, tabs, CR LF.
        text = "Name\tMark\r\nZoë Ødegård\t34.8\r\n\"Li, 伟 😀\"\t20\r\n"
        graded = ("Name\tMark\t" + "\t".join(HEADER) + "\r\n"
                  "Zoë Ødegård\t34.8\t87 %\tA-\t3.70\tVery Good\tFirst Class\r\n"
                  "Li, 伟 😀\t20\t50 %\tF\t0.00\tFail\tNo Class\r\n")
        for encoding, mark in (("utf-16-le", b"\xff\xfe"), ("utf-16-be", b"\xfe\xff"),
                               ("utf-8", b"\xef\xbb\xbf")):
            with self.subTest(encoding=encoding):
                code, out, err = run(["--full-mark", "40"], mark + text.encode(encoding))
                self.assertEqual(code, 0, err)
                self.assertEqual(out, mark + graded.encode(encoding))

    def test_noncharacters_come_back_as_they_were(self):
        # U+FFFE first: after the mark FF FE its UTF-16 makes FF FE FE FF.
        text = "\ufffeName,Mark\n\uffff Ann \ufffe,20\n"
        graded = (f"\ufffeName,Mark,{','.join(HEADER)}\n"
                  "\uffff Ann \ufffe,20,50 %,F,0.00,Fail,No Class\n")
        for encoding, mark in (("utf-8", b""), ("utf-8", b"\xef\xbb\xbf"),
                               ("utf-16-le", b"\xff\xfe"), ("utf-16-be", b"\xfe\xff")):
            with self.subTest(encoding=encoding, mark=mark):
                code, out, err = run(["--full-mark", "40"], mark + text.encode(encoding))
                self.assertEqual(code, 0, err)
                self.assertEqual(out, mark + graded.encode(encoding))

    def test_the_row_ends_it_came_with(self):
        for end in ("\r", "\r\n", "\n"):
            with self.subTest(end=repr(end)):
                code, out, err = run(["--full-mark", "40"],
                                     f"Name,Mark{end}Ann,20{end}Bob,40".encode())
                self.assertEqual(code, 0, err)
                self.assertEqual(out.decode(), f"Name,Mark,{','.join(HEADER)}{end}"
                                               f"Ann,20,50 %,F,0.00,Fail,No Class{end}"
                                               f"Bob,40,100 %,A+,4.00,Excellent,First Class{end}")

    def test_files_that_are_not_csv_are_named(self):
        xlsx = os.path.join(self.dir.name, "class.xlsx")
        with zipfile.ZipFile(xlsx, "w") as book:
            book.writestr("[Content_Types].xml", "<Types/>")
            book.writestr("xl/workbook.xml", "<workbook/>")
        ods = os.path.join(self.dir.name, "class.ods")
        with zipfile.ZipFile(ods, "w") as book:
            book.writestr("mimetype", "application/vnd.oasis.opendocument.spreadsheet")
            book.writestr("content.xml", "<office:document-content/>")
        pdf = self.file("class.pdf", b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n1 0 obj\n")
        for path, what in ((pdf, "a PDF document"), ("/dev/zero", "binary data")):
            with self.subTest(path=path):
                self.assert_refused(["--full-mark", "40", path], b"",
                                    f"kestavo-grade: {path} is {what}, not CSV")
        # Workbooks are read (workbook_test.py); these two are broken ones.
        self.assert_refused(["--full-mark", "40", xlsx], b"",
                            "kestavo-grade: the zip archive holds no spreadsheet workbook")
        self.assert_refused(["--full-mark", "40", ods], b"",
                            "kestavo-grade: the workbook is damaged: the workbook's part "
                            "content.xml cannot be read (line 1)")
        self.assert_refused(["--full-mark", "40"], b"%PDF-1.4\n",
                            "kestavo-grade: standard input is a PDF document, not CSV")

    def test_an_empty_list_is_an_input_error(self):
        for stdin in (b"", b"\n\r\n\n", b"\xef\xbb\xbf", b"\xff\xfe\n\0"):
            with self.subTest(stdin=stdin):
                self.assert_refused(["--full-mark", "40"], stdin,
                                    "kestavo-grade: the class list is empty: no header")

    def test_the_header_is_told_at_its_own_line(self):
        self.assert_refused(["--full-mark", "40", "--mark", "Score"], b"\n\r\n\nName,Mark\n",
                            'kestavo-grade: line 4: no column "Score"; the columns are "Name", '
                            '"Mark"; give\n  the marks\' column with --mark, e.g. --mark Mark\n',
                            lines=2)

    def test_invalid_utf16_names_its_line(self):
        self.assert_refused(["--full-mark", "40"],
                            b"\xff\xfe" + "Name,Mark\nAnn,".encode("utf-16-le") + b"\x3d\xd8",
                            "kestavo-grade: line 2: the text is not valid UTF-16")

    def test_inputs_that_never_end_stop_at_the_limit_in_bounded_memory(self):
        endless_line = (b"Name,Mark\n" if i == 0 else b"x" * (1 << 20) for i in range(2048))
        endless_quote = (b'"Name,Mark\n' if i == 0 else b"Ann,20\n" * 150_000 for i in range(2048))
        for name, pieces, message in (
                ("a line that never ends", endless_line, "line 2: the row is longer than 64 MiB"),
                ("a quote that never closes", endless_quote,
                 "line 1: the row is longer than 64 MiB")):
            with self.subTest(name):
                code, err, peak_kb = run_on_stream(["--full-mark", "40", "-o", self.graded],
                                                   pieces)
                self.assertEqual(code, 2, err)
                self.assertIn(message, err)
                self.assertLess(peak_kb, MEMORY_BOUND_KB)
                with open(self.graded) as f:
                    self.assertEqual(f.read(), "old\n")


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
