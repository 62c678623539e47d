#!/usr/bin/python3
"""The page's class-list view in Debian's Chromium, opened from disk with the
network off: the fixtures (CSV, .xlsx, .ods) opened through the file picker
and by a drop, a mark column and a full mark picked, the graded table read
back through Chromium's accessibility tree, the list saved as a download and
compared byte for byte with what the Linux kestavo-grade writes for the same
choices, full marks from a column; a bad file shows kestavo-grade's message
and downloads nothing; a long list keeps only its visible rows in the page,
and a long reading stops on Escape; the keyboard's way in and out; the view
at 320 CSS pixels.

usage: class_list_page_test.py PAGE KESTAVO_GRADE FIXTURES [unittest options]"""

import base64
import io
import os
import pathlib
import re
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import chromium  # noqa: E402

PAGE, KESTAVO_GRADE, FIXTURES = (pathlib.Path(p) for p in sys.argv[1:4])
del sys.argv[1:4]

# The page's clock, fixed so that a workbook says it was made when
# kestavo-grade's does (SOURCE_DATE_EPOCH).
EPOCH = 1700000000
FIXED_CLOCK = f"Date.now = () => {EPOCH * 1000};"
USUAL = ["97", "90", "87", "83", "80", "77", "73", "70", "67", "63", "60"]
# 34.8 of 40 and 41 of 50 as the window grades them: the first student's
# results in Test 1 and in Test 2.
OKAFOR_TEST_1 = ["graded", "87 %", "A-", "3.70", "Very Good", "First Class"]
OKAFOR_TEST_1_A_MINUS_AT_88 = ["graded", "87 %", "B+", "3.30", "Good", "First Class"]
OKAFOR_TEST_2 = ["graded", "82 %", "B", "3.00", "Good", "First Class"]
OKAFOR_TEST_2_OF_45 = ["graded", "91.11 %", "A", "4.00", "Excellent", "First Class"]
OKAFOR_TERM_2_OF_80 = ["graded", "96.25 %", "A", "4.00", "Excellent", "First Class"]


def kestavo_grade(arguments, folder):
    """kestavo-grade run in `folder` on names in it, as the page names its files."""
    environment = dict(os.environ, SOURCE_DATE_EPOCH=str(EPOCH), TZ="UTC")
    return subprocess.run([str(KESTAVO_GRADE), *arguments], cwd=folder, env=environment,
                          capture_output=True, text=True)


def workbook(rows):
    """A workbook of one sheet of inline strings and numbers, as the smallest writers make it."""
    def cell(ref, value):
        if isinstance(value, str):
            return f'<c r="{ref}" t="inlineStr"><is><t>{value}</t></is></c>'
        return f'<c r="{ref}"><v>{value}</v></c>'
    sheet = ''.join(f'<row r="{i + 1}">' + ''.join(cell(f"{'AB'[j]}{i + 1}", v) for j, v in enumerate(row)) + '</row>'
                    for i, row in enumerate(rows))
    parts = {
        "[Content_Types].xml": '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>',
        "_rels/.rels": '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>',
        "xl/workbook.xml": '<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Class" sheetId="1" r:id="rId1"/></sheets></workbook>',
        "xl/_rels/workbook.xml.rels": '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>',
        "xl/worksheets/sheet1.xml": f'<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>{sheet}</sheetData></worksheet>',
    }
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, text in parts.items():
            archive.writestr(name, text)
    return out.getvalue()


class ClassListPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.driver = chromium.start(width=1280, height=900)
        cls.downloads = pathlib.Path(tempfile.mkdtemp(prefix="kestavo-downloads-"))
        cls.driver.execute_cdp_cmd("Browser.setDownloadBehavior", {
            "behavior": "allow", "downloadPath": str(cls.downloads)})
        cls.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": FIXED_CLOCK})

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()

    def setUp(self):
        chromium_viewport(self.driver, 1280, 900)
        self.driver.get(chromium.file_url(PAGE))
        self.wait_for("document.documentElement.dataset.ready !== undefined")
        for old in self.downloads.iterdir():
            old.unlink()
        self.work = pathlib.Path(tempfile.mkdtemp(prefix="kestavo-list-"))

    # -- Helpers ----------------------------------------------------------------
    def wait_for(self, condition, seconds=20):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if self.driver.execute_script(f"return {condition}"):
                return
            time.sleep(0.05)
        self.fail(f"never came true: {condition}")

    def text_of(self, element_id):
        return self.driver.execute_script(f"return document.getElementById('{element_id}').textContent")

    def open_by_picker(self, path):
        before = self.driver.execute_script("return document.getElementById('listStatus').textContent")
        self.driver.find_element(By.ID, "classListFile").send_keys(str(path))
        self.wait_until_read(before)

    def wait_until_read(self, before=""):
        self.wait_for("document.getElementById('classList').open && "
                      "/rows read|cannot|not|no /.test(document.getElementById('listStatus').textContent + "
                      "document.getElementById('listMessage').textContent) && "
                      "document.getElementById('listProgress').hidden")

    def drop(self, name, data):
        """A file dropped on the page as a user's drag does it: dragover,
        then drop, with a DataTransfer holding the file."""
        self.driver.execute_script("""
            const [name, data] = arguments;
            const bytes = Uint8Array.from(atob(data), c => c.charCodeAt(0));
            const transfer = new DataTransfer();
            transfer.items.add(new File([bytes], name));
            const target = document.getElementById('lblYourGrdRes') ?? document.body;
            for (const type of ['dragenter', 'dragover', 'drop'])
              target.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: transfer }));
        """, name, base64.b64encode(data).decode())
        self.wait_until_read()

    def click(self, element_id):
        self.driver.find_element(By.ID, element_id).click()

    def mark_columns(self, names):
        """Ticks the mark columns of these names and no other, the new ones first."""
        boxes = []
        for box in self.driver.find_elements(By.CSS_SELECTOR, "#listMarkBoxes input"):
            label = self.driver.find_element(By.CSS_SELECTOR, f"label[for='{box.get_attribute('id')}']").text
            boxes.append((box.is_selected(), label, box.get_attribute("id")))
        for selected, label, box_id in sorted(boxes):
            box = self.driver.find_element(By.ID, box_id)
            if selected != (label in names):
                generation = self.driver.execute_script("return document.getElementById('listRows').innerHTML")
                box.click()
                self.wait_for(f"document.getElementById('listRows').innerHTML !== {generation!r}")

    def choose_sheet(self, name):
        """Picks a workbook's sheet, once its sheets are listed, and waits for it to be read."""
        self.wait_for(f"[...document.getElementById('listSheet').options].some(o => o.value === {name!r})")
        self.driver.find_element(By.CSS_SELECTOR, f"#listSheet option[value='{name}']").click()
        self.wait_for(f"document.getElementById('listSheet').value === {name!r} && "
                      "document.getElementById('listProgress').hidden && "
                      "document.querySelectorAll('#listRows tr[aria-rowindex]').length > 0")

    def full_mark_number(self, number):
        before = self.driver.execute_script("return document.getElementById('listRows').innerHTML")
        field = self.driver.find_element(By.ID, "listFullMarkNumber")
        field.clear()
        field.send_keys(number, Keys.TAB)
        self.wait_for("document.getElementById('listFullNumber').checked && "
                      f"document.getElementById('listRows').innerHTML !== {before!r}")

    def ax_table(self):
        """The table as Chromium's accessibility tree gives it to screen
        readers: its column headers' names and each row's cells' names."""
        self.driver.execute_cdp_cmd("Accessibility.enable", {})
        nodes = self.driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]
        by_id = {node["nodeId"]: node for node in nodes}

        def role(node):
            return node.get("role", {}).get("value")

        def name(node):
            return node.get("name", {}).get("value", "")

        def descendants(node, wanted):
            found = []
            for child in node.get("childIds", []):
                if child not in by_id:
                    continue
                if role(by_id[child]) in wanted:
                    found.append(by_id[child])
                else:
                    found += descendants(by_id[child], wanted)
            return found

        tables = [n for n in nodes if role(n) in ("table", "grid") and name(n) == "Rows"]
        self.assertEqual(len(tables), 1, "one table named Rows")
        table = tables[0]
        rows = descendants(table, {"row"})
        headers = [name(c) for c in descendants(rows[0], {"columnheader"})]
        body = [[name(c) for c in descendants(r, {"cell", "gridcell", "rowheader"})] for r in rows[1:]]
        return headers, body

    def row_of(self, body, headers, student):
        for cells in body:
            if len(cells) > 1 and cells[headers.index("Name")] == student:
                return cells
        self.fail(f"no row of {student} in {body}")

    def save(self, form):
        select = self.driver.find_element(By.ID, "listFormat")
        select.find_element(By.CSS_SELECTOR, f"option[value='{form}']").click()
        self.click("listSave")
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            done = [p for p in self.downloads.iterdir() if not p.name.endswith(".crdownload")]
            if done:
                time.sleep(0.2)
                return done[0]
            time.sleep(0.05)
        self.fail(f"no download; the view says {self.text_of('listMessage')!r}")

    # -- Tests -----------------------------------------------------------------------
    def test_fixtures_graded_and_saved_as_kestavo_grade_writes_them(self):
        # fixture (and the sheet chosen), mark columns ticked, full mark typed,
        # lowest mark of A- typed, saved as, kestavo-grade's options for the
        # same, Okafor's results
        cases = [
            ("class.xlsx:Term 2", ["Mark"], "80", None, "xlsx",
             ["--sheet", "Term 2", "--mark", "Mark", "--full-mark", "80"],
             {"Mark": OKAFOR_TERM_2_OF_80}),
            ("class.csv", ["Test 1"], None, "88", "csv",
             ["--mark", "Test 1", "--thresholds", "97,90,88,83,80,77,73,70,67,63,60"],
             {"Test 1": OKAFOR_TEST_1_A_MINUS_AT_88}),
            ("class.csv", ["Test 1"], None, None, "xlsx", ["--mark", "Test 1"],
             {"Test 1": OKAFOR_TEST_1}),
            ("class.xlsx", ["Test 2"], None, None, "xlsx", ["--mark", "Test 2"],
             {"Test 2": OKAFOR_TEST_2}),
            ("class.ods", ["Test 2"], "45", None, "ods", ["--mark", "Test 2", "--full-mark", "45"],
             {"Test 2": OKAFOR_TEST_2_OF_45}),
            ("class.xlsx", ["Test 1", "Test 2"], None, None, "ods",
             ["--mark", "Test 1", "--mark", "Test 2"],
             {"Test 1": OKAFOR_TEST_1, "Test 2": OKAFOR_TEST_2}),
        ]
        for opened, marks, full_mark, a_minus, form, options, okafor in cases:
            fixture, _, sheet = opened.partition(":")
            with self.subTest(opened=opened, marks=marks, form=form):
                self.setUp()
                if a_minus:
                    box = self.driver.find_element(By.ID, "txtAminus")
                    box.clear()
                    box.send_keys(a_minus)
                self.open_by_picker(FIXTURES / fixture)
                if sheet:
                    self.choose_sheet(sheet)
                self.mark_columns(marks)
                if full_mark:
                    self.full_mark_number(full_mark)
                headers, body = self.ax_table()
                for column, results in okafor.items():
                    state = headers.index("State" if len(marks) == 1 else f"State ({column})")
                    self.assertEqual(self.row_of(body, headers, "Okafor, Chinedu")[state:state + 6], results)
                # Term 1's rows under its header, the full marks' among them; Term 2's two.
                columns = ["Name", "Mark"] if sheet else ["Name", "Student ID", "Test 1", "Test 2", "Comment"]
                self.assertEqual(headers[:len(columns) + 1], ["Line", *columns])
                self.assertEqual(len(body), 2 if sheet else 8)
                saved = self.save(form)
                stem = fixture.rsplit(".", 1)[0]
                self.assertEqual(saved.name, f"{stem}-graded.{form}")
                (self.work / fixture).write_bytes((FIXTURES / fixture).read_bytes())
                run = kestavo_grade([*options, "-o", saved.name, fixture], self.work)
                self.assertIn(run.returncode, (0, 1), run.stderr)
                self.assertEqual(saved.read_bytes(), (self.work / saved.name).read_bytes(),
                                 f"{saved.name}: the page's bytes and kestavo-grade's")
                self.assertIn(f"Saved {saved.name}.", self.text_of("listStatus"))

    def test_full_marks_from_a_column(self):
        # Unasked, kestavo-grade finds no full mark here: the view says so, and
        # the column chosen for them grades the list as --full-mark-column does.
        name, data = "column.csv", b"Name,Mark,Out of\r\nAda,30,40\r\nBo,45,50\r\n"
        (self.work / name).write_bytes(data)
        self.open_by_picker(self.work / name)
        said = kestavo_grade([name], self.work).stderr.splitlines()[0].removeprefix("kestavo-grade: ")
        self.assertEqual(self.text_of("listMessage"), said)
        before = self.driver.execute_script("return document.getElementById('listRows').innerHTML")
        column = self.driver.find_element(By.ID, "listFullMarkColumn")
        column.find_element(By.CSS_SELECTOR, "option[value='2']").click()
        self.wait_for(f"document.getElementById('listRows').innerHTML !== {before!r}")
        self.assertTrue(self.driver.find_element(By.ID, "listFullColumn").is_selected())
        self.assertEqual(self.text_of("listMessage"), "")
        headers, body = self.ax_table()
        state = headers.index("State")
        self.assertEqual([row[state:state + 6] for row in body],
                         [["graded", "75 %", "C+", "2.30", "Fair", "Third Class"],
                          ["graded", "90 %", "A", "4.00", "Excellent", "First Class"]])
        saved = self.save("csv")
        kestavo_grade(["--mark", "Mark", "--full-mark-column", "Out of", "-o", "expected.csv", name],
                      self.work)
        self.assertEqual(saved.read_bytes(), (self.work / "expected.csv").read_bytes())

    def test_a_drop_opens_a_list(self):
        self.drop("dropped.csv", (FIXTURES / "class.csv").read_bytes())
        self.assertEqual(self.text_of("classListTitle"), "dropped.csv - Class list - Kestavo 1.0")
        headers, body = self.ax_table()
        state = headers.index("State")
        self.assertEqual(self.row_of(body, headers, "Okafor, Chinedu")[state:state + 6], OKAFOR_TEST_1)
        # Told to screen readers once graded, in the core's words.
        self.assertTrue(self.text_of("listAnnouncer").startswith("Graded Test 1: 4 graded, 2 no mark"),
                        self.text_of("listAnnouncer"))

    def test_bad_files_show_kestavo_grades_message_and_save_nothing(self):
        cases = [  # name, bytes, kestavo-grade's options that the view's guess gives
            ("empty.csv", b"", ["--full-mark", "40"]),
            ("report.csv", b"%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n", []),
            ("broken.xlsx", b"PK\x03\x04" + b"\0" * 40, []),
            ("quote.csv", b'Name,Mark\n"A,30\nB,20\n', []),
        ]
        for name, data, options in cases:
            with self.subTest(name=name):
                self.setUp()
                (self.work / name).write_bytes(data)
                self.open_by_picker(self.work / name)
                shown = self.text_of("listMessage")
                run = kestavo_grade([*options, name], self.work)
                self.assertNotEqual(run.returncode, 0)
                said = run.stderr.splitlines()[0].removeprefix("kestavo-grade: ")
                self.assertEqual(re.sub(r"\s+", " ", shown), re.sub(r"\s+", " ", said))
                self.assertTrue(self.driver.find_element(By.ID, "listSave").get_attribute("disabled"))
                self.click("listSave")  # disabled: nothing happens, nothing is written
                time.sleep(0.3)
                self.assertEqual(list(self.downloads.iterdir()), [])

    def test_a_long_list_keeps_only_its_visible_rows_in_the_page(self):
        # The row of full marks and 99,999 students: 10^5 rows under the header.
        lines = ["Name,Mark", "Out of,40"] + [f"Student {i},{i % 41}" for i in range(99999)]
        self.drop("long.csv", ("\r\n".join(lines) + "\r\n").encode())
        self.wait_for("document.getElementById('listTable').getAttribute('aria-rowcount') === '100001'")
        made = self.driver.execute_script("return document.querySelectorAll('#listRows tr:not(.spacer)').length")
        self.assertLess(made, 200)
        self.driver.execute_script("const box = document.getElementById('listTableBox');"
                                   "box.scrollTop = box.scrollHeight;")
        self.wait_for("[...document.querySelectorAll('#listRows tr[aria-rowindex]')].some("
                      "row => row.getAttribute('aria-rowindex') === '100001')")
        last = self.driver.execute_script(
            "const rows = document.querySelectorAll('#listRows tr[aria-rowindex]');"
            "return [...rows[rows.length - 1].cells].map(cell => cell.textContent);")
        # What kestavo-grade writes for the last student, on line 100001.
        self.assertEqual(last, ["100001", "Student 99998", "40", "graded", "100 %", "A+", "4.00",
                                "Excellent", "First Class"])
        self.assertLess(self.driver.execute_script(
            "return document.querySelectorAll('#listRows tr:not(.spacer)').length"), 200)

    def drop_a_long_list_and_press_escape(self, students):
        rows = [["Name", "Mark"], ["Out of", 40]] + [[f"Student {i}", i % 41] for i in range(students)]
        self.driver.execute_script("""
            const [name, data] = arguments;
            const bytes = Uint8Array.from(atob(data), c => c.charCodeAt(0));
            const transfer = new DataTransfer();
            transfer.items.add(new File([bytes], name));
            for (const type of ['dragover', 'drop'])
              document.body.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: transfer }));
        """, "big.xlsx", base64.b64encode(workbook(rows)).decode())
        self.wait_for("!document.getElementById('listStop').hidden && "
                      "!document.getElementById('listProgress').hidden")
        # Escape, in the same task that sees the reading still going: a key
        # sent from outside may land after a long last step has ended it.
        pressed = self.driver.execute_script("""
            if (document.getElementById('listStop').hidden) return false;
            document.getElementById('classList').dispatchEvent(new KeyboardEvent('keydown',
              { key: 'Escape', bubbles: true, cancelable: true }));
            return true;
        """)
        self.wait_for("document.getElementById('listStop').hidden")
        self.assertTrue(self.driver.execute_script("return document.getElementById('classList').open"))
        return pressed and "stopped" in self.text_of("listStatus")

    def test_escape_stops_a_long_reading_and_the_view_goes_on(self):
        # On a loaded machine the key may come after the list is read:
        # then a longer list.
        students = 200000
        while not self.drop_a_long_list_and_press_escape(students):
            self.assertLess(students, 1600000, "Escape never stopped a reading")
            students *= 2
        # A stopped reading shows none of its rows: the list read before
        # stays, or none.
        shown = self.driver.execute_script(
            "return document.getElementById('listTable').getAttribute('aria-rowcount')")
        if students == 200000:
            self.assertEqual(self.driver.execute_script(
                "return document.querySelectorAll('#listRows tr[aria-rowindex]').length"), 0)
        else:
            self.assertEqual(shown, str(students // 2 + 2))
        # The view goes on: the next list opens and is graded.
        self.open_by_picker(FIXTURES / "class.csv")
        headers, body = self.ax_table()
        self.assertEqual(self.row_of(body, headers, "Okafor, Chinedu")[headers.index("State"):][:6],
                         OKAFOR_TEST_1)

    def test_the_keyboard_reaches_the_view_and_leaves_it(self):
        out = self.driver.find_element(By.ID, "cmdOut")
        self.driver.execute_script("arguments[0].focus()", out)
        out.send_keys(Keys.TAB)
        self.assertEqual(self.driver.switch_to.active_element.get_attribute("id"), "cmdClassList")
        self.driver.switch_to.active_element.send_keys(Keys.TAB)
        self.assertEqual(self.driver.switch_to.active_element.get_attribute("id"), "txtAplus")
        self.open_by_picker(FIXTURES / "class.csv")
        # A new list puts the keyboard in its table, which scrolls by its keys.
        self.assertEqual(self.driver.switch_to.active_element.get_attribute("id"), "listTableBox")
        # A choice made from the keyboard grades again, and the keyboard stays on it.
        self.driver.execute_script("document.getElementById('listMark3').focus()")
        self.driver.switch_to.active_element.send_keys(Keys.SPACE)
        self.wait_for("[...document.querySelectorAll('#listHead th')].some(th => th.textContent === 'State (Test 2)')")
        self.assertEqual(self.driver.switch_to.active_element.get_attribute("id"), "listMark3")
        # Escape closes the view, and the keyboard is back where it was.
        self.driver.switch_to.active_element.send_keys(Keys.ESCAPE)
        self.wait_for("!document.getElementById('classList').open")
        self.assertEqual(self.driver.switch_to.active_element.get_attribute("id"), "txtAplus")

    def test_the_view_reflows_at_320_pixels(self):
        for scheme in ({}, {"prefers-color-scheme": "dark"}, {"forced-colors": "active"}):
            with self.subTest(scheme=scheme):
                self.setUp()
                chromium_viewport(self.driver, 320, 640)
                self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
                    "features": [{"name": n, "value": v} for n, v in scheme.items()]})
                self.open_by_picker(FIXTURES / "class.ods")
                # Only the table scrolls sideways: nothing else is wider than the screen.
                wide = self.driver.execute_script("""
                    const box = document.getElementById('listTableBox');
                    return [...document.querySelectorAll('#classList *')].filter(e =>
                      !box.contains(e) && e.getBoundingClientRect().right > 321 &&
                      getComputedStyle(e).display !== 'none').map(e => e.id || e.tagName);""")
                self.assertEqual(wide, [])
                # Text and its background differ in every scheme.
                colours = self.driver.execute_script("""
                    const style = getComputedStyle(document.getElementById('classList'));
                    return [style.color, style.backgroundColor];""")
                self.assertNotEqual(colours[0], colours[1])
        self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})


def chromium_viewport(driver, width, height):
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})


if __name__ == "__main__":
    unittest.main()
