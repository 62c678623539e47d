#!/usr/bin/python3
"""kestavo-grade with workbooks, judged by the spreadsheet programs.

A class list of 40 students made as CSV is turned into workbooks by
LibreOffice (headless), Gnumeric's ssconvert and openpyxl, and by hand from
XML for one case each; every workbook must grade as the CSV does. The .xlsx
that kestavo-grade writes is opened by the same programs: LibreOffice and
Gnumeric convert it back to CSV with the window's texts, openpyxl sees
numbers and their formats, and LibreOffice draws the Summary sheet's chart
in a PDF. The .ods it writes is opened likewise, and both print legibly
however wide the list: landscape, the header row and the first column on
every page, the text at 8 pt or more. Broken and unsafe workbooks, and workbooks beyond what is ever
read, are refused with the output untouched; so is any list under a limit
of memory too small for it.

LibreOffice starts slowly: every conversion of a kind is one run of it, over
all the files at once, with a profile of its own.

usage: workbook_test.py PROGRAM [SHIM]

SHIM, a library that makes directories refuse unnamed files, shows the
named temporary file that a run short of memory must remove.
"""
import bz2
import csv
import io
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile
import zlib

PROGRAM = None
SHIM = None
WORK = None  # the workbooks made once for every test

FIRST = ["Chinedu", "Wei", "Ann", "Jonas", "Priya", "Mateo", "Aiko", "Fatima", "Olu", "Sven"]
LAST = ["Okafor", "Li", "Smith", "Berg", "Sharma", "García", "Sato", "Khan", "Müller", "Holm"]
# Marks out of 40: every grade, decimals, and four students without a mark.
MARKS = ["34.8", "26", "", "39.5", "40", "12", "ABS", "38.8", "36", "33.2", "31.9", "30.4",
         "29.6", "28", "27.2", "25.6", "24.4", "20", "absent", "37.6", "35.1", "32", "29", "27",
         "26.8", "25.2", "18.5", "39", "34", "33", "31", "30", "28.4", "", "24.8", "22", "38",
         "35.6", "3", "26.5"]
HEADER = ["Name", "Student ID", "Mark"]
# A gradebook's export: title rows (one of empty cells) above the header, a
# row of full marks under it, an excused student and an absent one.
TITLES = [["Greenfield High - Gradebook export"], ["Class 7B, Term 2"], ["", "", ""],
          ["Name", "Student ID", "Quiz"], ["Out of", "", "40"], ["Okafor, Chinedu", "S0001", "34"],
          ["Li, Wei", "S0002", "EX"], ["Smith, Ann", "S0003", "absent"],
          ["Berg, Jonas", "S0004", "26"]]
# Dates, times and a duration in the mark column, and a mark that is missing.
DATES = [["Name", "Mark"], ["Ann", "34.8"], ["Bob", "2024-03-01"], ["Cid", "12:30"],
         ["Dan", "absent"], ["Eve", "01/03/2024"], ["Fay", "1:30:00"]]
# Marks kept as percentages, which a spreadsheet reads from CSV as numbers
# under a percent format (0.87 shown as 87.00%).
PERCENTS = [["Name", "Mark"], ["Ann", "87%"], ["Bob", "97.3%"], ["Cid", "0.5%"], ["Dan", "100%"],
            ["Eve", "absent"], ["Fay", "59.99%"], ["Gus", "12.345%"]]
XLSX_MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
RELS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


def class_rows():
    rows = [HEADER]
    for i, mark in enumerate(MARKS):
        rows.append([f"{LAST[i % 10]}, {FIRST[(i * 3) % 10]}", f"S{i + 1:04d}", mark])
    return rows


def write_csv(path, rows):
    with open(path, "w", newline="", encoding="utf-8") as f:
        csv.writer(f, lineterminator="\n").writerows(rows)


def read_csv(path):
    with open(path, newline="", encoding="utf-8") as f:
        return list(csv.reader(f))


def run(args, stdin=b""):
    done = subprocess.run([PROGRAM] + args, input=stdin, capture_output=True, timeout=60)
    return done.returncode, done.stdout, done.stderr.decode(errors="replace")


def soffice(target, files, outdir, infilter=()):
    """One LibreOffice run converting every file to `target`."""
    profile = os.path.join(WORK, "lo-profile")
    subprocess.run(["soffice", f"-env:UserInstallation=file://{profile}", "--headless"] +
                   list(infilter) + ["--convert-to", target, "--outdir", outdir] + files,
                   check=True, capture_output=True, timeout=240)


def no_trailing_blanks(rows):
    """CSV rows as spreadsheets export them: without the empty cells at the end."""
    out = []
    for row in rows:
        row = list(row)
        while row and row[-1] == "":
            row.pop()
        out.append(row)
    return out


# A workbook made by hand from XML: the parts of a one-sheet .xlsx.
def xlsx_bytes(sheet_xml, shared=None, styles=None):
    rels = (f'<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            f'<Relationship Id="rId1" Type="{RELS}/worksheet" Target="worksheets/sheet1.xml"/>')
    parts = {}
    if shared is not None:
        rels += f'<Relationship Id="rId2" Type="{RELS}/sharedStrings" Target="sharedStrings.xml"/>'
        parts["xl/sharedStrings.xml"] = f'<sst xmlns="{XLSX_MAIN}">{shared}</sst>'
    if styles is not None:
        rels += f'<Relationship Id="rId3" Type="{RELS}/styles" Target="styles.xml"/>'
        parts["xl/styles.xml"] = f'<styleSheet xmlns="{XLSX_MAIN}">{styles}</styleSheet>'
    parts.update({
        "[Content_Types].xml": "<Types/>",
        "_rels/.rels": f'<Relationships><Relationship Id="r" Type="{RELS}/officeDocument" '
                       f'Target="xl/workbook.xml"/></Relationships>',
        "xl/workbook.xml": f'<workbook xmlns="{XLSX_MAIN}" xmlns:r="{RELS}"><sheets>'
                           f'<sheet name="Class" sheetId="1" r:id="rId1"/></sheets></workbook>',
        "xl/_rels/workbook.xml.rels": rels + "</Relationships>",
        "xl/worksheets/sheet1.xml": f'<worksheet xmlns="{XLSX_MAIN}"><sheetData>{sheet_xml}'
                                    f'</sheetData></worksheet>',
    })
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in parts.items():
            z.writestr(name, text)
    return out.getvalue()


ODS_NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
          'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
          'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
          'xmlns:calcext="urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0"')


def ods_bytes(tables):
    content = (f'<office:document-content {ODS_NS}><office:body><office:spreadsheet>' +
               "".join(f'<table:table table:name="{n}">{rows}</table:table>' for n, rows in tables) +
               '</office:spreadsheet></office:body></office:document-content>')
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.spreadsheet")
        z.writestr("content.xml", content)
    return out.getvalue()


def with_part(workbook, name, text):
    """The workbook with the part of that name made of `text`."""
    out = io.BytesIO()
    with zipfile.ZipFile(io.BytesIO(workbook)) as z, \
            zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as new:
        for part in z.namelist():
            new.writestr(part, text if part == name else z.read(part))
    return out.getvalue()


def zipped_with_password(workbook):
    """The workbook's parts zipped again by Info-ZIP, encrypted."""
    with tempfile.TemporaryDirectory() as folder:
        parts = os.path.join(folder, "parts")
        with zipfile.ZipFile(io.BytesIO(workbook)) as z:
            z.extractall(parts)
        zipped = os.path.join(folder, "book.zip")
        subprocess.run(["zip", "-q", "-r", "-D", "-e", "-P", "secret", zipped, "."], cwd=parts,
                       check=True, timeout=60)
        with open(zipped, "rb") as f:
            return f.read()


def inline(text):
    return f'<c t="inlineStr"><is><t>{text}</t></is></c>'


def ods_cell(value=None, text=None, kind="float", extra=""):
    if value is None and text is None:
        return f'<table:table-cell {extra}/>'
    if kind == "string":
        return f'<table:table-cell office:value-type="string" {extra}><text:p>{text}</text:p></table:table-cell>'
    shown = f"<text:p>{text}</text:p>" if text else ""
    return (f'<table:table-cell office:value-type="{kind}" office:value="{value}" {extra}>'
            f'{shown}</table:table-cell>')


def ppm_pixels(path):
    """Width, height and RGB bytes of a binary PPM that pdftoppm wrote."""
    with open(path, "rb") as f:
        data = f.read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    return int(fields[1]), int(fields[2]), data[at + 1:]


def setUpModule():
    global WORK
    WORK = tempfile.mkdtemp(prefix="kestavo-workbooks-")
    rows = class_rows()
    csv_path = os.path.join(WORK, "class.csv")
    write_csv(csv_path, rows)
    dates_path = os.path.join(WORK, "dates.csv")
    write_csv(dates_path, DATES)
    percent_path = os.path.join(WORK, "percent.csv")
    write_csv(percent_path, PERCENTS)
    titles_path = os.path.join(WORK, "titles.csv")
    write_csv(titles_path, TITLES)
    made = os.path.join(WORK, "made")
    os.mkdir(made)
    # LibreOffice: both formats, one run each.
    for target in ("xlsx", "ods"):
        # Read as UTF-8 CSV whatever the locale: comma, double quote, UTF-8, line 1.
        soffice(target, [csv_path, dates_path, percent_path, titles_path], made,
                ["--infilter=CSV:44,34,76,1"])
        for name in ("class", "dates", "percent", "titles"):
            os.rename(os.path.join(made, f"{name}.{target}"),
                      os.path.join(made, f"lo{'' if name == 'class' else '-' + name}.{target}"))
    for target in ("xlsx", "ods"):
        for source, name in ((csv_path, "gnumeric"), (dates_path, "gnumeric-dates"),
                             # Gnumeric keeps no format of a CSV's percentages in an .ods:
                             # its percent sheet is LibreOffice's workbook, saved again.
                             (os.path.join(made, "lo-percent.xlsx"), "gnumeric-percent"),
                             (titles_path, "gnumeric-titles")):
            subprocess.run(["ssconvert", source, os.path.join(made, f"{name}.{target}")],
                           check=True, capture_output=True, timeout=120)
    make_hidden_first_sheets(made)
    # The percent sheet as LibreOffice exports it to CSV: the texts it shows.
    exported = os.path.join(WORK, "exported")
    os.mkdir(exported)
    soffice("csv:Text - txt - csv (StarCalc):44,34,76,1", [os.path.join(made, "lo-percent.xlsx")],
            exported)
    import datetime
    import openpyxl
    book = openpyxl.Workbook()
    values = [34.8, datetime.date(2024, 3, 1), datetime.time(12, 30), "absent",
              datetime.datetime(2024, 1, 3, 9, 0), datetime.timedelta(hours=1, minutes=30)]
    book.active.append(DATES[0])
    for (name, _), value in zip(DATES[1:], values):
        book.active.append([name, value])
    book.save(os.path.join(made, "openpyxl-dates.xlsx"))
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Class"
    for row in rows:
        sheet.append([float(c) if c.replace(".", "", 1).isdigit() else c for c in row])
    other = book.create_sheet("Test 2")
    other.append(HEADER)
    other.append(["Ann", "S1", 20])
    book.save(os.path.join(made, "openpyxl.xlsx"))
    # A school system's export: totals as formulas without their results,
    # as openpyxl writes them, and a percentage as its value under "0%".
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Marks"
    sheet.append(["Name", "Test 1", "Test 2", "Total", "Share"])
    for i in range(10):
        sheet.append([f"S{i}", 30 + i, 40 + i, f"=B{i + 2}+C{i + 2}", f"=D{i + 2}/200"])
    sheet.append(["S10", 50, 50, 100, 0.5])
    for row in range(2, 13):
        sheet.cell(row, 5).number_format = "0%"
    book.save(os.path.join(made, "school.xlsx"))


def make_hidden_first_sheets(made):
    """Last year's marks on a hidden first sheet, this year's on the second:
    saved by openpyxl, and from that by LibreOffice (both formats) and
    Gnumeric (.ods: its .xlsx does not keep a sheet hidden)."""
    import openpyxl
    book = openpyxl.Workbook()
    old = book.active
    old.title = "Last year"
    old.append(["Name", "Mark"])
    old.append(["Zed", 4])
    old.sheet_state = "hidden"
    new = book.create_sheet("This year")
    new.append(["Name", "Mark"])
    new.append(["Ann", 34])
    book.active = 1
    source = os.path.join(made, "openpyxl-hidden.xlsx")
    book.save(source)
    for target in ("xlsx", "ods"):
        outdir = os.path.join(made, f"lo-hidden-{target}")
        soffice(target, [source], outdir)
        os.rename(os.path.join(outdir, f"openpyxl-hidden.{target}"),
                  os.path.join(made, f"lo-hidden.{target}"))
    subprocess.run(["ssconvert", source, os.path.join(made, "gnumeric-hidden.ods")],
                   check=True, capture_output=True, timeout=120)


def tearDownModule():
    shutil.rmtree(WORK, ignore_errors=True)


class Workbooks(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.path = lambda name: os.path.join(self.dir.name, name)

    def tearDown(self):
        self.dir.cleanup()

    def graded_as_csv(self, source, args=("--full-mark", "40")):
        out = self.path("graded.csv")
        code, _, err = run(list(args) + ["-o", out, source])
        return code, err, read_csv(out) if os.path.exists(out) else None

    def test_workbooks_of_three_programs_grade_as_the_csv(self):
        want_code, want_err, want = self.graded_as_csv(os.path.join(WORK, "class.csv"))
        self.assertIn(want_code, (0, 1), want_err)
        self.assertEqual(len(want), 41)
        for name in ("lo.xlsx", "lo.ods", "gnumeric.xlsx", "gnumeric.ods", "openpyxl.xlsx"):
            with self.subTest(workbook=name):
                code, err, got = self.graded_as_csv(os.path.join(WORK, "made", name))
                self.assertEqual((code, err), (want_code, want_err))
                self.assertEqual(no_trailing_blanks(got), no_trailing_blanks(want))

    def test_dates_are_no_marks_even_graded_with_missing_as_zero(self):
        # The cells as each program stores a date, a time and a duration:
        # never their serial numbers or years, and never 0.
        args = ("--full-mark", "40", "--missing-as-zero")
        no_results = ["", "", "", "", ""]
        want = [["Percentage", "Grade", "CGPA", "Comment", "Class"],
                ["87 %", "A-", "3.70", "Very Good", "First Class"], no_results, no_results,
                ["0 %", "F", "0.00", "Fail", "No Class"], no_results, no_results]
        note = ("kestavo-grade: 4 mark cells are dates or times, not marks (lines 3, 4, 6, 7); "
                "their results are left empty\n")
        for name in ("dates.csv", "made/lo-dates.xlsx", "made/lo-dates.ods",
                     "made/gnumeric-dates.xlsx", "made/gnumeric-dates.ods",
                     "made/openpyxl-dates.xlsx"):
            with self.subTest(workbook=name):
                code, err, got = self.graded_as_csv(os.path.join(WORK, name), args)
                self.assertEqual((code, err), (1, note))
                self.assertEqual([row[2:] for row in got], want)

    def test_one_case_each_grades_as_the_csv(self):
        styles = ('<cellXfs><xf numFmtId="0"/><xf numFmtId="14"/></cellXfs>')
        cases = [
            # what it shows, the workbook, the same list as CSV
            ("inline strings, no shared strings",
             xlsx_bytes(f'<row>{inline("Name")}{inline("Mark")}</row>'
                        f'<row>{inline("Ann")}<c><v>34.8</v></c></row>'),
             "Name,Mark\nAnn,34.8\n"),
            ("shared strings in rich-text runs",
             xlsx_bytes('<row><c t="s"><v>0</v></c><c t="s"><v>1</v></c></row>'
                        '<row><c t="s"><v>2</v></c><c t="s"><v>3</v></c></row>',
                        shared='<si><t>Name</t></si><si><r><t>Ma</t></r><r><t>rk</t></r></si>'
                               '<si><t>Bob</t></si><si><r><t>3</t></r><r><t>1.5</t></r></si>'),
             "Name,Mark\nBob,31.5\n"),
            ("a 17-digit number",
             xlsx_bytes(f'<row>{inline("Name")}{inline("Mark")}</row>'
                        f'<row>{inline("Ann")}<c><v>34.799999999999997</v></c></row>'
                        f'<row>{inline("Bob")}<c><v>26.000000000000004</v></c></row>'),
             "Name,Mark\nAnn,34.8\nBob,26.000000000000004\n"),
            ("a formula with its value",
             xlsx_bytes(f'<row>{inline("Name")}{inline("Mark")}</row>'
                        f'<row>{inline("Ann")}<c><f>20+14.8</f><v>34.8</v></c></row>'),
             "Name,Mark\nAnn,34.8\n"),
            ("a date, a boolean, an error",
             xlsx_bytes(f'<row>{inline("Name")}{inline("Mark")}</row>'
                        f'<row>{inline("Ann")}<c s="1"><v>30</v></c></row>'
                        f'<row>{inline("Bob")}<c t="b"><v>1</v></c></row>'
                        f'<row>{inline("Eve")}<c t="e"><v>#DIV/0!</v></c></row>',
                        styles=styles),
             # A date is no mark, as its text is in a CSV list; the others have none.
             "Name,Mark\nAnn,1900-01-30\nBob,\nEve,\n"),
            ("OpenDocument's repeated cells and rows",
             ods_bytes([("Class",
                         "<table:table-row>" + ods_cell(text="Name", kind="string") +
                         ods_cell(text="Mark", kind="string") +
                         ods_cell(extra='table:number-columns-repeated="16382"') +
                         "</table:table-row><table:table-row>" +
                         ods_cell(text="Ann", kind="string") + ods_cell("34.8") +
                         ods_cell(extra='table:number-columns-repeated="16382"') +
                         '</table:table-row><table:table-row table:number-rows-repeated="2">' +
                         ods_cell("20", extra='table:number-columns-repeated="2"') +
                         '</table:table-row><table:table-row table:number-rows-repeated="1048572">' +
                         ods_cell(extra='table:number-columns-repeated="16384"') +
                         "</table:table-row>")]),
             "Name,Mark\nAnn,34.8\n20,20\n20,20\n"),
            ("OpenDocument's formula error and date",
             ods_bytes([("Class",
                         "<table:table-row>" + ods_cell(text="Name", kind="string") +
                         ods_cell(text="Mark", kind="string") + "</table:table-row>"
                         "<table:table-row>" + ods_cell(text="Ann", kind="string") +
                         '<table:table-cell table:formula="of:=1/0" office:value-type="string" '
                         'office:string-value="" calcext:value-type="error"><text:p>#DIV/0!'
                         '</text:p></table:table-cell></table:table-row><table:table-row>' +
                         ods_cell(text="Bob", kind="string") +
                         '<table:table-cell office:value-type="date" office:date-value='
                         '"2024-03-01"><text:p>03/01/24</text:p></table:table-cell>'
                         "</table:table-row>")]),
             "Name,Mark\nAnn,\nBob,03/01/24\n"),
        ]
        for what, workbook, as_csv in cases:
            with self.subTest(what):
                source = self.path("list.bin")
                with open(source, "wb") as f:
                    f.write(workbook)
                code, err, got = self.graded_as_csv(source, ("--full-mark", "40"))
                with open(self.path("list.csv"), "w") as f:
                    f.write(as_csv)
                want_code, want_err, want = self.graded_as_csv(self.path("list.csv"),
                                                               ("--full-mark", "40"))
                self.assertEqual(code, want_code, err)
                grades = lambda rows: [row[len(rows[0]) - 5:] for row in rows]
                self.assertEqual(grades(got), grades(want))

    def test_percent_cells_grade_as_the_sheet_exported_to_csv(self):
        # LibreOffice shows 0.87 as "87.00%" and exports that text; the
        # workbook's cell is the exact percentage, 87%, graded the same.
        exported = os.path.join(WORK, "exported", "lo-percent.csv")
        self.assertEqual(read_csv(exported)[1], ["Ann", "87.00%"])
        want_code, want_err, want = self.graded_as_csv(exported, ("--full-mark", "100"))
        self.assertEqual(want_code, 0, want_err)
        results = lambda rows: [row[2:] for row in rows]
        marks = ["Mark", "87%", "97.3%", "0.5%", "100%", "absent", "59.99%", "12.345%"]
        for name in ("lo-percent.xlsx", "lo-percent.ods", "gnumeric-percent.xlsx",
                     "gnumeric-percent.ods"):
            with self.subTest(workbook=name):
                code, err, got = self.graded_as_csv(os.path.join(WORK, "made", name),
                                                    ("--full-mark", "100"))
                self.assertEqual((code, err), (want_code, want_err))
                self.assertEqual([row[1] for row in got], marks)
                self.assertEqual(results(got), results(want))
                self.assertEqual(got[1][2:4], ["87 %", "A-"])
        # A percentage in a full-mark column is the full mark it shows.
        book = os.path.join(WORK, "made", "school.xlsx")
        code, err, got = self.graded_as_csv(book, ("--mark", "Test 1", "--full-mark-column",
                                                   "Share"))
        self.assertEqual(got[11][5:7], ["100 %", "A+"])  # 50 out of 50%

    def test_formulas_without_saved_results_are_told_not_taken_for_absent(self):
        book = os.path.join(WORK, "made", "school.xlsx")
        note = ("kestavo-grade: 10 mark cells are formulas with no saved result (lines 2–11): "
                "open and save the workbook in a spreadsheet program, or export it as CSV\n")
        for args in (["--full-mark", "200"], ["--full-mark", "200", "--missing-as-zero"]):
            with self.subTest(args=args):
                code, err, got = self.graded_as_csv(book, ["--mark", "Total"] + args)
                self.assertEqual((code, err), (1, note))
                self.assertEqual([row[5:] for row in got[1:11]], [[""] * 5] * 10)
                self.assertEqual(got[11][5:7], ["50 %", "F"])
        # Saved by a spreadsheet program, the totals are there.
        saved = os.path.join(self.dir.name, "saved")
        os.mkdir(saved)
        soffice("xlsx", [book], saved)
        code, err, got = self.graded_as_csv(os.path.join(saved, "school.xlsx"),
                                            ("--mark", "Total", "--full-mark", "200"))
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(got[1][3:7], ["70", "35%", "35 %", "F"])
        # The same in OpenDocument: a formula with no value; one in the full-mark column.
        source = self.path("list.ods")
        with open(source, "wb") as f:
            f.write(ods_bytes([("Class", "<table:table-row>" +
                                "".join(ods_cell(text=t, kind="string") for t in
                                        ("Name", "Mark", "Out of")) + "</table:table-row>"
                                "<table:table-row>" + ods_cell(text="Ann", kind="string") +
                                '<table:table-cell table:formula="of:=1+1"/>' + ods_cell("40") +
                                "</table:table-row><table:table-row>" +
                                ods_cell(text="Bob", kind="string") + ods_cell("20") +
                                '<table:table-cell table:formula="of:=20*2" '
                                'office:value-type="float"/></table:table-row>')]))
        code, err, got = self.graded_as_csv(source, ("--full-mark-column", "Out of"))
        self.assertEqual(code, 1)
        self.assertEqual(err, "kestavo-grade: 1 row is not graded: the full mark is a formula "
                              "with no saved result (line 3)\n"
                              "kestavo-grade: 1 mark cell is a formula with no saved result "
                              "(line 2): open and save the workbook in a spreadsheet program, "
                              "or export it as CSV\n")
        self.assertEqual([row[3:] for row in got[1:]], [[""] * 5] * 2)

    def test_decimal_commas_go_into_a_workbook_as_numbers(self):
        source = self.path("list.csv")
        with open(source, "w") as f:
            f.write("Name;ID;Mark\nAnn;007;34,8\nBob;S0002;41\nCid;0003;1.234,5\n")
        graded = self.path("graded.xlsx")
        code, _, err = run(["--full-mark", "50", "-o", graded, source])
        self.assertEqual(code, 0, err)
        import openpyxl
        sheet = openpyxl.load_workbook(graded)["Graded"]
        self.assertEqual([[c.value for c in row][:3] for row in sheet.iter_rows(min_row=2)],
                         [["Ann", "007", 34.8], ["Bob", "S0002", 41], ["Cid", "0003", 1234.5]])
        # LibreOffice computes with them: AVERAGE takes every mark.
        with zipfile.ZipFile(graded) as z:
            self.assertIn(b"<v>34.8</v>", z.read("xl/worksheets/sheet1.xml"))

    def test_our_workbook_deflates_its_parts_at_level_4(self):
        # zlib's level 4: 8 % more bytes than its default of 6, in half the
        # time. Python's zlib is the system's, the one every build has.
        graded = self.path("graded.xlsx")
        code, _, err = run(["--full-mark", "40", "-o", graded, os.path.join(WORK, "class.csv")])
        self.assertIn(code, (0, 1), err)
        with open(graded, "rb") as f:
            data = f.read()
        with zipfile.ZipFile(graded) as z:
            for info in z.infolist():
                with self.subTest(part=info.filename):
                    self.assertEqual(info.compress_type, zipfile.ZIP_DEFLATED)
                    at = info.header_offset
                    start = at + 30 + int.from_bytes(data[at + 26:at + 28], "little") + \
                        int.from_bytes(data[at + 28:at + 30], "little")
                    deflater = zlib.compressobj(4, zlib.DEFLATED, -15, 8)
                    expected = deflater.compress(z.read(info)) + deflater.flush()
                    self.assertEqual(data[start:start + info.compress_size], expected)

    def test_our_workbook_in_the_spreadsheet_programs(self):
        # A CSV list graded to .xlsx: a new workbook of the rows. (A
        # workbook graded to its own format is copied whole, as
        # workbook_copy_test.py shows.)
        source = os.path.join(WORK, "class.csv")
        graded = self.path("graded.xlsx")
        code, _, err = run(["--full-mark", "40", "-o", graded, source])
        self.assertIn(code, (0, 1), err)
        _, _, want = self.graded_as_csv(os.path.join(WORK, "class.csv"))
        with zipfile.ZipFile(graded) as z:
            names = z.namelist()
        self.assertIn("xl/charts/chart1.xml", names)

        # LibreOffice and Gnumeric: the texts as shown are the window's.
        shown = os.path.join(self.dir.name, "shown")
        os.mkdir(shown)
        soffice('csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true', [graded], shown)
        # LibreOffice's CSV leaves out a cell's tabs, of its own spreadsheets too.
        without_tabs = [[cell.replace("\t", "") for cell in row] for row in want]
        self.assertEqual(no_trailing_blanks(read_csv(os.path.join(shown, "graded.csv"))),
                         no_trailing_blanks(without_tabs))
        gnumeric = self.path("gnumeric.csv")
        subprocess.run(["ssconvert", "--export-type=Gnumeric_stf:stf_assistant",
                        "-O", "format=preserve sheet=Graded", graded, gnumeric],
                       check=True, capture_output=True, timeout=120)
        self.assertEqual(no_trailing_blanks(read_csv(gnumeric)), no_trailing_blanks(want))

        # openpyxl: numbers where numbers are meant, with their formats.
        import openpyxl
        book = openpyxl.load_workbook(graded)
        self.assertEqual(book.sheetnames, ["Graded", "Summary"])
        sheet = book["Graded"]
        header = [c.value for c in sheet[1]]
        self.assertEqual(header, HEADER + ["Percentage", "Grade", "CGPA", "Comment", "Class"])
        self.assertTrue(all(c.font.b for c in sheet[1]))
        self.assertEqual(sheet.freeze_panes, "A2")
        self.assertEqual(sheet.auto_filter.ref, "A1:H41")
        okafor = [c for c in sheet[2]]
        self.assertEqual([c.value for c in okafor[:3]], ["Okafor, Chinedu", "S0001", 34.8])
        self.assertEqual((okafor[3].value, okafor[3].number_format), (0.87, "0 %"))
        self.assertEqual((okafor[5].value, okafor[5].number_format), (3.7, "0.00"))
        self.assertEqual([okafor[i].value for i in (4, 6, 7)], ["A-", "Very Good", "First Class"])
        self.assertIsNone(sheet["D4"].value)  # no mark: no results
        widths = {k: v.width for k, v in sheet.column_dimensions.items()}
        self.assertGreaterEqual(widths["A"], len("Okafor, Chinedu"))
        summary = book["Summary"]
        self.assertEqual(len(summary._charts), 1)
        self.assertEqual([summary.cell(r, 1).value for r in range(3, 15)],
                         ["A+", "A", "A-", "B+", "B", "B-", "C+", "C", "C-", "D+", "D", "F"])
        counts = [summary.cell(r, 2).value for r in range(3, 15)]
        self.assertEqual(sum(counts), 36)

        # LibreOffice draws it: the chart's page holds its title and its bars.
        soffice("pdf", [graded], shown)
        pdf = os.path.join(shown, "graded.pdf")
        text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True,
                              text=True, check=True).stdout
        self.assertIn("Grades: Mark", text)
        self.assertIn("87 %", text)
        pages = text.count("\f")
        subprocess.run(["pdftoppm", "-r", "40", "-f", str(pages), "-l", str(pages), pdf,
                        os.path.join(shown, "last")], check=True)
        picture = [f for f in os.listdir(shown) if f.startswith("last")][0]
        width, height, pixels = ppm_pixels(os.path.join(shown, picture))
        bars = sum(1 for i in range(0, len(pixels), 3)
                   if pixels[i + 2] > 150 and pixels[i] < 100 and pixels[i + 1] < 160)
        self.assertGreater(bars, 200, "no bars of the chart drawn")

    def test_our_ods_in_the_spreadsheet_programs(self):
        # The class, and texts that OpenDocument keeps only when written with care.
        rows = class_rows() + [["Ann  Smith", "  S0041", "20"], ["a<b>&c \"q\"", "tab\there", "30"],
                               ["two\nlines", "S0043 ", "absent"]]
        source = self.path("class.csv")
        write_csv(source, rows)
        graded = self.path("graded.ods")
        code, _, err = run(["--full-mark", "40", "-o", graded, source])
        self.assertIn(code, (0, 1), err)
        _, _, want = self.graded_as_csv(source)
        with zipfile.ZipFile(graded) as z:
            first = z.infolist()[0]
            self.assertEqual((first.filename, first.compress_type, first.extra),
                             ("mimetype", zipfile.ZIP_STORED, b""))
            self.assertIn("Object 1/content.xml", z.namelist())
            self.assertIsNone(z.testzip())

        # LibreOffice and Gnumeric: the texts as shown are the window's and the list's.
        shown = os.path.join(self.dir.name, "shown")
        os.mkdir(shown)
        soffice('csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true', [graded], shown)
        # LibreOffice's CSV leaves out a cell's tabs, of its own spreadsheets too.
        without_tabs = [[cell.replace("\t", "") for cell in row] for row in want]
        self.assertEqual(no_trailing_blanks(read_csv(os.path.join(shown, "graded.csv"))),
                         no_trailing_blanks(without_tabs))
        gnumeric = self.path("gnumeric.csv")
        subprocess.run(["ssconvert", "--export-type=Gnumeric_stf:stf_assistant",
                        "-O", "format=preserve sheet=Graded", graded, gnumeric],
                       check=True, capture_output=True, timeout=120)
        self.assertEqual(no_trailing_blanks(read_csv(gnumeric)), no_trailing_blanks(want))
        summary = self.path("summary.csv")
        subprocess.run(["ssconvert", "--export-type=Gnumeric_stf:stf_assistant",
                        "-O", "format=preserve sheet=Summary", graded, summary],
                       check=True, capture_output=True, timeout=120)
        figures = no_trailing_blanks(read_csv(summary))
        self.assertEqual(figures[0], ["Mark column", "Mark"])
        self.assertEqual([row[0] for row in figures[2:14]],
                         ["A+", "A", "A-", "B+", "B", "B-", "C+", "C", "C-", "D+", "D", "F"])
        self.assertEqual(sum(int(row[1]) for row in figures[2:14]), 38)

        # LibreOffice's own view, as an .xlsx that openpyxl reads: numbers with
        # their formats, the header bold, frozen and filtered, the columns as
        # wide as their texts.
        soffice("xlsx", [graded], shown)
        import openpyxl
        book = openpyxl.load_workbook(os.path.join(shown, "graded.xlsx"))
        self.assertEqual(book.sheetnames, ["Graded", "Summary"])
        sheet = book["Graded"]
        self.assertEqual([c.value for c in sheet[1]],
                         HEADER + ["Percentage", "Grade", "CGPA", "Comment", "Class"])
        self.assertTrue(all(c.font.b for c in sheet[1]))
        self.assertEqual(sheet.auto_filter.ref, "A1:H44")
        okafor = list(sheet[2])
        self.assertEqual([c.value for c in okafor[:3]], ["Okafor, Chinedu", "S0001", 34.8])
        self.assertEqual(okafor[3].value, 0.87)
        self.assertIn("%", okafor[3].number_format)
        self.assertEqual((okafor[5].value, okafor[5].number_format), (3.7, "0.00"))
        self.assertEqual(sheet.print_title_rows, "$1:$1")
        self.assertEqual(sheet.print_title_cols, "$A:$A")
        self.assertEqual(sheet.page_setup.orientation, "landscape")
        widths = {k: v.width for k, v in sheet.column_dimensions.items()}
        self.assertGreaterEqual(widths["A"], len("Okafor, Chinedu"))
        self.assertGreaterEqual(widths["D"], len("Percentage") + 2)  # bold, with a filter button

        # The frozen header row, which LibreOffice keeps only where it shows the
        # spreadsheet: Gnumeric's view, as an .xlsx.
        frozen = self.path("gnumeric.xlsx")
        subprocess.run(["ssconvert", graded, frozen], check=True, capture_output=True, timeout=120)
        self.assertEqual(openpyxl.load_workbook(frozen)["Graded"].freeze_panes, "A2")

        # LibreOffice draws the chart: the Summary's page holds its title and its bars.
        soffice("pdf", [graded], shown)
        pdf = os.path.join(shown, "graded.pdf")
        text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True,
                              text=True, check=True).stdout
        self.assertIn("Grades: Mark", text)
        pages = text.count("\f")
        subprocess.run(["pdftoppm", "-r", "40", "-f", str(pages), "-l", str(pages), pdf,
                        os.path.join(shown, "last")], check=True)
        picture = [f for f in os.listdir(shown) if f.startswith("last")][0]
        width, height, pixels = ppm_pixels(os.path.join(shown, picture))
        bars = sum(1 for i in range(0, len(pixels), 3)
                   if pixels[i + 2] > 150 and pixels[i] < 100 and pixels[i + 1] < 160)
        self.assertGreater(bars, 200, "no bars of the chart drawn")
        # Gnumeric reads the chart too.
        gnumeric_pdf = self.path("gnumeric.pdf")
        subprocess.run(["ssconvert", "-O", "sheet=Summary", graded, gnumeric_pdf],
                       check=True, capture_output=True, timeout=120)
        self.assertIn("Grades: Mark", subprocess.run(
            ["pdftotext", gnumeric_pdf, "-"], capture_output=True, text=True, check=True).stdout)

    def test_wide_lists_print_legibly(self):
        """Every page landscape, with the header row and the first column; the
        text at full size where the list fits the page's width, shrunk to fit
        it while the text stays at 8 pt or more, else at 8 pt on pages side by
        side (five mark columns: 32 columns). The .xlsx's columns print wider
        where LibreOffice has no Calibri or Carlito, as here: its writer
        reckons with that."""
        quizzes = [["Name", "Student ID"] + [f"Quiz {i}" for i in range(1, 6)]]
        for i in range(40):
            quizzes.append([f"{LAST[i % 10]}, {FIRST[(i * 3) % 10]}", f"S{i + 1:04d}"] +
                           [str(10 + (i * 7 + q * 5) % 31) for q in range(5)])
        lists = {  # the columns, the mark columns, how each writer prints it
            "short": ([["Name", "Mark"], ["Ann", "10"], ["Bob", "12"]], ["Mark"], "full", "full"),
            "names": ([[r[0], r[2]] for r in quizzes], ["Quiz 1"], "full", "fitted"),
            "four quizzes": ([r[:6] for r in quizzes], ["Quiz 1"], "fitted", "8 pt"),
            "five mark columns": (quizzes, [f"Quiz {i}" for i in range(1, 6)], "8 pt", "8 pt"),
        }
        outdir = os.path.join(self.dir.name, "pdf")
        os.mkdir(outdir)
        made = []
        for n, (name, (rows, marks, _, _)) in enumerate(lists.items()):
            source = self.path(f"list{n}.csv")
            write_csv(source, rows)
            for kind in ("ods", "xlsx"):
                target = self.path(f"list{n}-{kind}.{kind}")
                code, _, err = run(["--full-mark", "40", "-o", target] +
                                   [a for m in marks for a in ("--mark", m)] + [source])
                self.assertEqual(code, 0, err)
                made.append(target)
        soffice("pdf", made, outdir)

        def pages_of(pdf):
            info = subprocess.run(["pdfinfo", "-f", "1", "-l", "99", pdf], capture_output=True,
                                  text=True, check=True).stdout
            sizes = [line.split("size:")[1].split("pts")[0].split(" x ")
                     for line in info.splitlines() if line.startswith("Page") and "size:" in line]
            text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True,
                                  text=True, check=True).stdout
            return sizes, [p for p in text.split("\f") if p.strip()]

        def text_height(pdf):
            """The height of the header's "Name" on the first page, in points."""
            bbox = subprocess.run(["pdftotext", "-f", "1", "-l", "1", "-bbox", pdf, "-"],
                                  capture_output=True, text=True, check=True).stdout
            word = bbox.split(">Name</word>")[0].rsplit("<word", 1)[1]
            box = {k: float(v.strip('"')) for k, v in (part.split("=") for part in word.split())}
            return box["yMax"] - box["yMin"]

        font = {"ods": 10, "xlsx": 11}  # points: each writer's text at full size
        for k, kind in enumerate(("ods", "xlsx")):
            full = text_height(os.path.join(outdir, f"list0-{kind}.pdf"))
            for n, (name, (rows, marks, *printed)) in enumerate(lists.items()):
                with self.subTest(kind=kind, list=name):
                    pdf = os.path.join(outdir, f"list{n}-{kind}.pdf")
                    sizes, pages = pages_of(pdf)
                    self.assertTrue(all(float(w) > float(h) for w, h in sizes), sizes)
                    graded = [p for p in pages if "Mark column" not in p]
                    for page in graded:  # each begins with the header and the first column
                        lines = page.strip().splitlines()
                        self.assertTrue(lines[0].lstrip().startswith("Name"), lines[0])
                        self.assertIn(lines[1].split()[0].rstrip(","), LAST + ["Ann"])
                    last = f"Class ({marks[-1]})" if len(marks) > 1 else "Class"
                    whole = [p for p in graded if last in p.splitlines()[0]]
                    self.assertTrue(whole)
                    self.assertEqual(len(whole) < len(graded), printed[k] == "8 pt", graded[0])
                    size = font[kind] * text_height(pdf) / full
                    if printed[k] == "full":
                        self.assertAlmostEqual(size, font[kind], delta=0.05)
                    elif printed[k] == "fitted":
                        self.assertTrue(7.95 < size < font[kind] - 0.2, size)
                    else:
                        self.assertAlmostEqual(size, 8, delta=0.1)

    def test_workbook_output_is_chosen_and_never_goes_to_a_terminal_unasked(self):
        source = os.path.join(WORK, "made", "lo.ods")
        code, out, err = run(["--full-mark", "40", source])
        self.assertIn(code, (0, 1), err)
        self.assertTrue(out.startswith(b"Name,Student ID,Mark,Percentage"))
        with open(source, "rb") as f:
            code, out, err = run(["--full-mark", "40"], stdin=f.read())
        self.assertEqual(code, 2)
        self.assertIn("standard input is a spreadsheet workbook, which is read from a file only",
                      err)
        code, out, err = run(["--full-mark", "40", "--to", "xlsx", source])
        self.assertIn(code, (0, 1), err)
        self.assertTrue(zipfile.ZipFile(io.BytesIO(out)).namelist())
        ods = "application/vnd.oasis.opendocument.spreadsheet"
        for name, to, kind in (("a.xlsx", [], "xlsx"), ("a.XLSX", [], "xlsx"), ("a.dat", [], None),
                               ("b.xlsx", ["--to", "csv"], None), ("b.csv", ["--to", "xlsx"], "xlsx"),
                               ("a.ods", [], "ods"), ("a.Ods", [], "ods"),
                               ("c.ods", ["--to", "csv"], None), ("c.dat", ["--to", "ods"], "ods"),
                               ("d.xls", ["--to", "csv"], None), ("d.xls", ["--to", "ods"], "ods")):
            with self.subTest(name=name, to=to):
                target = self.path(name)
                code, _, err = run(["--full-mark", "40", "-o", target] + to + [source])
                self.assertIn(code, (0, 1), err)
                self.assertEqual(zipfile.is_zipfile(target), kind is not None)
                if kind is not None:
                    with zipfile.ZipFile(target) as z:
                        self.assertEqual("mimetype" in z.namelist(), kind == "ods")
                        if kind == "ods":
                            self.assertEqual(z.read("mimetype").decode(), ods)
                os.remove(target)

    def test_other_workbook_names_are_refused_not_written_as_csv(self):
        source = os.path.join(WORK, "class.csv")
        for name in ("a.xls", "a.XLSM", "a.xlsb", "a.ots", "a.xltx", "a.numbers", "a.fods",
                     "a.gnumeric"):
            with self.subTest(name=name):
                target = self.path(name)
                code, _, err = run(["--full-mark", "40", "-o", target, source])
                self.assertEqual(code, 2, err)
                self.assertEqual(err.splitlines()[0],
                                 f"kestavo-grade: {target}: kestavo-grade writes .xlsx, .ods or "
                                 "CSV; name the output .xlsx, .ods or .csv, or give --to csv")
                self.assertFalse(os.path.exists(target))
        code, _, err = run(["--full-mark", "40", "--to", "xls", source])
        self.assertEqual(code, 2, err)
        self.assertIn('--to takes xlsx, ods or csv, not "xls"', err)

    def test_a_sheet_by_name(self):
        source = os.path.join(WORK, "made", "openpyxl.xlsx")
        code, out, err = run(["--full-mark", "40", "--sheet", "Test 2", source])
        self.assertEqual(code, 0, err)
        self.assertEqual(out.decode().splitlines()[1], "Ann,S1,20,50 %,F,0.00,Fail,No Class")
        code, out, err = run(["--full-mark", "40", "--sheet", "Test 3", source])
        self.assertEqual(code, 2)
        self.assertIn('no sheet "Test 3"; the workbook\'s sheets are "Class", "Test 2"', err)

    def test_a_hidden_sheet_is_graded_only_when_named(self):
        this_year = "Ann,34,85 %,B+,3.30,Good,First Class"
        for name in ("openpyxl-hidden.xlsx", "lo-hidden.xlsx", "lo-hidden.ods",
                     "gnumeric-hidden.ods"):
            with self.subTest(workbook=name):
                source = os.path.join(WORK, "made", name)
                code, out, err = run(["--full-mark", "40", source])
                self.assertEqual((code, err), (0, ""))
                self.assertEqual(out.decode().splitlines()[1], this_year)
                # Named, without case as well.
                code, out, err = run(["--full-mark", "40", "--sheet", "LAST YEAR", source])
                self.assertEqual((code, err), (0, ""))
                self.assertEqual(out.decode().splitlines()[1], "Zed,4,10 %,F,0.00,Fail,No Class")
                code, out, err = run(["--full-mark", "40", "--sheet", "Next year", source])
                self.assertEqual(code, 2)
                self.assertEqual(err, 'kestavo-grade: no sheet "Next year"; the workbook\'s '
                                      'sheets are "Last year" (hidden), "This year"\n')

    def test_title_rows_and_a_row_of_full_marks_grade_as_the_csv(self):
        # The CSV's row of empty fields is a row above the header, as the
        # workbooks' empty row is.
        titles = os.path.join(WORK, "titles.csv")
        want_code, want_err, want = self.graded_as_csv(titles, ("--mark", "Quiz"))
        self.assertEqual(want_code, 0, want_err)
        self.assertEqual(want_err,
                         "kestavo-grade: the header is line 4; the 3 rows above it are written "
                         "back as they are, and not graded\n"
                         'kestavo-grade: line 5 ("Out of") gives the full mark, 40; it is not '
                         "graded, and counted in no figure\n"
                         "kestavo-grade: 1 row has no mark (line 8); its results are left empty\n"
                         "kestavo-grade: 1 row is excused (line 7); its results are left "
                         "empty\n")
        self.assertEqual(no_trailing_blanks(want[:3]), [TITLES[0], TITLES[1], []])
        self.assertEqual(want[3], TITLES[3] + ["Percentage", "Grade", "CGPA", "Comment", "Class"])
        self.assertEqual(want[4], TITLES[4] + [""] * 5)
        self.assertEqual(want[5][3:], ["85 %", "B+", "3.30", "Good", "First Class"])
        self.assertEqual(want[6][3:], [""] * 5)
        for name in ("lo-titles.xlsx", "lo-titles.ods", "gnumeric-titles.xlsx",
                     "gnumeric-titles.ods"):
            with self.subTest(workbook=name):
                code, err, got = self.graded_as_csv(os.path.join(WORK, "made", name),
                                                    ("--mark", "Quiz"))
                self.assertEqual((code, err), (want_code, want_err))
                self.assertEqual(no_trailing_blanks(got), no_trailing_blanks(want))
        # A new workbook of the list holds the titles still, with the header
        # held still below them; a copy of the teacher's workbook holds them
        # as they were. Both summaries count the excused row apart.
        import openpyxl
        for source, sheet_name, frozen in ((titles, "Graded", "A5"),
                                           (os.path.join(WORK, "made", "lo-titles.xlsx"), None,
                                            None)):
            with self.subTest(source=os.path.basename(source)):
                graded = self.path("graded.xlsx")
                code, _, err = run(["--mark", "Quiz", "-o", graded, source])
                self.assertEqual(code, 0, err)
                book = openpyxl.load_workbook(graded)
                sheet = book[sheet_name] if sheet_name else book.worksheets[0]
                self.assertEqual(sheet["A1"].value, TITLES[0][0])
                if frozen:
                    self.assertEqual(sheet.freeze_panes, frozen)
                    self.assertEqual(sheet.auto_filter.ref, "A4:H9")
                self.assertEqual(sheet.cell(row=4, column=4).value, "Percentage")
                summary = {row[0].value: row[1].value for row in book["Summary"].iter_rows()}
                self.assertEqual((summary["graded"], summary["no mark"], summary["excused"]),
                                 (2, 1, 1))

    def test_a_learning_platforms_export_with_points_possible(self):
        # As a learning platform exports its gradebook: the full marks under
        # the header after blanks, texts in the columns it computes.
        rows = [["Student", "ID", "SIS User ID", "Section", "Quiz 1 (1041)", "Essay (1042)",
                 "Current Score", "Final Score"],
                ["    Points Possible", "", "", "", "10.00", "25.00", "(read only)",
                 "(read only)"],
                ["Okafor, Chinedu", "101", "S0001", "7B", "8.50", "EX", "85.00", "85.00"],
                ["Li, Wei", "102", "S0002", "7B", "", "20.00", "80.00", "64.00"]]
        source = self.path("export.csv")
        write_csv(source, rows)
        code, _, err = run(["--mark", "Quiz 1 (1041)", "--mark", "Essay (1042)", "-o",
                            self.path("graded.csv"), source])
        self.assertEqual(code, 0, err)
        self.assertEqual(err.splitlines()[0],
                         'kestavo-grade: line 2 ("Points Possible") gives the full marks: 10.00 '
                         'for "Quiz 1 (1041)", 25.00 for "Essay (1042)"; it is not graded, and '
                         "counted in no figure")
        got = read_csv(self.path("graded.csv"))
        self.assertEqual(got[1], rows[1] + [""] * 10)
        self.assertEqual(got[2][8:], ["85 %", "B+", "3.30", "Good", "First Class", "", "", "",
                                      "", ""])
        self.assertEqual(got[3][8:], ["", "", "", "", "", "80 %", "B", "3.00", "Good",
                                      "First Class"])

    def test_broken_and_unsafe_workbooks_leave_the_output_untouched(self):
        good = xlsx_bytes(f'<row>{inline("Name")}{inline("Mark")}</row>'
                          f'<row>{inline("Ann")}<c><v>34.8</v></c></row>')
        laughs = ('<?xml version="1.0"?><!DOCTYPE w [<!ENTITY a "aaaaaaaaaa">'
                  '<!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">]>'
                  f'<worksheet xmlns="{XLSX_MAIN}"><sheetData><row>'
                  '<c t="inlineStr"><is><t>&b;</t></is></c></row></sheetData></worksheet>')
        entity = io.BytesIO()
        with zipfile.ZipFile(io.BytesIO(good)) as z, zipfile.ZipFile(entity, "w") as out:
            for name in z.namelist():
                out.writestr(name, laughs if name.endswith("sheet1.xml") else z.read(name))
        bomb = io.BytesIO()
        with zipfile.ZipFile(io.BytesIO(good)) as z, \
                zipfile.ZipFile(bomb, "w", zipfile.ZIP_BZIP2) as out:
            for name in z.namelist():
                data = z.read(name)
                if name.endswith("sheet1.xml"):
                    data = data.replace(b"<sheetData>", b"<sheetData>" + b" " * (64 << 20))
                out.writestr(name, data)
        document = io.BytesIO()
        with zipfile.ZipFile(document, "w") as out:
            out.writestr("mimetype", "application/vnd.oasis.opendocument.text")
            out.writestr("content.xml", "<x/>")
        sheet = "xl/worksheets/sheet1.xml"
        external = with_part(good, sheet, '<!DOCTYPE worksheet SYSTEM "worksheet.dtd">'
                             f'<worksheet xmlns="{XLSX_MAIN}"><sheetData><row>{inline("Mark")}'
                             f'</row><row>{inline("3&x;5")}</row></sheetData></worksheet>')
        with zipfile.ZipFile(io.BytesIO(good)) as z:
            book = z.read("xl/workbook.xml").decode()
        sheets = with_part(good, "xl/workbook.xml",
                           book.replace("</sheets>", '<sheet name="x"/>' * 4096 + "</sheets>"))
        nested = xlsx_bytes(f'<row>{inline("Mark")}</row>' + "<x>" * 300 + "</x>" * 300)
        empty_strings = xlsx_bytes(f'<row>{inline("Mark")}</row>', shared="<si/>" * 4000000)
        past_rows = ods_bytes([("Class", "<table:table-row>" + ods_cell(text="Mark", kind="string") +
                                '</table:table-row><table:table-row table:number-rows-repeated='
                                '"1048576">' + ods_cell("1") + "</table:table-row>")])
        past_columns = xlsx_bytes(f'<row>{inline("Mark")}</row><row><c r="XFE2"><v>1</v></c></row>')
        cases = [
            ("truncated", good[:len(good) // 2], "the workbook is damaged or truncated"),
            ("entities", entity.getvalue(), "declares XML entities"),
            ("expands too far", bomb.getvalue(), "expands beyond 1 MiB"),
            ("not a workbook", document.getvalue(), "holds no spreadsheet workbook"),
            ("encrypted", zipped_with_password(good),
             "is encrypted (its part [Content_Types].xml): open it in a spreadsheet program and "
             "save it without a password"),
            ("an entity that a DTD never read would declare", external,
             f"the workbook's part {sheet} refers to an XML entity that it does not declare "
             "(line 1)"),
            ("4097 sheets", sheets, "lists more than 4096 sheets"),
            ("nested 302 deep", nested, "nests XML elements more than 256 deep (line 1)"),
            ("empty shared strings", empty_strings,
             "xl/sharedStrings.xml holds more shared strings than its size in the zip allows"),
            ("a value past the last row", past_rows,
             "line 1048577: the sheet holds values past 1048576 rows"),
            ("a value past the last column", past_columns,
             "line 2: the sheet holds values past 16384 columns"),
        ]
        for what, workbook, said in cases:
            for output in ("graded.xlsx", "graded.csv"):
                with self.subTest(what, output=output):
                    source, target = self.path("list.xlsx"), self.path(output)
                    with open(source, "wb") as f:
                        f.write(workbook)
                    with open(target, "wb") as f:
                        f.write(b"as it was")
                    code, _, err = run(["--full-mark", "40", "-o", target, source])
                    self.assertEqual(code, 2, err)
                    self.assertIn(said, err)
                    self.assertTrue(err.startswith("kestavo-grade: "), err)
                    with open(target, "rb") as f:
                        self.assertEqual(f.read(), b"as it was")
                    self.assertEqual(sorted(os.listdir(self.dir.name)), sorted(["list.xlsx", output]))
                    os.remove(target)

    def test_a_run_short_of_memory_is_told_and_leaves_the_output(self):
        """Under a limit of the address space, as ulimit -v sets, a list that
        needs more memory ends the run with one line and status 2, never an
        abort; the file being written is gone, a named one too."""
        with open(PROGRAM, "rb") as f:
            if b"__asan_init" in f.read():
                self.skipTest("AddressSanitizer reserves more address space than any limit leaves")
        limit = 48 << 20  # a small list is graded within it

        def limited():
            resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))

        env = dict(os.environ)
        if SHIM:
            env["LD_PRELOAD"] = SHIM
        big = os.urandom(10_000_000).hex()  # 20 MB in one cell, which deflate halves at most
        small_book = xlsx_bytes(f'<row>{inline("Name")}{inline("Mark")}</row>'
                                f'<row>{inline("Ann")}<c><v>34</v></c></row>')
        big_book = xlsx_bytes(f'<row>{inline("Name")}{inline("Mark")}</row>'
                              f'<row>{inline(big)}<c><v>34</v></c></row>')
        lists = [
            ("small.csv", b"Name,Mark\nAnn,34\n", 0),
            ("small.xlsx", small_book, 0),
            ("big.csv", f"Name,Mark\n{big},34\n".encode(), 2),
            ("big.xlsx", big_book, 2),
        ]
        for name, data, status in lists:
            for output in ("graded.csv", "graded.xlsx", "graded.ods"):
                with self.subTest(name, output=output):
                    source, target = self.path(name), self.path(output)
                    with open(source, "wb") as f:
                        f.write(data)
                    with open(target, "wb") as f:
                        f.write(b"as it was")
                    done = subprocess.run([PROGRAM, "--full-mark", "40", "-o", target, source],
                                          capture_output=True, timeout=60, env=env,
                                          preexec_fn=limited)
                    err = done.stderr.decode(errors="replace")
                    self.assertEqual(done.returncode, status, err)
                    self.assertEqual(sorted(os.listdir(self.dir.name)), sorted([name, output]))
                    with open(target, "rb") as f:
                        written = f.read()
                    os.remove(source)
                    os.remove(target)
                    if status == 0:
                        self.assertNotEqual(written, b"as it was")
                        continue
                    self.assertEqual(written, b"as it was")
                    self.assertEqual(err, "kestavo-grade: not enough memory to finish grading; "
                                     "the run stopped (an output file is replaced only once the "
                                     "whole list is written)\n")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        SHIM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
