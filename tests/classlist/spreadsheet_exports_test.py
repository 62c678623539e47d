#!/usr/bin/python3
"""A class of 40 made in a spreadsheet, exported the seven ways spreadsheets
export it, each graded with nothing but --full-mark-column "Out of", and
the graded lists opened in LibreOffice again.

The class is written as a flat OpenDocument sheet (numbers as numbers, texts
as texts) and LibreOffice and Gnumeric export it: LibreOffice's default CSV,
its UTF-8 CSV with every text quoted, LibreOffice under a German locale
(";" and decimal commas), an Excel-style "CSV UTF-8" (LibreOffice's UTF-8
CSV with the byte-order mark and CR LF row ends Excel writes), "Unicode
Text" (UTF-16 LE with tabs), Gnumeric's ssconvert, and a plain UTF-8 CR LF
export from Gnumeric. The expected results are worked out here from the
window's rules, apart from the program.

usage: spreadsheet_exports_test.py PROGRAM [KEEP-DIR]
"""
import csv
import io
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from decimal import ROUND_HALF_EVEN, Decimal

PROGRAM = None
KEEP = None

# The usual scale, as the window's design gives it.
SCALE = [(97, "A+", "4.00", "Excellent"), (90, "A", "4.00", "Excellent"),
         (87, "A-", "3.70", "Very Good"), (83, "B+", "3.30", "Good"), (80, "B", "3.00", "Good"),
         (77, "B-", "2.70", "Good"), (73, "C+", "2.30", "Fair"), (70, "C", "2.00", "Fair"),
         (67, "C-", "1.70", "Fair"), (63, "D+", "1.30", "Passing"), (60, "D", "1.00", "Passing")]
FAIL = ("F", "0.00", "Fail")
NO_MARK = {5: "", 7: "absent", 18: "ABS", 30: "-"}  # by student, from 0
ABOVE_FULL = 12
BLANK_AFTER = 24  # an empty row of the sheet after this student
HEADER = ["Name", "Student ID", "Class", "Mark", "Out of"]
ADDED = [f"{name} (Mark)" for name in ("Percentage", "Grade", "CGPA", "Comment", "Class")]


def fifteen(value):
    return float(f"{value:.15g}")


def expected_results(mark, full):
    """The five texts the window shows for a mark out of a full mark."""
    percentage = fifteen(fifteen(mark / full) * 100)
    shown = Decimal(percentage).quantize(Decimal("0.01"), ROUND_HALF_EVEN).normalize()
    text = f"{shown:f}" + " %"
    letter, cgpa, comment = next(((l, c, m) for t, l, c, m in SCALE if percentage >= t), FAIL)
    band = float(cgpa)
    klass = ("First Class" if band >= 3 else "Second Class" if band >= 2.5
             else "Third Class" if band >= 2 else "No Class")
    return [text, letter, cgpa, comment, klass]


def make_class():
    rng = random.Random(40)
    first = ["Chinedu", "Wei", "Ann", "Jürgen", "Priya", "Mateo", "Aiko", "Fatima", "Olu", "Sven"]
    last = ["Okafor", "Li", "Smith", "Müller", "Sharma", "García", "Sato", "Khan", "O'Neil", "Holm"]
    students = []
    for i in range(40):
        name = f"{last[i % 10]}, {first[(i * 3) % 10]}" if i % 4 else f'{first[i % 10]} "{i}"'
        full = 50 if i % 7 == 3 else 40
        mark = NO_MARK.get(i, round(rng.uniform(0.3, 1.0) * full, 1))
        if i == ABOVE_FULL:
            mark = full + 2
        students.append([name, f"S{i + 1:03d}", "4B" if i < 20 else "4C", mark, full])
    return students


def fods(students):
    def cell(value):
        if isinstance(value, (int, float)):
            return (f'<table:table-cell office:value-type="float" office:value="{value}">'
                    f"<text:p>{value}</text:p></table:table-cell>")
        if value == "":
            return "<table:table-cell/>"
        text = value.replace("&", "&amp;").replace("<", "&lt;").replace('"', "&quot;")
        return f'<table:table-cell office:value-type="string"><text:p>{text}</text:p></table:table-cell>'

    rows = [HEADER] + students[:BLANK_AFTER + 1] + [None] + students[BLANK_AFTER + 1:]
    body = "".join("<table:table-row>" + ("<table:table-cell/>" * 5 if row is None else
                                          "".join(cell(v) for v in row)) + "</table:table-row>"
                   for row in rows)
    ns = {"office": "office:1.0", "style": "style:1.0", "text": "text:1.0", "table": "table:1.0"}
    xmlns = " ".join(f'xmlns:{k}="urn:oasis:names:tc:opendocument:xmlns:{v}"' for k, v in ns.items())
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            f'<office:document {xmlns} office:version="1.2" '
            'office:mimetype="application/vnd.oasis.opendocument.spreadsheet">'
            f'<office:body><office:spreadsheet><table:table table:name="Class">{body}'
            "</table:table></office:spreadsheet></office:body></office:document>\n")


class SpreadsheetExports(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not shutil.which("soffice") or not shutil.which("ssconvert"):
            raise unittest.SkipTest("LibreOffice and Gnumeric are not installed")
        cls.temporary = tempfile.TemporaryDirectory()
        cls.dir = KEEP or cls.temporary.name
        os.makedirs(cls.dir, exist_ok=True)
        cls.students = make_class()
        with open(cls.path("class.fods"), "w", encoding="utf-8") as f:
            f.write(fods(cls.students))
        cls.exports = cls.export_seven_ways()

    @classmethod
    def tearDownClass(cls):
        cls.temporary.cleanup()

    @classmethod
    def path(cls, name):
        return os.path.join(cls.dir, name)

    @classmethod
    def soffice(cls, args, env=None):
        profile = "file://" + cls.path("profile")
        subprocess.run(["soffice", f"-env:UserInstallation={profile}", "--headless"] + args,
                       check=True, capture_output=True, timeout=120, cwd=cls.dir,
                       env=dict(os.environ, **(env or {})))

    @classmethod
    def lo_export(cls, name, filter_text, env=None):
        out = cls.path(name + ".out")
        cls.soffice(["--convert-to", filter_text, "--outdir", out, cls.path("class.fods")], env)
        produced = os.path.join(out, os.listdir(out)[0])
        with open(produced, "rb") as f:
            return f.read()

    @classmethod
    def export_seven_ways(cls):
        lo = "Text - txt - csv (StarCalc)"
        german = {"LC_ALL": "de_DE.UTF-8", "LANG": "de_DE.UTF-8"}
        exports = {
            "libreoffice-default.csv": cls.lo_export("default", "csv"),
            "libreoffice-utf8.csv": cls.lo_export("utf8", f"csv:{lo}:44,34,76,1"),
            "libreoffice-german.csv": cls.lo_export("german", f"csv:{lo}:59,34,76,1", german),
            "unicode-text.txt": cls.lo_export("utf16", f"txt:{lo}:9,34,65535,1"),
        }
        utf8 = exports["libreoffice-utf8.csv"].replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
        exports["excel-csv-utf8.csv"] = b"\xef\xbb\xbf" + utf8
        # Gnumeric reads the sheet as LibreOffice saves it.
        cls.soffice(["--convert-to", "ods", "--outdir", cls.dir, cls.path("class.fods")])
        for name, options in (("gnumeric.csv", []),
                              ("utf8-crlf.csv", ["-O", "separator=, eol=windows format=preserve"])):
            exporter = ["-T", "Gnumeric_stf:stf_assistant"] if options else []
            subprocess.run(["ssconvert"] + exporter + options + [cls.path("class.ods"),
                                                                 cls.path(name)],
                           check=True, capture_output=True, timeout=120)
            with open(cls.path(name), "rb") as f:
                exports[name] = f.read()
        for name, data in exports.items():
            with open(cls.path(name), "wb") as f:
                f.write(data)
        return exports

    def grade(self, name):
        graded = self.path("graded-" + name)
        done = subprocess.run([PROGRAM, "--full-mark-column", "Out of", "-o", graded,
                               self.path(name)], capture_output=True, timeout=60)
        with open(graded, "rb") as f:
            return done.returncode, done.stderr.decode(), f.read()

    def test_the_exports_are_what_spreadsheets_write(self):
        self.assertTrue(self.exports["unicode-text.txt"].startswith(b"\xff\xfe"))
        self.assertIn(b"\t\x00", self.exports["unicode-text.txt"])
        self.assertIn(b";", self.exports["libreoffice-german.csv"].split(b"\n")[0])
        self.assertRegex(self.exports["libreoffice-german.csv"].decode(), r";\d+,\d;")
        self.assertTrue(self.exports["excel-csv-utf8.csv"].startswith(b"\xef\xbb\xbf"))
        self.assertIn(b"\r\n", self.exports["utf8-crlf.csv"])

    def test_each_export_is_graded_right(self):
        note = ("kestavo-grade: 4 rows have no mark (lines 7, 9, 20, 33); their results are left "
                "empty\n"
                "kestavo-grade: 1 row has a mark above the full mark or below 0 (line 14); it is "
                "graded as the window grades it\n")
        for name, data in self.exports.items():
            with self.subTest(export=name):
                code, err, graded = self.grade(name)
                self.assertEqual((code, err), (0, note))
                utf16 = data.startswith(b"\xff\xfe")
                for mark in (b"\xff\xfe", b"\xef\xbb\xbf"):  # the same byte-order mark, or none
                    self.assertEqual(graded.startswith(mark), data.startswith(mark))
                # LibreOffice's default is the system's character set, Latin-1 under C.
                utf8 = not utf16 and b"\xc3\xbc" in data
                text = graded.decode("utf-16" if utf16 else "utf-8-sig" if utf8 else "latin-1")
                delimiter = "\t" if utf16 else ";" if "german" in name else ","
                rows = list(csv.reader(io.StringIO(text, newline=""), delimiter=delimiter))
                self.assertEqual(rows[0], HEADER + ADDED)
                self.assertEqual(rows[BLANK_AFTER + 2], [""] * 5)  # the empty row, as it came
                students = rows[1:BLANK_AFTER + 2] + rows[BLANK_AFTER + 3:]
                self.assertEqual(len(students), 40)
                for i, (row, student) in enumerate(zip(students, self.students)):
                    expected = ([""] * 5 if i in NO_MARK else
                                expected_results(student[3], student[4]))
                    if "german" in name:
                        expected = [t.replace(".", ",") if k in (0, 2) else t
                                    for k, t in enumerate(expected)]
                    self.assertEqual(row[5:], expected, f"student {i + 1}")

    def test_libreoffice_reads_the_results_back_as_numbers(self):
        for name, options in (("libreoffice-german.csv", "59,34,76,1,,1031,false,true"),
                              ("libreoffice-default.csv", "44,34,76,1,,1033,false,true"),
                              ("unicode-text.txt", "9,34,65535,1,,1033,false,true")):
            with self.subTest(export=name):
                self.grade(name)
                out = self.path("reopened-" + name)
                graded = self.path("graded-" + name)
                self.soffice([f"--infilter=Text - txt - csv (StarCalc):{options}", "--convert-to", "fods", "--outdir", out,
                              graded], {"LC_ALL": "de_DE.UTF-8"} if "german" in name else None)
                with open(os.path.join(out, os.listdir(out)[0]), encoding="utf-8") as f:
                    sheet = f.read()
                row = re.findall(r"<table:table-row[^>]*>(.*?)</table:table-row>", sheet, re.S)[1]
                cells = re.findall(r"<table:table-cell([^>]*?)/?>", row)
                kinds = [re.search(r'office:value-type="(\w+)"', c) for c in cells]
                values = [re.search(r'office:value="([^"]+)"', c) for c in cells]
                student = self.students[0]
                percentage, _, cgpa, _, _ = expected_results(student[3], student[4])
                self.assertEqual(kinds[5].group(1), "percentage")
                self.assertAlmostEqual(float(values[5].group(1)) * 100,
                                       float(percentage[:-2]), places=9)
                self.assertEqual(kinds[7].group(1), "float")
                self.assertEqual(float(values[7].group(1)), float(cgpa))


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        KEEP = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
