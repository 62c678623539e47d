#!/usr/bin/python3
"""The page in Debian's Chromium, opened from disk with the network off: where
its controls stand, what they say, the keyboard's path through them, the six
commands and both boxes from real key presses and clicks, "Out !", grading
exactly as the native engine over a thousand requests, and what Chromium's
accessibility tree tells a screen reader; and the page for everyone: its
captions whole at every zoom, the focus seen on every control, its reflow
on a narrow screen, its colours under a dark preference, more contrast and
forced colours (measured in the pixels it draws), and a copy of its results.

usage: page_test.py PAGE FOLDER LAYOUT_HEADER ENGINE_TESTS EXPECTED_TEXTS LINUX_SCREENSHOT
                    [unittest options]"""

import collections
import functools
import http.server
import pathlib
import random
import re
import subprocess
import sys
import threading
import time
import unittest

from selenium.common.exceptions import ElementClickInterceptedException
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import chromium  # noqa: E402
from screenshots import Picture, two_of_three  # noqa: E402

PAGE, FOLDER, LAYOUT, ENGINE_TESTS, EXPECTED_TEXTS, LINUX_SCREENSHOT = (
    pathlib.Path(p) for p in sys.argv[1:7])
del sys.argv[1:7]

# What the Linux window gives, as its design and its accessibility say.
THRESHOLDS = ["txtAplus", "txtA", "txtAminus", "txtBplus", "txtB", "txtBminus",
              "txtCplus", "txtC", "txtCminus", "txtDplus", "txtD"]
DEFAULT_MARKS = ["97", "90", "87", "83", "80", "77", "73", "70", "67", "63", "60"]
TAB_ORDER = ["cmdTalvane", "cmdMorvessa", "txtNum1", "txtNum2", "cmdGrade"] + \
    ["cmdClear", "cmdOut", "cmdClassList", "txtAplus", "txtA", "txtAminus", "txtBplus", "txtB", "txtBminus",
     "txtCplus", "txtC", "txtCminus", "txtDplus", "txtD", "cmdReset"]
RESULTS = ["lblMrkPercentRes", "lblYourGrdRes", "lblCGPARes", "lblGrdComRes", "lblClassRes"]
STUDIO_BOX = ("Studio iNFO. : Talvane - www.talvane.example",
              "Software Studio : Talvane. For More Details See Here : https://www.talvane.example")
PROGRAMMER_BOX = ("Programmer iNFO. : Morvessa - www.morvessa.example",
                  "Software Programmer & Designer : Jalvesk. For More Details See Here : "
                  "https://www.morvessa.example")
SPOKEN = {  # name, description, role of each stop as Orca hears them on Linux
    "cmdTalvane": ("Studio information", None, "button"),
    "cmdMorvessa": ("Programmer information", None, "button"),
    "txtNum1": ("Your Mark", None, "textbox"),
    "txtNum2": ("Full Mark", None, "textbox"),
    "cmdGrade": ("Your Grade", None, "button"),
    "cmdClear": ("Clear", "Empties the marks and the results", "button"),
    "cmdOut": ("Out !", "Ends the program", "button"),
    "cmdReset": ("Reset", "Puts the usual lowest marks back", "button"),
    "cmdClassList": ("Class list…", "Grades a whole class list from a spreadsheet", "button"),
    **{box: (f"Grade {letter}, lowest mark", None, "textbox") for box, letter in zip(
        THRESHOLDS, ["A-plus", "A", "A-minus", "B-plus", "B", "B-minus", "C-plus", "C",
                     "C-minus", "D-plus", "D"])},
}
RESULT_DESCRIPTIONS = {"lblMrkPercentRes": "Mark in percent", "lblYourGrdRes": "Grade",
                       "lblCGPARes": "CGPA", "lblClassRes": "Class",
                       "lblGrdComRes": "Grading comment"}
TWO_OF_THREE = ["66.67 %", "D+", "1.30", "Passing", "No Class"]
TWO_OF_THREE_SAID = ("Your Grade: D-plus. CGPA: 1.30. Mark In Percent: 66.67 %. "
                     "Class: No Class. Grading Comment: Passing.")
# 34.8 of 40, as a teacher types it.
FIRST_CLASS = ["87 %", "A-", "3.70", "Very Good", "First Class"]
FIRST_CLASS_LINES = ("Your Grade: A-\nCGPA: 3.70\nMark In Percent: 87 %\nClass: First Class\n"
                     "Grading Comment: Very Good")
NOT_GRADED = "The marks could not be graded."
OUTSIDE = ""  # the focus has left the page: no control of it holds it
ENDED_LINE = "Kestavo has ended. This tab may be closed."
CAPACITY = 10000
CUT_TOLD = "A box holds at most 10,000 characters; the rest was left out."


def digits(count):
    return ("1234567890" * (count // 10 + 1))[:count]


def layout_tables(header):
    """The rows of the window's tables as the layout header writes them:
    name -> (container, kind, left, top, width, height, text, background,
    foreground, font, alignment, tab index); colours and fonts as written."""
    source = header.read_text()
    constants = dict(re.findall(r'constexpr \w+ (k\w+)(?:\[\])?(?: = )?("[^"]*"|\w+\([^)]*\)|\{[^}]*\});', source))
    hosts = header.parent / "web_addresses.h"
    constants.update(re.findall(r'constexpr char (k\w+)\[\] = ("[^"]*")', hosts.read_text()))
    containers = {array: panel for panel, array in
                  re.findall(r'PanelContents\{"(\w+)", (k\w+)\}', source)}
    rows, array = {}, None
    for line in source.splitlines():
        opened = re.search(r'std::array (k\w+)\{', line)
        if opened:
            array = opened.group(1)
        row = re.search(r'ControlRow\{(.*)\},?\s*$', line)
        if not row:
            continue
        cells = [c.strip() for c in re.findall(r'"[^"]*"|[^,]+', row.group(1))]
        cells = [constants.get(c, c) for c in cells]
        name = cells[0].strip('"')
        rows[name] = (containers.get(array, "Kestavo"), cells[1], *map(int, cells[2:6]),
                      cells[6].strip('"'), cells[7], cells[8], cells[9], cells[10], int(cells[11]))
    return rows


def rgb_of(cell):
    found = re.fullmatch(r"Rgb\(0x([0-9A-Fa-f]{6})\)", cell)
    if not found:
        return None
    value = int(found.group(1), 16)
    return f"rgb({value >> 16}, {value >> 8 & 255}, {value & 255})"


def engine_test_requests():
    """The mark and full mark of every request in the engine's tests, with the
    threshold each one changes."""
    source = ENGINE_TESTS.read_text()
    rows = {"kAplus": 0, "kA": 1, "kCplus": 6, "kCminus": 8, "kD": 10}
    requests = []
    for changed, mark, full, row, threshold in re.findall(
            r'(WithThreshold\()?Request\("((?:[^"\\]|\\.)*)", "((?:[^"\\]|\\.)*)"\)'
            r'(?:, (k\w+), "((?:[^"\\]|\\.)*)"\))?', source):
        marks = list(DEFAULT_MARKS)
        if changed and row in rows:
            marks[rows[row]] = threshold
        requests.append([mark, full] + marks)
    return [[t.encode().decode("unicode_escape") for t in r] for r in requests
            if not any("\\" in t for t in r)]


def random_requests(count, seed=18):
    """Texts as people type and paste them: numbers in every form the reader
    takes, blanks, signs, exponents, letters, huge and tiny magnitudes."""
    draw = random.Random(seed)
    pieces = ["", "0", "1", "2", "3", "40", "34.8", "100", ".5", "5.", "-", "+", " ", "  ",
              "e", "E", "d", "D", "x", "1e308", "1e309", "9e-400", "00", "99.995", ",", "%",
              "é", "１", "0.1", "66.665", "1.005"]

    def text():
        if draw.random() < 0.5:
            return str(round(draw.uniform(-10, 150), draw.randint(0, 4)))
        return "".join(draw.choice(pieces) for _ in range(draw.randint(0, 5)))

    requests = []
    for _ in range(count):
        marks = list(DEFAULT_MARKS)
        for _ in range(draw.choice([0, 0, 0, 1, 2])):
            marks[draw.randrange(11)] = text()
        full = draw.choice(["100", "40", "3", "0", "", text()])
        requests.append([text(), full] + marks)
    return requests


def luminance(rgb):
    """WCAG's relative luminance of an sRGB colour of 8-bit channels."""
    def linear(c):
        c /= 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)))
    return (lb + 0.05) / (la + 0.05)


# The requests for colours and contrast: the platform's preferences as
# Chromium's emulation of its media features sets them.
SCHEMES = {
    "usual": {},
    "dark": {"prefers-color-scheme": "dark"},
    "more contrast": {"prefers-contrast": "more"},
    "more contrast, dark": {"prefers-contrast": "more", "prefers-color-scheme": "dark"},
    "forced colours": {"forced-colors": "active"},
    "forced colours, dark": {"forced-colors": "active", "prefers-color-scheme": "dark"},
}
READABLE = 4.5


def emulate(driver, features):
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
        "features": [{"name": n, "value": v} for n, v in features.items()]})


def viewport(driver, width, height, scale=1):
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": height, "deviceScaleFactor": scale, "mobile": False})


def rendered_pair(picture, rect, inset):
    """The background (the commonest colour) of a rectangle of a screenshot,
    inset by `inset` pixels, and the colour that stands out most on it, the
    text's: the pair as it is drawn, whatever the page's style says."""
    left, top, width, height = (round(v) for v in rect)
    counts = collections.Counter(
        picture.at(x, y) for y in range(top + inset, top + height - inset)
        for x in range(left + inset, left + width - inset))
    background = counts.most_common(1)[0][0]
    text = max(counts, key=lambda colour: contrast(colour, background))
    return text, background


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.rows = layout_tables(LAYOUT)
        cls.driver = chromium.start(width=800, height=600)
        cls.driver.execute_cdp_cmd("Browser.grantPermissions", {
            "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()

    def setUp(self):
        # The page has the keyboard, as in a window that is in front, even
        # after a test's Tab has left it.
        self.driver.execute_cdp_cmd("Emulation.setFocusEmulationEnabled", {"enabled": True})
        emulate(self.driver, {})
        viewport(self.driver, 800, 600)
        self.open(self.driver)

    def open(self, driver):
        driver.get(chromium.file_url(PAGE))
        for _ in range(200):
            if driver.execute_script("return 'ready' in document.documentElement.dataset"):
                return
            time.sleep(0.01)
        self.fail("the page's module did not start")

    def element(self, name):
        return self.driver.find_element(By.ID, name)

    def focused(self):
        return self.driver.execute_script("return document.activeElement.id")

    def focus_comes_back_to(self, name):
        """A closed box gives the focus back within a moment: the browser
        does at once, and the page does again 50 ms later, so that a screen
        reader says where the user is."""
        time.sleep(0.1)
        for _ in range(100):
            if self.focused() == name:
                return
            time.sleep(0.01)
        self.assertEqual(self.focused(), name)

    def texts(self, names):
        return self.driver.execute_script(
            "return arguments[0].map(n => { const e = document.getElementById(n);"
            " return e instanceof HTMLInputElement ? e.value : e.textContent; })", names)

    def announced(self):
        return self.element("announcer").get_attribute("textContent")

    def press(self, key, times=1):
        for _ in range(times):
            self.driver.switch_to.active_element.send_keys(key)

    # Where the controls stand, what they show.

    def test_every_control_stands_within_a_pixel_of_the_tables(self):
        self.assertEqual(len(self.rows), 40)  # the 39 of the design and the status
        boxes = self.driver.execute_script(
            "const origin = document.getElementById('Kestavo').getBoundingClientRect();"
            "return Object.fromEntries(arguments[0].map(n => { const r ="
            " document.getElementById(n).getBoundingClientRect();"
            " return [n, [r.left - origin.left, r.top - origin.top, r.width, r.height]]; }))",
            list(self.rows))
        for name, row in self.rows.items():
            container, left, top = row[0], row[2], row[3]
            if container != "Kestavo":
                left += self.rows[container][2]
                top += self.rows[container][3]
            expected = [left / 15, top / 15, row[4] / 15, row[5] / 15]
            for actual, wanted, what in zip(boxes[name], expected, ["left", "top", "width", "height"]):
                self.assertLessEqual(abs(actual - wanted), 1, f"{name} {what}: {actual} for {wanted}")
        window = self.element("Kestavo").rect
        self.assertEqual((window["width"], window["height"]), (329, 525))

    def test_every_control_shows_the_tables_text_colours_and_font(self):
        styles = self.driver.execute_script(
            "return Object.fromEntries(arguments[0].map(n => { const e = document.getElementById(n);"
            " const s = getComputedStyle(e); return [n, [e instanceof HTMLInputElement ? e.value :"
            " e.textContent, s.backgroundColor, s.color, s.fontWeight, s.fontSize, s.textAlign]]; }))",
            list(self.rows))
        alignments = {"kLeft": "left", "kRight": "right", "kCentre": "center"}
        for name, row in self.rows.items():
            kind, text, background, foreground, font, alignment = (row[1], row[6], row[7], row[8],
                                                                   row[9], row[10])
            shown, shown_background, shown_text, weight, size, align = styles[name]
            if name not in THRESHOLDS and kind != "Panel":
                self.assertEqual(shown, text, name)
            if rgb_of(background):
                self.assertEqual(shown_background, rgb_of(background), name)
            if kind in ("Panel", "PictureButton"):
                continue
            if rgb_of(foreground):
                self.assertEqual(shown_text, rgb_of(foreground), name)
            points = re.search(r"([\d.]+)\}?$", font)
            named = font not in ("kWindowFont", "{}")
            self.assertEqual(weight, "700" if named else "400", name)
            if named:
                self.assertAlmostEqual(float(size[:-2]), float(points.group(1)) * 4 / 3, 2, name)
            self.assertEqual(align, alignments[alignment], name)
        self.assertEqual(self.texts(THRESHOLDS), DEFAULT_MARKS)
        self.assertEqual(self.texts(RESULTS + ["txtNum1", "txtNum2"]), [""] * 7)
        self.assertEqual(self.driver.title, "Grading - Kestavo 1.0")

    def test_texts_are_drawn_in_the_fonts_the_page_carries(self):
        self.driver.execute_cdp_cmd("DOM.enable", {})
        self.driver.execute_cdp_cmd("CSS.enable", {})
        root = self.driver.execute_cdp_cmd("DOM.getDocument", {})["root"]["nodeId"]
        carried = {"lblWeb": "DejaVu Sans", "lblNum1": "Liberation Sans", "cmdGrade": "Liberation Sans",
                   "lblYourGrd": "DejaVu Sans", "Label1": "Liberation Sans"}
        for name, family in carried.items():
            node = self.driver.execute_cdp_cmd("DOM.querySelector", {"nodeId": root, "selector": "#" + name})
            fonts = self.driver.execute_cdp_cmd("CSS.getPlatformFontsForNode", {"nodeId": node["nodeId"]})
            used = fonts["fonts"][0]
            self.assertTrue(used["isCustomFont"], f"{name}: {used}")
            self.assertEqual(used["familyName"], family, name)
        self.element("txtNum1").send_keys("2")
        self.element("txtNum2").send_keys("3")
        self.element("cmdGrade").click()
        node = self.driver.execute_cdp_cmd("DOM.querySelector", {"nodeId": root, "selector": "#lblGrdComRes"})
        used = self.driver.execute_cdp_cmd("CSS.getPlatformFontsForNode", {"nodeId": node["nodeId"]})["fonts"][0]
        self.assertEqual((used["familyName"], used["isCustomFont"]), ("Liberation Serif", True))

    # The keyboard.

    def test_focus_starts_on_the_studio_button_and_tab_walks_the_stops_out_of_the_page(self):
        """Tab and Shift+Tab walk the stops; past either end the focus leaves
        the page for the browser: the page holds the keyboard in no loop of
        its own, and lets every Tab key go."""
        watch = ("window.tabsHeld = 0; window.addEventListener('keydown', e =>"
                 " { if (e.key === 'Tab' && e.defaultPrevented) ++tabsHeld; });")
        self.assertEqual(self.focused(), "cmdTalvane")
        self.driver.execute_script(watch)
        forward = []
        for _ in range(len(TAB_ORDER)):
            self.press(Keys.TAB)
            forward.append(self.focused())
        self.assertEqual(forward, TAB_ORDER[1:] + [OUTSIDE])
        self.assertEqual(self.driver.execute_script("return tabsHeld"), 0)

        # Backward, and once more past the first stop: where the focus goes
        # from there is the browser's (headless Chromium, with no bar to take
        # it, may come round to the last stop).
        self.open(self.driver)
        self.driver.execute_script(watch)
        self.element("cmdReset").send_keys(Keys.SHIFT)  # the focus, no press
        backward = []
        for _ in range(len(TAB_ORDER) - 1):
            self.press(Keys.SHIFT + Keys.TAB)
            backward.append(self.focused())
        self.assertEqual(backward, list(reversed(TAB_ORDER))[1:])
        self.press(Keys.SHIFT + Keys.TAB)
        self.assertEqual(self.driver.execute_script("return tabsHeld"), 0)

    def test_enter_in_a_mark_or_threshold_box_grades(self):
        for box, threshold, grade in [("txtNum1", "87", "A-"), ("txtNum2", "87", "A-"),
                                      ("txtAminus", "88", "B+"), ("txtD", "87", "A-")]:
            with self.subTest(box):
                self.open(self.driver)
                self.element("txtAminus").clear()
                self.element("txtAminus").send_keys(threshold)
                self.element("txtNum1").send_keys("34.8")
                self.element("txtNum2").send_keys("40")
                self.element(box).send_keys(Keys.END + Keys.ENTER)
                self.assertEqual(self.texts(RESULTS)[:2], ["87 %", grade])
                self.assertEqual(self.focused(), box)  # no command moves the focus
        self.element("cmdClear").send_keys(Keys.ENTER)  # on a button, Enter presses that one
        self.assertEqual(self.texts(RESULTS), [""] * 5)

    def check_box_open(self, title, text):
        shown = self.driver.execute_script(
            "const d = document.getElementById('information'); const t ="
            " document.getElementById('informationText'); return [d.open, d.matches(':modal'),"
            " document.getElementById('informationTitle').textContent, t.textContent,"
            " [...d.querySelectorAll('button')].map(b => b.textContent),"
            " t.getBoundingClientRect().height / parseFloat(getComputedStyle(t).fontSize),"
            " document.activeElement.textContent]")
        self.assertEqual(shown[:5], [True, True, title, text, ["OK"]])
        self.assertLess(shown[5], 2, "the box's text is on one line")
        self.assertEqual(shown[6], "OK")

    def box_closed(self):
        return not self.driver.execute_script("return document.getElementById('information').open")

    def test_the_information_boxes_open_from_the_keyboard_and_a_click_and_are_modal(self):
        self.press(Keys.SPACE)  # the focus starts on the studio button
        self.check_box_open(*STUDIO_BOX)
        with self.assertRaises(ElementClickInterceptedException):
            self.element("cmdGrade").click()  # the window takes no input meanwhile
        for key in [Keys.TAB, Keys.TAB, Keys.SHIFT + Keys.TAB]:  # the box keeps the focus
            self.press(key)
            self.assertEqual(self.focused(), "informationOk")
        self.check_box_open(*STUDIO_BOX)
        self.press(Keys.ENTER)
        self.assertTrue(self.box_closed())
        self.focus_comes_back_to("cmdTalvane")

        self.element("cmdMorvessa").click()
        self.check_box_open(*PROGRAMMER_BOX)
        self.press(Keys.ESCAPE)  # the box's own way of closing
        self.assertTrue(self.box_closed())
        self.focus_comes_back_to("cmdMorvessa")
        self.press(Keys.ENTER)
        self.check_box_open(*PROGRAMMER_BOX)
        self.driver.find_element(By.ID, "informationOk").click()
        self.assertTrue(self.box_closed())
        self.assertEqual(self.texts(THRESHOLDS), DEFAULT_MARKS)

    def test_grade_clear_and_reset_from_clicks_and_keys(self):
        self.element("txtNum1").click()
        self.press("2")
        self.press(Keys.TAB)
        self.press("3")
        self.element("cmdGrade").click()
        self.assertEqual(self.texts(RESULTS), TWO_OF_THREE)
        self.assertEqual(self.announced(), TWO_OF_THREE_SAID)

        self.element("txtAplus").click()
        self.press(Keys.CONTROL + "a")
        self.press("50")
        self.element("txtD").send_keys(Keys.BACKSPACE * 2)
        self.press(Keys.TAB)
        self.press(Keys.SPACE)  # cmdReset, the last stop
        self.assertEqual(self.focused(), "cmdReset")
        self.assertEqual(self.texts(THRESHOLDS), DEFAULT_MARKS)
        self.assertEqual(self.texts(RESULTS), TWO_OF_THREE)
        self.assertEqual(self.announced(), "The usual lowest marks of the grades are back.")

        self.element("cmdClear").send_keys(Keys.ENTER)
        self.assertEqual(self.texts(RESULTS + ["txtNum1", "txtNum2"]), [""] * 7)
        self.assertEqual(self.texts(THRESHOLDS), DEFAULT_MARKS)
        self.assertEqual(self.announced(), "The marks and the results are cleared.")

        self.element("cmdGrade").send_keys(Keys.SPACE)  # empty boxes: a full mark of 0
        self.assertEqual(self.texts(RESULTS), [""] * 5)
        self.assertEqual(self.announced(), "The marks could not be graded.")

    def status(self):
        """The status's text, and whether it is drawn whole within the results' panel."""
        return self.driver.execute_script(
            "const s = document.getElementById('lblStatus');"
            "const r = s.getBoundingClientRect();"
            "const q = document.getElementById('picResult').getBoundingClientRect();"
            "return [s.textContent,"
            " s.checkVisibility({visibilityProperty: true, opacityProperty: true}) &&"
            " r.left >= q.left && r.right <= q.right && r.top >= q.top && r.bottom <= q.bottom &&"
            " s.scrollWidth <= s.clientWidth]")

    def test_a_request_without_a_grade_leaves_no_result_standing_and_says_so(self):
        self.element("txtNum1").send_keys("34.8")
        self.element("txtNum2").send_keys("40" + Keys.ENTER)
        self.assertEqual(self.texts(RESULTS), FIRST_CLASS)
        self.assertEqual(self.status()[0], "")
        for case, mark, full, shown in [
            # The percentage of 34.8 of 40 beside a full mark of 0 would be wrong.
            ("full mark 0", "34.8", "0", [""] * 5),
            ("a percentage beyond range", "1e308", "1e-10", [""] * 5),
        ]:
            with self.subTest(case):
                self.element("cmdClear").click()
                self.element("txtNum1").send_keys("34.8")
                self.element("txtNum2").send_keys("40" + Keys.ENTER)
                self.element("txtNum1").clear()
                self.element("txtNum1").send_keys(mark)
                self.element("txtNum2").clear()
                self.element("txtNum2").send_keys(full + Keys.ENTER)
                self.assertEqual(self.texts(RESULTS), shown)
                self.assertEqual(self.status(), [NOT_GRADED, True])  # seen, not only heard
                self.assertEqual(self.announced(), NOT_GRADED)
        self.element("cmdClear").click()
        self.grade_first_class()
        self.assertEqual(self.status()[0], "")
        self.element("txtNum2").send_keys(Keys.BACKSPACE * 2 + Keys.ENTER)
        self.assertEqual(self.status()[0], NOT_GRADED)
        self.element("cmdClear").click()
        self.assertEqual(self.status()[0], "")

    def test_out_ends_the_page_in_a_tab_and_closes_a_window_the_page_opened(self):
        self.press(Keys.TAB, 6)
        self.assertEqual(self.focused(), "cmdOut")
        self.press(Keys.ENTER)
        self.assertEqual(self.driver.find_elements(By.ID, "Kestavo"), [])
        self.assertEqual(self.driver.find_element(By.TAG_NAME, "body").text, ENDED_LINE)

        first = self.driver.current_window_handle
        self.driver.execute_script("window.open(arguments[0], 'kestavo', 'popup')",
                                   chromium.file_url(PAGE))
        opened = [h for h in self.driver.window_handles if h != first][0]
        self.driver.switch_to.window(opened)
        self.open(self.driver)
        self.element("cmdOut").click()
        for _ in range(100):
            if opened not in self.driver.window_handles:
                break
            time.sleep(0.02)
        self.assertNotIn(opened, self.driver.window_handles)
        self.driver.switch_to.window(first)

    # A box's capacity.

    def paste(self, name, text):
        """Pasted with Ctrl+V over the box's whole text, from the clipboard."""
        self.driver.set_script_timeout(20)
        self.driver.execute_async_script(
            "navigator.clipboard.writeText(arguments[0]).then(arguments[1])", text)
        box = self.element(name)
        box.click()
        box.send_keys(Keys.CONTROL, "a")
        box.send_keys(Keys.CONTROL, "v")

    def note(self):
        """The note's text and place in the window, and the box's; None while hidden."""
        return self.driver.execute_script(
            "const n = document.getElementById('boxNote'); if (n.hidden) return null;"
            "const o = document.getElementById('Kestavo').getBoundingClientRect();"
            "const r = n.getBoundingClientRect(), b = document.activeElement.getBoundingClientRect();"
            "return [n.textContent, [r.left - o.left, r.top - o.top, r.right - o.left],"
            " [b.left - o.left, b.bottom - o.top], o.width]")

    def test_a_box_holds_10000_characters_and_says_so_when_a_paste_is_cut(self):
        lines = "12.5\r\n" * 2000  # a column of a spreadsheet, 12,000 units with its line ends
        for case, pasted, held in [
            ("as much as fits", digits(CAPACITY), digits(CAPACITY)),
            ("one more than fits", digits(CAPACITY + 1), digits(CAPACITY)),
            ("many more", digits(10 * CAPACITY), digits(CAPACITY)),
            # Its line ends made spaces and the last one dropped, it fits.
            ("lines that fit on one", lines, "12.5 " * 1999 + "12.5"),
        ]:
            with self.subTest(case):
                self.open(self.driver)
                self.paste("txtNum2", pasted)
                self.assertEqual(self.texts(["txtNum2"]), [held])
                cut = len(held) < len(pasted.replace("\r\n", " ").rstrip())
                self.assertEqual(self.announced(), CUT_TOLD if cut else "")
                note = self.note()
                self.assertEqual(note is not None, cut)
                if cut:
                    text, (left, top, right), (box_left, box_bottom), width = note
                    self.assertEqual(text, CUT_TOLD)
                    self.assertLessEqual(abs(top - box_bottom), 1)
                    # At the box's left, or as far left as the window's edge needs.
                    self.assertLessEqual(abs(left - min(box_left, width - (right - left))), 1)
                    self.assertLessEqual(right, width)

    def test_a_key_typed_into_a_full_box_is_told_and_the_next_click_puts_the_note_away(self):
        self.paste("txtNum1", digits(CAPACITY))
        self.assertEqual((self.announced(), self.note()), ("", None))
        self.press("7")
        self.assertEqual(self.texts(["txtNum1"]), [digits(CAPACITY)])
        self.assertEqual(self.announced(), CUT_TOLD)
        self.assertEqual(self.note()[0], CUT_TOLD)
        self.element("txtAplus").click()
        self.assertIsNone(self.note())
        self.press(Keys.CONTROL + "a")
        self.press("5")
        self.assertEqual(self.texts(["txtAplus"]), ["5"])
        self.assertEqual((self.announced(), self.note()), (CUT_TOLD, None))

    # Exactness.

    def test_the_page_grades_every_request_as_the_native_engine(self):
        requests = engine_test_requests()
        self.assertGreater(len(requests), 40)
        requests += random_requests(1200 - len(requests))
        expected = subprocess.run(
            [str(EXPECTED_TEXTS)], input="".join("\t".join(r) + "\n" for r in requests),
            capture_output=True, text=True, check=True).stdout.split("\n")[:-1]
        self.driver.set_script_timeout(120)
        shown = self.driver.execute_async_script("""
            const [requests, boxes, results, done] = arguments;
            const settle = () => new Promise(r => { const c = new MessageChannel();
                c.port1.onmessage = r; c.port2.postMessage(0); });
            const by = id => document.getElementById(id);
            (async () => {
              const out = [];
              for (const request of requests) {
                by('cmdClear').click();
                await settle();
                request.forEach((text, i) => { by(boxes[i]).value = text; });
                by('cmdGrade').click();
                await settle();
                out.push(results.map(id => by(id).textContent).join('\\t'));
              }
              done(out);
            })();""", requests, ["txtNum1", "txtNum2"] + THRESHOLDS, RESULTS)
        self.assertEqual(len(shown), len(requests))
        differing = [(r, s, e) for r, s, e in zip(requests, shown, expected) if s != e]
        self.assertEqual(differing[:5], [], f"{len(differing)} of {len(requests)} differ")

    # What a screen reader is told.

    def ax_node(self, name):
        root = self.driver.execute_cdp_cmd("DOM.getDocument", {"depth": 0})["root"]["nodeId"]
        node = self.driver.execute_cdp_cmd("DOM.querySelector", {"nodeId": root, "selector": "#" + name})
        return self.driver.execute_cdp_cmd("Accessibility.getPartialAXTree", {
            "nodeId": node["nodeId"], "fetchRelatives": False})["nodes"][0]

    def live_region_text(self):
        root = self.driver.execute_cdp_cmd("DOM.getDocument", {"depth": 0})["root"]["nodeId"]
        node = self.driver.execute_cdp_cmd("DOM.querySelector", {"nodeId": root, "selector": "#announcer"})
        nodes = self.driver.execute_cdp_cmd("Accessibility.queryAXTree", {
            "nodeId": node["nodeId"], "role": "StaticText"})["nodes"]
        region = self.ax_node("announcer")
        properties = {p["name"]: p["value"].get("value") for p in region.get("properties", [])}
        self.assertEqual((region["role"]["value"], properties.get("live")), ("status", "polite"))
        return "".join(n["name"]["value"] for n in nodes)

    def test_the_accessibility_tree_names_describes_and_announces_as_on_linux(self):
        self.driver.execute_cdp_cmd("DOM.enable", {})
        self.driver.execute_cdp_cmd("Accessibility.enable", {})
        for name, (spoken, description, role) in SPOKEN.items():
            node = self.ax_node(name)
            self.assertEqual(node["role"]["value"], role, name)
            self.assertEqual(node["name"]["value"], spoken, name)
            self.assertEqual(node.get("description", {}).get("value"), description, name)
            self.assertFalse(node.get("ignored"), name)
        for name, description in RESULT_DESCRIPTIONS.items():
            self.assertEqual(self.ax_node(name).get("description", {}).get("value"), description)
        window = self.ax_node("Kestavo")
        self.assertEqual(window["name"]["value"], "Grading - Kestavo 1.0")

        self.element("txtNum1").send_keys("2")
        self.element("txtNum2").send_keys("3")
        self.element("cmdGrade").click()
        self.assertEqual(self.live_region_text(), TWO_OF_THREE_SAID)
        self.assertEqual(self.ax_node("lblGrdComRes")["name"]["value"], "Passing")
        self.element("cmdReset").click()
        self.assertEqual(self.live_region_text(), "The usual lowest marks of the grades are back.")
        self.element("cmdClear").click()
        self.assertEqual(self.live_region_text(), "The marks and the results are cleared.")
        self.element("cmdGrade").click()
        self.assertEqual(self.live_region_text(), "The marks could not be graded.")
        self.element("cmdTalvane").click()
        box = self.ax_node("information")
        self.assertEqual((box["role"]["value"], box["name"]["value"], box["description"]["value"]),
                         ("dialog", *STUDIO_BOX))


    def test_grades_are_spoken_with_their_signs_as_words(self):
        """espeak-ng, Orca's usual voice, drops a sign after a letter ("A-"
        sounds as "A"): what the page hands a screen reader for a grade, in
        the live region and as the label's name, sounds like no other grade
        and a signed grade says its sign's word, while the label shows "A-"."""
        def phonemes(text):
            said = subprocess.run(["espeak-ng", "-q", "-x", text], capture_output=True, text=True,
                                  check=True).stdout
            return " ".join(said.split())
        sign_words = {"+": phonemes("plus"), "-": phonemes("minus")}
        self.driver.execute_cdp_cmd("DOM.enable", {})
        self.driver.execute_cdp_cmd("Accessibility.enable", {})
        heard = {}
        for mark, letter in [("98", "A+"), ("91", "A"), ("88", "A-"), ("84", "B+"), ("81", "B"),
                             ("78", "B-"), ("74", "C+"), ("71", "C"), ("68", "C-"), ("64", "D+"),
                             ("61", "D"), ("10", "F")]:
            with self.subTest(letter):
                self.element("txtNum1").clear()
                self.element("txtNum1").send_keys(mark)
                self.element("txtNum2").clear()
                self.element("txtNum2").send_keys("100" + Keys.ENTER)
                self.assertEqual(self.texts(["lblYourGrdRes"]), [letter])
                name = self.ax_node("lblYourGrdRes")["name"]["value"]
                said = self.live_region_text().split(". ")[0]  # "Your Grade: ..."
                heard[letter] = (phonemes(name), phonemes(said))
                if letter[1:]:
                    self.assertIn(sign_words[letter[1]], heard[letter][0], name)
                    self.assertIn(sign_words[letter[1]], heard[letter][1], said)
        for what in (0, 1):
            sounds = [h[what] for h in heard.values()]
            self.assertEqual(len(set(sounds)), len(sounds), sounds)
        names = [phonemes(self.ax_node(box)["name"]["value"]) for box in THRESHOLDS]
        self.assertEqual(len(set(names)), len(names), names)
        letters = phonemes(self.ax_node("Label1")["name"]["value"])
        self.assertEqual((letters.count(sign_words["+"]), letters.count(sign_words["-"])), (3, 3))

    # The page for everyone: captions, focus, reflow, colours, copy.

    def grade_first_class(self):
        self.element("txtNum1").send_keys("34.8")
        self.element("txtNum2").send_keys("40" + Keys.ENTER)
        self.assertEqual(self.texts(RESULTS), FIRST_CLASS)

    def captions_cut(self):
        """The labels whose text, colon included, does not fit in them."""
        return self.driver.execute_script(
            "return [...document.querySelectorAll('.label')].filter(l => l.textContent &&"
            " l.checkVisibility() && l.scrollWidth > l.clientWidth).map(l => l.id)")

    def colon_edges(self, names):
        """Where the text of each label ends, in CSS pixels from the window's left."""
        return self.driver.execute_script(
            "const o = document.getElementById('Kestavo').getBoundingClientRect().left;"
            "return arguments[0].map(n => { const r = document.createRange();"
            " r.selectNodeContents(document.getElementById(n));"
            " return r.getBoundingClientRect().right - o; })", names)

    def test_captions_are_whole_and_their_colons_line_up_at_every_zoom(self):
        # A screen of 1280 x 1024 at the browser's zoom levels up to 400 %.
        for zoom in [1, 1.25, 1.5, 2, 3, 4]:
            with self.subTest(zoom=zoom):
                viewport(self.driver, round(1280 / zoom), round(1024 / zoom), zoom)
                self.open(self.driver)
                self.grade_first_class()
                self.assertEqual(self.captions_cut(), [])
                captions = self.colon_edges(["lblYourGrd", "lblCGPA", "lblMrkPercent", "lblClass",
                                             "lblGrdCom"])
                marks = self.colon_edges(["lblNum1", "lblNum2"])
                self.assertLess(max(captions) - min(captions), 0.5, captions)
                self.assertLess(max(marks) - min(marks), 0.5, marks)
                self.element("txtNum2").send_keys(Keys.BACKSPACE * 2 + Keys.ENTER)
                self.assertEqual(self.captions_cut(), [])

    def screenshot(self):
        return Picture(self.driver.get_screenshot_as_png(), 800, 600)

    def stop_rects(self, names):
        return self.driver.execute_script(
            "return arguments[0].map(n => { const r = document.getElementById(n)"
            ".getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })", names)

    def test_every_stop_shows_a_focus_ring_of_2_pixels_at_3_to_1(self):
        """Each stop focused from the keyboard beside the page with the focus
        on the next (or the one before, for the last): the pixels that change
        by 3:1 or more, within 3 pixels of the control, cover at least a band
        of 2 pixels along its edge (WCAG's focus appearance), in every scheme."""
        for scheme in ["usual", "dark", "more contrast", "forced colours"]:
            with self.subTest(scheme):
                emulate(self.driver, SCHEMES[scheme])
                self.open(self.driver)
                rects = self.stop_rects(TAB_ORDER)
                shots = [self.screenshot()]  # the focus starts on the first stop
                for name in TAB_ORDER[1:]:
                    self.press(Keys.TAB)
                    self.assertEqual(self.focused(), name)
                    shots.append(self.screenshot())
                for i, name in enumerate(TAB_ORDER):
                    focused, other = shots[i], shots[i + 1 if i + 1 < len(shots) else i - 1]
                    left, top, width, height = (round(v) for v in rects[i])
                    changed = sum(
                        contrast(other.at(x, y), focused.at(x, y)) >= 3
                        for y in range(top - 3, top + height + 3)
                        for x in range(left - 3, left + width + 3))
                    band = 2 * 2 * (width + height) - 16
                    self.assertGreaterEqual(changed, band, f"{name}: {changed} pixels for {band}")
                # And the information box's OK, its one stop.
                self.element("cmdTalvane").send_keys(Keys.SPACE)
                self.driver.execute_script("document.activeElement.blur()")
                unfocused = self.screenshot()
                self.press(Keys.TAB)
                self.assertEqual(self.focused(), "informationOk")
                focused = self.screenshot()
                left, top, width, height = (round(v) for v in self.stop_rects(["informationOk"])[0])
                changed = sum(contrast(unfocused.at(x, y), focused.at(x, y)) >= 3
                              for y in range(top - 4, top + height + 4)
                              for x in range(left - 4, left + width + 4))
                self.assertGreaterEqual(changed, 2 * 2 * (width + height) - 16, "informationOk")

    def test_on_a_narrow_screen_nothing_needs_a_sideways_scroll_and_grading_shows_the_results(self):
        # 400 % of a 1280 x 1024 screen, and phones.
        for width, height, scale in [(320, 256, 4), (320, 568, 2), (360, 640, 3)]:
            with self.subTest(width=width, height=height):
                viewport(self.driver, width, height, scale)
                self.open(self.driver)
                outside = self.driver.execute_script(
                    "return [...document.querySelectorAll('#Kestavo [id]')].filter(e => {"
                    " const r = e.getBoundingClientRect(); return e.checkVisibility() &&"
                    " (r.left < 0 || r.right > innerWidth); }).map(e => e.id)")
                self.assertEqual(outside, [])
                self.element("txtNum1").click()
                self.press("34.8")
                self.press(Keys.TAB)
                self.press("40")
                self.press(Keys.ENTER)
                self.assertEqual(self.texts(RESULTS), FIRST_CLASS)
                place = self.driver.execute_script(
                    "const r = document.getElementById('picResult').getBoundingClientRect();"
                    "const i = document.getElementById('picInput').getBoundingClientRect();"
                    "const e = document.documentElement;"
                    "return [e.scrollWidth - e.clientWidth, r.top >= i.bottom, r.top >= 0 &&"
                    " r.bottom <= innerHeight]")
                self.assertEqual(place, [0, True, True])  # no sideways scroll; under; in view
                self.assertEqual(self.captions_cut(), [])

    def test_the_information_boxes_wrap_on_a_phone(self):
        viewport(self.driver, 320, 568, 2)
        for button, (title, text) in [("cmdTalvane", STUDIO_BOX), ("cmdMorvessa", PROGRAMMER_BOX)]:
            with self.subTest(button):
                self.open(self.driver)
                self.element(button).click()
                shown = self.driver.execute_script(
                    "const d = document.getElementById('information').getBoundingClientRect();"
                    "return [d.left >= 0 && d.right <= innerWidth, ...['informationTitle',"
                    " 'informationText'].map(n => { const e = document.getElementById(n);"
                    " return [e.textContent, e.scrollWidth <= e.clientWidth]; }),"
                    " document.documentElement.scrollWidth <= innerWidth]")
                self.assertEqual(shown, [True, [title, True], [text, True], True])
                self.press(Keys.ESCAPE)

    def rendered_pairs(self):
        """The text and background of every control that shows a text, as
        the screenshot has them, without a focus ring."""
        self.driver.execute_script("document.activeElement.blur()")
        found = self.driver.execute_script(
            "return [...document.querySelectorAll('#Kestavo :is(.label, .box, .button)')]"
            ".filter(e => (e instanceof HTMLInputElement ? e.value : e.textContent).trim())"
            ".map(e => { const r = e.getBoundingClientRect();"
            " return [e.id, e.matches('.label'), [r.left, r.top, r.width, r.height]]; })")
        picture = self.screenshot()
        # A label's neighbours overlap it by a pixel; a box's or button's border is no text.
        return {name: rendered_pair(picture, rect, 1 if label else 3)
                for name, label, rect in found}

    def test_more_contrast_and_forced_colours_set_every_text_at_4_5_to_1(self):
        for scheme in ["more contrast", "more contrast, dark", "forced colours",
                       "forced colours, dark"]:
            with self.subTest(scheme):
                emulate(self.driver, SCHEMES[scheme])
                for state in ["graded", "not graded"]:
                    self.open(self.driver)
                    self.grade_first_class()
                    if state == "not graded":
                        self.element("txtNum2").send_keys(Keys.BACKSPACE * 2 + Keys.ENTER)
                    pairs = self.rendered_pairs()
                    self.assertGreater(len(pairs), 25)
                    low = {n: (t, b, round(contrast(t, b), 2)) for n, (t, b) in pairs.items()
                           if contrast(t, b) < READABLE}
                    self.assertEqual(low, {}, state)

    def test_a_dark_preference_takes_dark_boxes_and_buttons_and_keeps_every_pair_readable(self):
        self.grade_first_class()
        usual = self.rendered_pairs()
        emulate(self.driver, SCHEMES["dark"])
        self.open(self.driver)
        self.grade_first_class()
        dark = self.rendered_pairs()
        self.assertEqual(usual.keys(), dark.keys())
        for name, (text, background) in dark.items():
            # As readable as in the light look, or readable.
            needed = min(READABLE, contrast(*usual[name])) - 0.05
            self.assertGreaterEqual(contrast(text, background), needed, name)
        # The theme's boxes and buttons go dark, the tables' fixed colours stay,
        # and a fixed text keeps a box on which it reads.
        for name in ["txtAplus", "txtD", "cmdClear", "cmdReset", "cmdOut"]:
            self.assertLess(luminance(dark[name][1]), 0.1, name)
        for name in ["lblYourGrdRes", "lblGradeDetails", "lblWeb", "lblYourGrd", "lblCGPA",
                     "txtNum1"]:
            self.assertEqual(dark[name], usual[name], name)

    def clipboard(self):
        self.driver.set_script_timeout(10)
        return self.driver.execute_async_script(
            "navigator.clipboard.readText().then(arguments[0])")

    def test_ctrl_c_outside_a_box_copies_the_results_as_lines(self):
        self.grade_first_class()
        self.driver.execute_async_script(
            "navigator.clipboard.writeText('before').then(arguments[0])")
        self.element("cmdClear").send_keys(Keys.SHIFT)  # the focus on a button
        self.press(Keys.CONTROL + "c")
        self.assertEqual(self.clipboard(), FIRST_CLASS_LINES)
        self.assertEqual(self.announced(), "The results are copied.")
        # The whole page selected: the results as lines still, not one run of text.
        self.press(Keys.CONTROL + "a")
        self.press(Keys.CONTROL + "c")
        self.assertEqual(self.clipboard(), FIRST_CLASS_LINES)
        # In a box, its own text.
        self.element("txtNum1").send_keys(Keys.CONTROL + "a")
        self.press(Keys.CONTROL + "c")
        self.assertEqual(self.clipboard(), "34.8")
        # A result selected with the mouse, dragged across its label.
        label = self.element("lblClassRes")
        width = label.rect["width"]
        ActionChains(self.driver).move_to_element_with_offset(label, -width // 2 + 1, 0) \
            .click_and_hold().move_to_element_with_offset(label, width // 2 - 1, 0).release() \
            .perform()
        self.assertEqual(self.driver.execute_script("return getSelection().toString()"),
                         "First Class")
        self.press(Keys.CONTROL + "c")
        self.assertEqual(self.clipboard(), "First Class")
        # No results: nothing of them to copy, and the window says so.
        self.element("cmdClear").click()
        self.press(Keys.CONTROL + "c")
        self.assertEqual((self.clipboard(), self.announced()),
                         ("First Class", "There are no results to copy."))


class LooksTest(unittest.TestCase):
    """The page beside the Linux window's own screenshot (scripts/screenshot
    makes it under Xvfb), both after grading 2 of 3 with the focus on the
    studio button."""

    def test_the_page_shows_the_linux_windows_layout_colours_and_pictures(self):
        driver = chromium.start(width=329, height=525)
        try:
            page = Picture(two_of_three(driver, PAGE))
        finally:
            driver.quit()
        linux = Picture(LINUX_SCREENSHOT.read_bytes())
        every = page.differing(linux)
        beyond = page.differing(linux, fuzz=24)
        print(f"\npixels that differ from the Linux window's: {every} of {329 * 525}, "
              f"{beyond} by more than 24 levels", file=sys.stderr)
        # The banner, at its natural size in the same place.
        self.assertEqual(page.differing(linux, (0, 0, 329, 40)), 0)
        # The firm's logo, decoded by another JPEG decoder and centred on a
        # half pixel the other way: within a few levels, a pixel lower.
        logo = (245, 491, 70, 28)
        self.assertLess(page.differing(linux, logo, shift=(0, -1), fuzz=24), 70 * 28 // 20)
        # The fixed colours of the tables where no text stands.
        for x, y in [(2, 520), (12, 100), (12, 200), (200, 55), (300, 178), (110, 215), (250, 240),
                     (12, 430)]:
            self.assertEqual(page.at(x, y), linux.at(x, y), (x, y))
        # What remains is how the two draw text, borders and focus marks,
        # and the theme's highlight colour behind "Lowest Mark of The Grade".
        self.assertLess(beyond, 329 * 525 // 10)


class AutomaticDarkModeTest(unittest.TestCase):
    """Chromium's automatic dark mode, with a dark preference: the page says
    it has dark colours of its own, so Chromium does not recolour it, and
    every caption stays readable."""

    def test_the_captions_stay_readable(self):
        driver = chromium.start(width=800, height=600, extra=[
            "--enable-features=WebContentsForceDark", "--force-dark-mode"])
        try:
            driver.get(chromium.file_url(PAGE))
            time.sleep(0.3)
            driver.find_element(By.ID, "txtNum1").send_keys("34.8")
            driver.find_element(By.ID, "txtNum2").send_keys("40" + Keys.ENTER)
            driver.execute_script("document.activeElement.blur()")
            picture = Picture(driver.get_screenshot_as_png(), 800, 600)
            labels = driver.execute_script(
                "return [...document.querySelectorAll('#Kestavo .label')].filter(e =>"
                " e.textContent.trim()).map(e => { const r = e.getBoundingClientRect();"
                " return [e.id, [r.left, r.top, r.width, r.height],"
                " getComputedStyle(e).backgroundColor]; })")
        finally:
            driver.quit()
        drawn = {name: rendered_pair(picture, rect, 1) for name, rect, _ in labels}
        for name in ["lblYourGrd", "lblCGPA", "lblMrkPercent", "lblClass", "lblGrdCom"]:
            self.assertGreaterEqual(contrast(*drawn[name]), READABLE, name)
        # Drawn in the page's own colours, not recoloured.
        for name, _, background in labels:
            if background != "rgba(0, 0, 0, 0)":
                self.assertEqual("rgb(%d, %d, %d)" % drawn[name][1], background, name)


class InstalledAppTest(unittest.TestCase):
    """The folder form from a web server on this machine's loopback: Chromium
    finds it installable, and once its service worker has it, it starts with
    the server gone."""

    def test_the_folder_installs_and_starts_offline(self):
        handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=str(FOLDER))
        handler.log_message = lambda *_: None
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        address = f"http://127.0.0.1:{server.server_address[1]}/"
        driver = chromium.start(width=800, height=600)
        try:
            driver.get(address)
            driver.set_script_timeout(20)
            self.assertTrue(driver.execute_async_script(
                "const done = arguments[0]; navigator.serviceWorker.ready.then(() => done(true));"))
            errors = driver.execute_cdp_cmd("Page.getInstallabilityErrors", {})["installabilityErrors"]
            self.assertEqual(errors, [])
            manifest = driver.execute_cdp_cmd("Page.getAppManifest", {})
            self.assertEqual(manifest.get("errors"), [])
            server.shutdown()
            server.server_close()
            driver.get(address)
            for _ in range(300):
                if driver.execute_script("return 'ready' in document.documentElement.dataset"):
                    break
                time.sleep(0.01)
            driver.find_element(By.ID, "txtNum1").send_keys("34.8")
            driver.find_element(By.ID, "txtNum2").send_keys("40")
            driver.find_element(By.ID, "cmdGrade").click()
            self.assertEqual(driver.find_element(By.ID, "lblYourGrdRes").text, "A-")
        finally:
            driver.quit()
            server.server_close()


if __name__ == "__main__":
    unittest.main(verbosity=2)
