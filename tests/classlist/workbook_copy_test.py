#!/usr/bin/python3
"""kestavo-grade grading a teacher's own workbook into a copy of it, judged
by the spreadsheet programs.

A workbook of three sheets is made by LibreOffice (headless) from flat XML,
as .xlsx and .ods, and converted again by Gnumeric's ssconvert: the graded
sheet holds dates, a percent format, formulas with their saved results,
column widths of its own, a merged cell, a header row printed on every page,
a print range and a named range; a second sheet a merged cell and a formula
over the first; a third is hidden. Each, graded to its own format, must be
the same workbook with the results added: openpyxl and LibreOffice find every
sheet, formula, date, format, width, merged cell, name and print setting of
the input, the graded sheet's cells with the window's results after them,
and a Summary sheet with its chart; every zip entry that the results do not
change is the input's, byte for byte as the zip stores it. LibreOffice draws
the copy in a PDF, and Gnumeric reads it.

usage: workbook_copy_test.py PROGRAM
"""
import csv
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zipfile
import zlib

PROGRAM = None
WORK = None  # the workbooks made once for every test
COPIES = ("lo.xlsx", "lo.ods", "gnumeric.xlsx", "gnumeric.ods")
AS_SHOWN = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1"
RESULTS = ["Percentage", "Grade", "CGPA", "Comment", "Class"]


def cell(value=None, kind="string", style=None, formula=None, extra=""):
    attributes = (f' table:style-name="{style}"' if style else "") + \
                 (f' table:formula="{formula}"' if formula else "") + extra
    if value is None:
        return f"<table:table-cell{attributes}/>"
    if kind == "string":
        return (f'<table:table-cell{attributes} office:value-type="string"><text:p>{value}'
                f"</text:p></table:table-cell>")
    value_attribute = "date-value" if kind == "date" else "value"
    return (f'<table:table-cell{attributes} office:value-type="{kind}" '
            f'office:{value_attribute}="{value}"><text:p>{value}</text:p></table:table-cell>')


def row(*cells):
    return "<table:table-row>" + "".join(cells) + "</table:table-row>"


# Name, born, attendance, quiz out of 20; the mark is twice the quiz, by a formula.
STUDENTS = [("Okafor, Chinedu", "2008-03-01", 0.95, 17.4), ("Li, Wei", "2008-05-02", 0.8, 13),
            ("Smith, Ann", "2008-01-20", 0.9, None), ("Sato, Aiko", "2008-02-02", 1, 15),
            ("Berg, Jonas", "2007-12-24", 0.85, 19.75)]


def teacher_fods():
    """The teacher's workbook as LibreOffice's flat XML."""
    rows = []
    for line, (name, born, attendance, quiz) in enumerate(STUDENTS, start=2):
        mark = (cell(quiz * 2, "float", formula=f"of:=[.D{line}]*2") if quiz is not None
                else cell("absent"))
        rows.append(row(cell(name), cell(born, "date", "ce2"),
                        cell(attendance, "percentage", "ce1"),
                        cell(quiz, "float") if quiz is not None else cell(), mark))
    merged = ' table:number-columns-spanned="{}" table:number-rows-spanned="1"'
    term = ("<table:table table:name=\"Term 1\" table:style-name=\"ta1\" "
            "table:print-ranges=\"'Term 1'.A1:'Term 1'.E8\">"
            '<table:table-column table:style-name="co1"/><table:table-column '
            'table:style-name="co2" table:number-columns-repeated="2"/><table:table-column '
            'table:style-name="co3" table:number-columns-repeated="2"/><table:table-header-rows>' +
            row(cell("Name"), cell("Born"), cell("Attendance"), cell("Quiz"), cell("Mark")) +
            "</table:table-header-rows>" + "".join(rows) + row(cell()) +
            row(cell("Checked by the head of year", extra=merged.format(5)),
                '<table:covered-table-cell table:number-columns-repeated="4"/>') +
            "</table:table>")
    notes = ('<table:table table:name="Notes" table:style-name="ta1">' +
             row(cell("Keep these notes", extra=merged.format(3)),
                 '<table:covered-table-cell table:number-columns-repeated="2"/>') +
             row(cell("Total"), cell(169.1, "float", formula="of:=SUM([$'Term 1'.E2:.E6])"),
                 cell("2024-06-30", "date", "ce2")) + "</table:table>")
    old = ('<table:table table:name="Old marks" table:style-name="ta2">' + row(cell("Mark")) +
           row(cell(1, "float")) + "</table:table>")
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" office:version="1.3"
 office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:styles><style:style style:name="Default" style:family="table-cell"/></office:styles>
<office:automatic-styles>
<number:percentage-style style:name="N1"><number:number number:decimal-places="0"
 number:min-integer-digits="1"/><number:text>%</number:text></number:percentage-style>
<number:date-style style:name="N2"><number:day number:style="long"/><number:text>/</number:text>
 <number:month number:style="long"/><number:text>/</number:text><number:year number:style="long"/>
</number:date-style>
<style:style style:name="co1" style:family="table-column"><style:table-column-properties
 style:column-width="2.1in"/></style:style>
<style:style style:name="co2" style:family="table-column"><style:table-column-properties
 style:column-width="1.05in"/></style:style>
<style:style style:name="co3" style:family="table-column"><style:table-column-properties
 style:column-width="0.7in"/></style:style>
<style:style style:name="ta1" style:family="table" style:master-page-name="Landscape">
 <style:table-properties table:display="true"/></style:style>
<style:style style:name="ta2" style:family="table" style:master-page-name="Landscape">
 <style:table-properties table:display="false"/></style:style>
<style:style style:name="ce1" style:family="table-cell" style:parent-style-name="Default"
 style:data-style-name="N1"/>
<style:style style:name="ce2" style:family="table-cell" style:parent-style-name="Default"
 style:data-style-name="N2"/>
<style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="11in"
 fo:page-height="8.5in" style:print-orientation="landscape" fo:margin-top="0.5in"
 fo:margin-bottom="0.5in" fo:margin-left="0.5in" fo:margin-right="0.5in"
 style:print="grid charts drawings objects zero-values" style:scale-to="90%"/>
</style:page-layout>
</office:automatic-styles>
<office:master-styles><style:master-page style:name="Landscape" style:page-layout-name="pm1"/>
</office:master-styles>
<office:body><office:spreadsheet>{term}{notes}{old}
<table:named-expressions><table:named-range table:name="Marks"
 table:base-cell-address="$'Term 1'.$E$2" table:cell-range-address="$'Term 1'.$E$2:.$E$6"/>
</table:named-expressions></office:spreadsheet></office:body></office:document>"""


def soffice(target, files, outdir):
    """One LibreOffice run converting every file to `target`."""
    profile = os.path.join(WORK, "lo-profile")
    subprocess.run(["soffice", f"-env:UserInstallation=file://{profile}", "--headless",
                    "--convert-to", target, "--outdir", outdir] + files,
                   check=True, capture_output=True, timeout=240)


def run(args):
    done = subprocess.run([PROGRAM] + args, capture_output=True, timeout=120)
    return done.returncode, done.stdout, done.stderr.decode(errors="replace")


def read_csv(path):
    with open(path, newline="", encoding="utf-8") as f:
        return list(csv.reader(f))


def no_trailing_blanks(rows):
    out = []
    for fields in rows:
        fields = list(fields)
        while fields and fields[-1] == "":
            fields.pop()
        out.append(fields)
    while out and not out[-1]:
        out.pop()
    return out


def sheets_as_shown(workbook, folder):
    """Every sheet of a workbook as LibreOffice shows it, by name."""
    os.makedirs(folder, exist_ok=True)
    soffice(AS_SHOWN, [workbook], folder)
    stem = os.path.splitext(os.path.basename(workbook))[0]
    sheets = {}
    for name in os.listdir(folder):
        if name.startswith(stem + "-") and name.endswith(".csv"):
            sheets[name[len(stem) + 1:-4]] = no_trailing_blanks(read_csv(os.path.join(folder, name)))
    return sheets


def stored_entries(path):
    """Each entry's method, checksum and bytes as the zip stores them."""
    entries = {}
    with open(path, "rb") as f:
        data = f.read()
    with zipfile.ZipFile(path) as z:
        for info in z.infolist():
            at = info.header_offset
            name_size, extra_size = struct.unpack("<HH", data[at + 26:at + 30])
            start = at + 30 + name_size + extra_size
            entries[info.filename] = (info.compress_type, info.CRC,
                                      data[start:start + info.compress_size])
    return entries


def graded_sheet_part(path):
    """The part of the sheet "Term 1" of an .xlsx."""
    with zipfile.ZipFile(path) as z:
        book = z.read("xl/workbook.xml").decode()
        links = z.read("xl/_rels/workbook.xml.rels").decode()
    rid = re.search(r'<sheet [^>]*name="Term 1"[^>]*r:id="([^"]+)"', book).group(1)
    target = re.search(r'<Relationship [^>]*Id="%s"[^>]*Target="([^"]+)"' % rid, links) or \
        re.search(r'<Relationship [^>]*Target="([^"]+)"[^>]*Id="%s"' % rid, links)
    target = target.group(1)
    return target.lstrip("/") if target.startswith("/") else "xl/" + target


def setUpModule():
    global WORK
    WORK = tempfile.mkdtemp(prefix="kestavo-copies-")
    os.mkdir(os.path.join(WORK, "made"))
    fods = made("lo.fods")
    with open(fods, "w", encoding="utf-8") as f:
        f.write(teacher_fods())
    # The .ods from the .xlsx: one that LibreOffice makes of flat XML prints
    # none of its cells.
    for source, target in ((fods, "xlsx"), (made("lo.xlsx"), "ods")):
        soffice(target, [source], os.path.dirname(fods))
        subprocess.run(["ssconvert", made(f"lo.{target}"), made(f"gnumeric.{target}")],
                       check=True, capture_output=True, timeout=120)
    os.mkdir(os.path.join(WORK, "graded"))
    for name in COPIES:
        code, _, err = run(["--full-mark", "40", "-o", graded(name), made(name)])
        assert code in (0, 1), err


def tearDownModule():
    shutil.rmtree(WORK, ignore_errors=True)


def made(name):
    return os.path.join(WORK, "made", name)


def graded(name):
    return os.path.join(WORK, "graded", name)


class Copies(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.dir.cleanup()

    def test_every_entry_that_the_results_do_not_change_is_copied_as_stored(self):
        for name in COPIES:
            with self.subTest(workbook=name):
                before, after = stored_entries(made(name)), stored_entries(graded(name))
                if name.endswith(".xlsx"):
                    with zipfile.ZipFile(made(name)) as z:
                        styles = [n for n in z.namelist() if n.endswith("styles.xml")]
                    changed = {graded_sheet_part(made(name)), "xl/workbook.xml",
                               "xl/_rels/workbook.xml.rels", "[Content_Types].xml"} | set(styles)
                    added = r"xl/(worksheets/(_rels/)?sheet\d+\.xml(\.rels)?|drawings/" \
                            r"(_rels/)?drawing\d+\.xml(\.rels)?|charts/chart\d+\.xml)"
                else:
                    changed = {"content.xml", "META-INF/manifest.xml", "styles.xml"}
                    added = r"Object \d+/(content|styles)\.xml"
                for part in changed:
                    self.assertIn(part, after)
                    self.assertNotEqual(before[part], after[part], part)
                kept = {part: bytes_ for part, bytes_ in before.items() if part not in changed}
                self.assertEqual({part: after[part] for part in kept if part in after}, kept)
                new = sorted(set(after) - set(before))
                self.assertTrue(new)
                for part in new:
                    self.assertRegex(part, "^" + added + "$")
                with zipfile.ZipFile(graded(name)) as z:
                    self.assertIsNone(z.testzip())
                    if name.endswith(".ods"):
                        self.assertEqual(z.namelist()[0], "mimetype")

    def test_the_parts_written_anew_are_deflated_at_the_formats_level(self):
        # zlib's level 4 for an .xlsx (7 % larger than level 6, in half the
        # time); an .ods content grows 45 % at level 4, so level 6.
        # Python's zlib is the system's, the one every build of Kestavo has.
        for name, level in (("lo.xlsx", 4), ("gnumeric.xlsx", 4), ("lo.ods", 6),
                            ("gnumeric.ods", 6)):
            with self.subTest(workbook=name):
                before, after = stored_entries(made(name)), stored_entries(graded(name))
                anew = [part for part in after if after[part] != before.get(part)]
                self.assertTrue(anew)
                with zipfile.ZipFile(graded(name)) as z:
                    for part in anew:
                        deflater = zlib.compressobj(level, zlib.DEFLATED, -15, 8)
                        expected = deflater.compress(z.read(part)) + deflater.flush()
                        self.assertEqual(after[part][0], zipfile.ZIP_DEFLATED, part)
                        self.assertEqual(after[part][2], expected, part)

    def test_libreoffice_shows_every_sheet_as_it_was_with_the_results_added(self):
        for name in COPIES:
            with self.subTest(workbook=name):
                folder = os.path.join(self.dir.name, name)
                before = sheets_as_shown(made(name), os.path.join(folder, "in"))
                after = sheets_as_shown(graded(name), os.path.join(folder, "out"))
                self.assertEqual(sorted(after), sorted(list(before) + ["Summary"]))
                for sheet in before:
                    if sheet != "Term 1":
                        self.assertEqual(after[sheet], before[sheet], sheet)
                # The graded sheet: its cells as they were, then the results that
                # the same list graded as CSV gets.
                listed = os.path.join(folder, "list.csv")
                with open(listed, "w", newline="", encoding="utf-8") as f:
                    csv.writer(f, lineterminator="\n").writerows(before["Term 1"])
                code, out, err = run(["--full-mark", "40", listed])
                self.assertIn(code, (0, 1), err)
                # (A CSV list's blank lines are no rows.)
                want = no_trailing_blanks(csv.reader(out.decode().splitlines()))
                self.assertEqual([r for r in after["Term 1"] if r], want)
                self.assertEqual(want[0][-5:], RESULTS)
                self.assertEqual(want[1][-5:], ["87 %", "A-", "3.70", "Very Good", "First Class"])
                self.assertEqual(after["Summary"][1], ["Grade", "Count", "Share"])

    def test_openpyxl_finds_the_workbook_whole(self):
        import openpyxl
        for name in ("lo.xlsx", "gnumeric.xlsx"):
            with self.subTest(workbook=name):
                before = openpyxl.load_workbook(made(name))
                after = openpyxl.load_workbook(graded(name))
                self.assertEqual(after.sheetnames, before.sheetnames + ["Summary"])
                for sheet in before.sheetnames:
                    old, new = before[sheet], after[sheet]
                    self.assertEqual(new.sheet_state, old.sheet_state, sheet)
                    for cells in old.iter_rows():
                        for c in cells:
                            copy = new[c.coordinate]
                            self.assertEqual((copy.value, copy.number_format),
                                             (c.value, c.number_format), c.coordinate)
                    self.assertEqual(sorted(map(str, new.merged_cells.ranges)),
                                     sorted(map(str, old.merged_cells.ranges)))
                    # The results take the columns after the last used one.
                    for letter, dimension in old.column_dimensions.items():
                        if sheet != "Term 1" or letter < "F":
                            self.assertEqual(new.column_dimensions[letter].width,
                                             dimension.width, letter)
                    self.assertEqual((new.print_title_rows, new.print_area,
                                      new.page_setup.orientation),
                                     (old.print_title_rows, old.print_area,
                                      old.page_setup.orientation))
                self.assertEqual(
                    sorted((n.name, n.attr_text) for n in after.defined_names.definedName),
                    sorted((n.name, n.attr_text) for n in before.defined_names.definedName))
                term = after["Term 1"]
                self.assertIsInstance(term["B2"].value, type(before["Term 1"]["B2"].value))
                self.assertEqual(term["E2"].value, "=D2*2")
                self.assertEqual([term.cell(1, c).value for c in range(6, 11)], RESULTS)
                okafor = [term.cell(2, c) for c in range(6, 11)]
                self.assertEqual([(c.value, c.number_format) for c in okafor],
                                 [(0.87, "0 %"), ("A-", "General"), (3.7, "0.00"),
                                  ("Very Good", "General"), ("First Class", "General")])
                self.assertEqual([term.cell(4, c).value for c in range(6, 11)], [None] * 5)
                for letter in "FGHIJ":
                    self.assertGreaterEqual(term.column_dimensions[letter].width, 6)
                summary = after["Summary"]
                self.assertEqual(len(summary._charts), 1)
                self.assertEqual([summary.cell(r, 1).value for r in range(3, 15)],
                                 ["A+", "A", "A-", "B+", "B", "B-", "C+", "C", "C-", "D+", "D",
                                  "F"])
                self.assertEqual(sum(summary.cell(r, 2).value for r in range(3, 15)), 4)

    def test_the_ods_content_keeps_the_other_tables_byte_for_byte(self):
        for name in ("lo.ods", "gnumeric.ods"):
            with self.subTest(workbook=name):
                with zipfile.ZipFile(made(name)) as z:
                    before = z.read("content.xml").decode()
                with zipfile.ZipFile(graded(name)) as z:
                    after = z.read("content.xml").decode()
                tables = re.findall(r"<table:table [^>]*table:name=\"([^\"]+)\".*?</table:table>",
                                    before, re.S)
                self.assertEqual(tables, ["Term 1", "Notes", "Old marks"])
                for whole in re.finditer(r"<table:table [^>]*>.*?</table:table>", before, re.S):
                    if 'table:name="Term 1"' not in whole.group(0):
                        self.assertIn(whole.group(0), after)
                for kept in re.findall(r"<table:named-expressions>.*?</table:named-expressions>",
                                       before, re.S):
                    self.assertIn(kept, after)
                styles = re.search(r"<office:automatic-styles>(.*?)</office:automatic-styles>",
                                   before, re.S).group(1)
                self.assertIn(styles, after)
                # The graded table's own cells, formulas and dates stay in their rows.
                term = re.search(r'<table:table [^>]*table:name="Term 1".*?</table:table>',
                                 before, re.S).group(0)
                for cells in re.findall(r"<table:table-row[^>]*>(.*?)</table:table-row>", term):
                    first = re.match(r"(<table:table-cell.*?(/>|</table:table-cell>)){1,5}",
                                     cells).group(0)
                    self.assertIn(first, after)
                self.assertIn('table:formula="of:=[.D2]*2"', after)
                self.assertIn('table:name="Summary"', after)

    def test_libreoffice_draws_the_copies_charts_and_all(self):
        for name in ("lo.xlsx", "lo.ods"):
            with self.subTest(workbook=name):
                folder = os.path.join(self.dir.name, name)
                os.mkdir(folder)
                soffice("pdf", [graded(name)], folder)
                pdf = os.path.join(folder, os.path.splitext(name)[0] + ".pdf")
                text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True,
                                      text=True, check=True).stdout
                # (The sheet's print range, kept, leaves the results out.)
                for shown in ("Okafor, Chinedu", "Keep these notes", "Grades: Mark"):
                    self.assertIn(shown, text)
                page = next(i for i, page in enumerate(text.split("\f"), 1)
                            if "Grades: Mark" in page)
                subprocess.run(["pdftoppm", "-r", "40", "-f", str(page), "-l", str(page), pdf,
                                os.path.join(folder, "chart")], check=True)
                picture = [f for f in os.listdir(folder) if f.startswith("chart")][0]
                with open(os.path.join(folder, picture), "rb") as f:
                    data = f.read()
                pixels = data[data.index(b"255\n") + 4:]
                bars = sum(1 for i in range(0, len(pixels) - 2, 3)
                           if pixels[i + 2] > 150 and pixels[i] < 100 and pixels[i + 1] < 160)
                self.assertGreater(bars, 50, "no bars of the chart drawn")

    def test_gnumeric_reads_the_copies(self):
        for name in COPIES:
            with self.subTest(workbook=name):
                out = os.path.join(self.dir.name, name + ".csv")
                subprocess.run(["ssconvert", "--export-type=Gnumeric_stf:stf_assistant",
                                "-O", "sheet='Term 1'", graded(name), out],
                               check=True, capture_output=True, timeout=120)
                rows = read_csv(out)
                self.assertEqual(rows[0][5:10], RESULTS)
                self.assertEqual(rows[1][5:10], ["0.87", "A-", "3.7", "Very Good", "First Class"])

    def test_another_format_or_the_input_itself(self):
        import openpyxl
        target = os.path.join(self.dir.name, "graded.xlsx")
        code, _, err = run(["--full-mark", "40", "-o", target, made("lo.ods")])
        self.assertIn(code, (0, 1), err)
        self.assertEqual(openpyxl.load_workbook(target).sheetnames, ["Graded", "Summary"])
        source = os.path.join(self.dir.name, "class.xlsx")
        shutil.copy(made("lo.xlsx"), source)
        with open(source, "rb") as f:
            was = f.read()
        code, _, err = run(["--full-mark", "40", "-o", source, source])
        self.assertEqual(code, 2, err)
        with open(source, "rb") as f:
            self.assertEqual(f.read(), was)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
