"""The same class lists graded by the Linux kestavo-grade and by another
build of the class-list library: kestavo-grade.exe under wine, or the page's
library under Node's WASI. Every output, CSV, .xlsx and .ods, from a CSV and
from LibreOffice's and openpyxl's workbooks, must be the same bytes, and so
must the notes file; with --messages, the exit status and what standard
error says too (Windows ends its lines with CRLF).

    same_bytes_test.py LINUX_PROGRAM [--messages] -- COMMAND...

COMMAND is the other build's command line before kestavo-grade's arguments
(for the page's library, Node, the WASI runner, --dir WORK, the module). The
work folder is KESTAVO_SAME_BYTES_WORK, made by the test where it is not set
(the WASI runner must be given it before the test starts). .xlsx files say
when they were made: both builds are given one SOURCE_DATE_EPOCH, and each
a time zone of its own.
"""
import csv
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import openpyxl

LINUX = sys.argv[1]
MESSAGES = "--messages" in sys.argv
OTHER = sys.argv[sys.argv.index("--") + 1:]
WORK = os.environ.get("KESTAVO_SAME_BYTES_WORK") or tempfile.mkdtemp(prefix="kestavo-same-")
ENVIRONMENT = dict(os.environ, SOURCE_DATE_EPOCH="1700000000")
# Each build in a time zone of its own: a workbook's times are no local time.
ZONES = {"linux": "America/New_York", "other": "Asia/Tokyo"}

# Names and marks of every kind a list holds: quoted commas, letters beyond
# ASCII, an ID beyond 2^53 that a workbook holds as a number, marks with
# decimals and exponents, no mark, an excused one, a mark above the full mark.
ROWS = [
    ["Name", "Student ID", "Mark", "Remark"],
    ["Okafor, Chinedu", "S0001", "34.8", ""],
    ["Zoë Müller", "12345678901234567", "26", "ü ✓"],
    ["Ann Smith", "S0003", "absent", ""],
    ["李伟", "S0004", "0.00001", "tiny"],
    ["O'Brien \"Jo\"", "S0005", "40", ""],
    ["Nuñez", "S0006", "excused", ""],
    ["Łukasz", "S0007", "41.5", "over"],
    ["Amara", "S0008", "19.99999999999999", ""],
    ["Dũng", "S0009", "1e2", ""],
]


def write_csv(path, rows):
    with open(path, "w", encoding="utf-8", newline="") as out:
        csv.writer(out, lineterminator="\n").writerows(rows)


def soffice(target, files, outdir):
    profile = os.path.join(WORK, "lo-profile")
    subprocess.run(["soffice", f"-env:UserInstallation=file://{profile}", "--headless",
                    "--infilter=CSV:44,34,76,1", "--convert-to", target, "--outdir", outdir] +
                   files, check=True, capture_output=True, timeout=240)


def setUpModule():
    inputs = os.path.join(WORK, "in")
    os.makedirs(inputs, exist_ok=True)
    write_csv(os.path.join(inputs, "class.csv"), ROWS)
    # A long list, whose parts are read and written in many pieces.
    long_rows = [["Name", "Mark"]] + [[f"Student {i} ✓", str((i * 37) % 4100 / 100)]
                                      for i in range(20000)]
    write_csv(os.path.join(inputs, "long.csv"), long_rows)
    for target in ("xlsx", "ods"):
        soffice(target, [os.path.join(inputs, "class.csv")], inputs)
    # openpyxl: a hidden first sheet, and numbers as a workbook holds them.
    book = openpyxl.Workbook()
    hidden = book.active
    hidden.title = "Notes"
    hidden.append(["not", "this"])
    hidden.sheet_state = "hidden"
    sheet = book.create_sheet("Term 1")
    sheet.append(["Name", "Mark", "Out of"])
    for name, mark, out_of in (("Ama", 17, 20), ("Kofi", 12.5, 20), ("Zoë", None, 20),
                               ("Yaw", 20.0000001, 20)):
        sheet.append([name, mark, out_of])
    book.save(os.path.join(inputs, "openpyxl.xlsx"))


def tearDownModule():
    if not os.environ.get("KESTAVO_SAME_BYTES_WORK"):
        shutil.rmtree(WORK, ignore_errors=True)


def run(command, args, folder, zone):
    os.makedirs(folder, exist_ok=True)
    done = subprocess.run(command + args, capture_output=True, timeout=300,
                          env=dict(ENVIRONMENT, TZ=zone), cwd=folder)
    return done.returncode, done.stderr.decode("utf-8", "replace").replace("\r\n", "\n")


class SameBytesTest(unittest.TestCase):
    def graded_alike(self, name, source, args, outputs=("csv", "xlsx", "ods")):
        source = os.path.join(WORK, "in", source)
        for kind in outputs:
            with self.subTest(case=name, output=kind):
                runs = {}
                for build, command in (("linux", [LINUX]), ("other", OTHER)):
                    # A folder of a name beyond ASCII, as a teacher's often is.
                    folder = os.path.join(WORK, name, f"{build} Zoë ✓")
                    shutil.rmtree(folder, ignore_errors=True)  # no file of an earlier run
                    output = os.path.join(folder, f"graded.{kind}")
                    notes = os.path.join(folder, f"notes-{kind}.csv")
                    status, said = run(command, args + ["--notes-csv", notes, "-o", output,
                                                        source], folder, ZONES[build])
                    files = {}
                    for path in (output, notes):
                        with open(path, "rb") as written:
                            files[os.path.basename(path)] = written.read()
                    runs[build] = (status, said, files)
                linux, other = runs["linux"], runs["other"]
                self.assertGreater(len(linux[2][f"graded.{kind}"]), 0)
                for file in linux[2]:
                    self.assertEqual(linux[2][file], other[2][file], f"{file} differs")
                if MESSAGES:
                    self.assertEqual(linux[:2], other[:2])

    def test_a_csv_list(self):
        self.graded_alike("csv", "class.csv", ["--full-mark", "40"])

    def test_libreoffice_workbooks(self):
        self.graded_alike("lo-xlsx", "class.xlsx", ["--full-mark", "40"])
        self.graded_alike("lo-ods", "class.ods", ["--full-mark", "40", "--decimal-point"])

    def test_an_openpyxl_workbook_with_a_hidden_first_sheet(self):
        self.graded_alike("openpyxl", "openpyxl.xlsx", ["--full-mark-column", "Out of"])

    def test_a_long_list(self):
        self.graded_alike("long", "long.csv", ["--full-mark", "40"])

    def test_a_scale_of_its_own(self):
        self.graded_alike("thresholds", "class.csv",
                          ["--full-mark", "40", "--thresholds", "95,90,85,80,75,70,65,60,55,50,45"],
                          outputs=("xlsx", "ods"))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
