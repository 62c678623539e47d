#!/ usr / bin / python3
"""Makes the class lists the class-list view's tests open, as teachers'
spreadsheet programs write them: class.csv by hand, class.xlsx with openpyxl
(the workbook library many school systems export with), and class.ods by
LibreOffice from that workbook, hidden sheet, date and all.

usage: make_fixtures.py FOLDER
"""
import datetime
import os
import shutil
import subprocess
import sys
import tempfile

import openpyxl

TITLE = ["Class 5B - Physics"]
HEADER = ["Name", "Student ID", "Test 1", "Test 2", "Comment"]
OUT_OF = ["Out of", None, 40, 50, None]
STUDENTS = [
    ["Okafor, Chinedu", "S0001", 34.8, 41, None],
    ["Li, Wei", "S0002", 26, "absent", "ill"],
    ["Ann Smith", "S0003", "absent", 38.5, None],
    ["Max", "S0004", "EX", 50, "excused from test 1"],
    ["Ngata, Aroha", "S0005", 28 / 1, "45/50", None],
    ["Kowalski, Jan", "S0006", datetime.date(2024, 3, 1), 12, "date typed by mistake"],
    ["Rossi, Giulia", "S0007", 39.5, 49.5, None],
]


def write_csv(path):
    def field(value):
        if value is None:
            return ""
        if isinstance(value, datetime.date):
            return value.strftime("%d/%m/%Y")
        text = str(value)
        if isinstance(value, float) and value.is_integer():
            text = str(int(value))
        return f'"{text}"' if "," in text else text
    rows = [TITLE, [], HEADER, OUT_OF] + STUDENTS
    with open(path, "w", newline="") as f:
        for row in rows:
            f.write(",".join(field(v) for v in row) + "\r\n")


def write_xlsx(path):
    book = openpyxl.Workbook()
    old = book.active
    old.title = "Old marks"
    old.append(["Name", "Mark"])
    old.append(["Someone", 12])
    old.sheet_state = "hidden"
    term = book.create_sheet("Term 1")
    term.append(TITLE)
    term.append([])
    for row in [HEADER, OUT_OF] + STUDENTS:
        term.append(row)
    term["C10"].number_format = "dd/mm/yyyy"
    other = book.create_sheet("Term 2")
    other.append(["Name", "Mark"])
    other.append(["Okafor, Chinedu", 77])
    other.append(["Li, Wei", 64.5])
    book.save(path)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    write_csv(os.path.join(folder, "class.csv"))
    write_xlsx(os.path.join(folder, "class.xlsx"))
    with tempfile.TemporaryDirectory() as profile, tempfile.TemporaryDirectory() as out:
        subprocess.run(["soffice", f"-env:UserInstallation=file://{profile}", "--headless",
                        "--convert-to", "ods", "--outdir", out,
                        os.path.join(folder, "class.xlsx")], check=True, capture_output=True)
        shutil.copy(os.path.join(out, "class.ods"), os.path.join(folder, "class.ods"))


if __name__ == "__main__":
    main()
