#!/usr/bin/env python3
"""The Windows window under wine, on an Xvfb display of its own, driven by
real keys and clicks (xdotool) and read from outside by the probe, as a
user and a screen reader's client see it.

usage: window_test.py WINE_RUN WINE_PREFIX DPI KESTAVO_EXE PROBE_EXE PICTURES_DIR OUTPUT_DIR [TEST...]

The prefix's screen has DPI dots per inch (96 or 192).

The expected values are the window's design, written out here: each
control's container, kind, place in twips, start text and tab index."""
import json
import os
import struct
import subprocess
import sys
import time
import unittest

WINE_RUN, PREFIX, DPI, KESTAVO, PROBE, PICTURES, OUTPUT = sys.argv[1:8]
DPI = int(DPI)
del sys.argv[1:8]

TITLE = "Grading - Kestavo 1.0"
STUDIO = "www.talvane.example"
PROGRAMMER = "www.morvessa.example"

# name, container, kind, left, top, width, height (twips), start text, tab index
DESIGN = [
    ("lblWeb", None, "label", 0, 720, 4935, 255, PROGRAMMER, 2),
    ("picInput", None, "panel", 120, 1080, 4695, 1413, "", 3),
    ("picResult", None, "panel", 120, 2544, 4695, 2445, "", 8),
    ("Picture1", None, "panel", 120, 5040, 4695, 1815, "", 23),
    ("cmdReset", None, "button", 2880, 6840, 855, 375, "Reset", 38),
    ("cmdOut", None, "button", 3840, 6840, 975, 375, "Out !", 18),
    ("cmdTalvane", None, "picture", 3000, 7320, 495, 495, "", 0),
    ("cmdMorvessa", None, "picture", 3600, 7320, 1200, 495, "", 1),
    ("lblNum1", "picInput", "label", 120, 120, 1335, 255, "Your Mark :", 4),
    ("txtNum1", "picInput", "box", 1440, 120, 3015, 300, "", 6),
    ("lblNum2", "picInput", "label", 120, 480, 1335, 255, "Full Mark :", 5),
    ("txtNum2", "picInput", "box", 1440, 480, 3015, 285, "", 7),
    ("cmdGrade", "picInput", "graphical", 2040, 840, 1455, 375, "Your Grade", 9),
    ("cmdClear", "picInput", "button", 3600, 840, 855, 375, "Clear", 17),
    ("lblGradeDetails", "picResult", "label", 120, 120, 4335, 255, "Your Grading Details", 10),
    ("lblYourGrd", "picResult", "label", 120, 480, 2175, 255, "Your Grade :", 14),
    ("lblYourGrdRes", "picResult", "label", 2280, 480, 2175, 255, "", 11),
    ("lblCGPA", "picResult", "label", 120, 840, 2175, 255, "CGPA :", 19),
    ("lblCGPARes", "picResult", "label", 2280, 840, 2175, 255, "", 20),
    ("lblMrkPercent", "picResult", "label", 120, 1200, 2175, 255, "Mark In Percent :", 15),
    ("lblMrkPercentRes", "picResult", "label", 2280, 1200, 2175, 255, "", 12),
    ("lblClass", "picResult", "label", 120, 1560, 2175, 255, "Class :", 21),
    ("lblClassRes", "picResult", "label", 2280, 1560, 2175, 255, "", 22),
    ("lblGrdCom", "picResult", "label", 120, 1920, 2175, 255, "Grading Comment :", 16),
    ("lblGrdComRes", "picResult", "label", 2280, 1920, 2175, 255, "", 13),
    ("Label3", "Picture1", "label", 120, 120, 4455, 255, "Lowest Mark of The Grade", 37),
    ("Label1", "Picture1", "label", 120, 480, 4455, 255,
     "  A+    A     A-      B+    B     B-      C+    C     C-", 26),
    ("txtAplus", "Picture1", "box", 120, 720, 375, 285, "97", 24),
    ("txtA", "Picture1", "box", 600, 720, 375, 285, "90", 25),
    ("txtAminus", "Picture1", "box", 1080, 720, 375, 285, "87", 27),
    ("txtBplus", "Picture1", "box", 1680, 720, 375, 285, "83", 28),
    ("txtB", "Picture1", "box", 2160, 720, 375, 285, "80", 29),
    ("txtBminus", "Picture1", "box", 2640, 720, 375, 285, "77", 30),
    ("txtCplus", "Picture1", "box", 3240, 720, 375, 285, "73", 31),
    ("txtC", "Picture1", "box", 3720, 720, 375, 285, "70", 32),
    ("txtCminus", "Picture1", "box", 4200, 720, 375, 285, "67", 33),
    ("txtDplus", "Picture1", "box", 600, 1080, 375, 285, "63", 34),
    ("txtD", "Picture1", "box", 1080, 1080, 375, 285, "60", 35),
    ("Label2", "Picture1", "label", 600, 1440, 855, 255, " D+    D", 36),
    ("lblStatus", "picResult", "label", 120, 2190, 4335, 240, "", 39),
    # Beside the design, in the free space left of "Reset".
    ("cmdClassList", None, "button", 120, 6840, 1455, 375, "Class list…", 40),
]
BY_NAME = {row[0]: row for row in DESIGN}
TAB_ORDER = ["cmdTalvane", "cmdMorvessa", "txtNum1", "txtNum2", "cmdGrade", "cmdClear", "cmdOut",
             "cmdClassList", "txtAplus", "txtA", "txtAminus", "txtBplus", "txtB", "txtBminus", "txtCplus", "txtC",
             "txtCminus", "txtDplus", "txtD", "cmdReset"]
RESULTS = ["lblMrkPercentRes", "lblYourGrdRes", "lblCGPARes", "lblGrdComRes", "lblClassRes"]
WIN32_CLASS = {"label": "Static", "box": "Edit", "button": "Button", "graphical": "Button",
               "picture": "Button"}

STUDIO_BOX = {"title": "Studio iNFO. : Talvane - " + STUDIO,
              "texts": ["Software Studio : Talvane. For More Details See Here : https://" + STUDIO],
              "buttons": ["OK"]}
PROGRAMMER_BOX = {
    "title": "Programmer iNFO. : Morvessa - " + PROGRAMMER,
    "texts": ["Software Programmer & Designer : Jalvesk. For More Details See Here : https://"
              + PROGRAMMER],
    "buttons": ["OK"]}


# Each label's font, bold: family and points.
FONTS = {"lblWeb": ("Tahoma", 9), "lblNum1": ("MS Sans Serif", 9.75),
         "lblNum2": ("MS Sans Serif", 9.75), "lblGradeDetails": ("MS Sans Serif", 9.75),
         "lblYourGrd": ("Verdana", 9.75), "lblCGPA": ("Verdana", 9.75),
         "lblMrkPercent": ("Verdana", 9.75), "lblClass": ("Verdana", 9.75),
         "lblGrdCom": ("Verdana", 9.75), "Label3": ("MS Sans Serif", 9.75),
         "Label1": ("MS Sans Serif", 9.75), "Label2": ("MS Sans Serif", 9.75),
         "lblStatus": ("MS Sans Serif", 9.75)}
CAPTIONS = ["lblYourGrd", "lblCGPA", "lblMrkPercent", "lblClass", "lblGrdCom"]
NOT_GRADED = "The marks could not be graded."
# The faces the focus ring stands on, in wine's default colours: the boxes'
# window colour, the push buttons' face, "Your Grade"'s own grey, and the
# picture buttons' highlighted-text white.
FACES = {"box": 0xFFFFFF, "button": 0xF5F5F5, "graphical": 0xC0C0C0, "picture": 0xFFFFFF}
# Windows' high-contrast black scheme, as system colours: index, RRGGBB.
HIGH_CONTRAST_BLACK = [(15, "000000"), (8, "FFFFFF"), (5, "000000"), (18, "FFFFFF"),
                       (13, "1AEBFF"), (14, "000000")]

CUT_TOLD = "A box holds at most 10,000 characters; the rest was left out."
CAPACITY = 10000
# The hidden control whose text is the window's last announcement.
ANNOUNCER_ID = 99


def control_id(name):
    """The window gives each control the id 100 plus its tab index."""
    return 100 + BY_NAME[name][8]


def digits(count):
    """The text the probe puts on the clipboard and sets: "1234567890" over and over."""
    return ("1234567890" * (count // 10 + 1))[:count]


def use_prefix_display(prefix):
    """The wine prefix's own Xvfb display (tests/windows/wine_prefix.sh)."""
    with open(prefix + ".display") as file:
        os.environ["DISPLAY"] = file.read().strip()


def probe(what="window", *arguments):
    out = subprocess.run([WINE_RUN, PROBE, what, *map(str, arguments)], capture_output=True,
                         text=True, timeout=30)
    return json.loads(out.stdout)


def wait_keyboard(title):
    """Keys typed before the X input focus reaches the window Windows made
    the foreground one are lost; wine gives it (the prefix lets wine place
    and focus its windows itself, as there is no window manager)."""
    start = time.monotonic()
    nudged = False
    while subprocess.run(["xdotool", "getwindowfocus", "getwindowname"], capture_output=True,
                         text=True, timeout=30).stdout.strip() != title:
        waited = time.monotonic() - start
        if waited > 10:
            raise AssertionError(f"{title} never took the keyboard")
        if waited > 2 and not nudged:
            # Now and then wine leaves it to a window manager there is not:
            # the test does what one would.
            subprocess.run(["xdotool", "search", "--name", "^" + title + "$", "windowfocus"],
                           capture_output=True, timeout=30)
            nudged = True
        time.sleep(0.1)
    # And wine has taken the X focus in as the window's activation.
    time.sleep(0.3)


def x_window_named(title):
    found = subprocess.run(["xdotool", "search", "--sync", "--name", "^" + title + "$"],
                           capture_output=True, text=True, timeout=30)
    return found.stdout.split()[0]


def xdotool(*arguments):
    subprocess.run(["xdotool", *arguments], check=True, timeout=30)


class Program:
    """One run of kestavo.exe, its window found by the probe."""

    def __init__(self):
        self.process = subprocess.Popen([WINE_RUN, KESTAVO], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 30
        while True:
            window = probe()
            if "error" not in window and window.get("foreground"):
                break
            if time.monotonic() > deadline:
                raise AssertionError("the window did not show within 30 s")
            time.sleep(0.2)
        self.window = window
        # Keys go to the X window that has the input focus.
        self.x_window = x_window_named(TITLE)
        wait_keyboard(TITLE)

    def read(self):
        self.window = probe()
        return self.window

    def controls(self):
        return {c["id"]: c for c in self.read()["controls"]}

    def text(self, name):
        return self.controls()[control_id(name)]["text"]

    def focus(self):
        return self.read()["focus"]

    def announced(self):
        return self.controls()[ANNOUNCER_ID]["text"]

    def tips(self):
        return probe("tips")["tips"]

    def paste(self, name, count):
        probe("clip", count)
        self.click(name)
        self.key("ctrl+a", "ctrl+v")

    def click(self, name):
        control = self.controls()[control_id(name)]
        x, y, w, h = control["in_client"]
        ox, oy = self.window["origin"]
        xdotool("mousemove", "--sync", str(ox + x + w // 2), str(oy + y + h // 2), "click", "1")

    def key(self, *keys):
        xdotool("key", "--delay", "60", *keys)

    def type(self, text):
        xdotool("type", "--delay", "40", text)

    def wait_boxes(self, count):
        deadline = time.monotonic() + 10
        while True:
            boxes = probe("boxes").get("boxes", [])
            if len(boxes) == count and all(box["foreground"] for box in boxes):
                wait_keyboard(boxes[0]["title"] if boxes else TITLE)
                return boxes
            if time.monotonic() > deadline:
                raise AssertionError(f"{len(boxes)} information boxes, not {count}")
            time.sleep(0.2)

    def wait_end(self):
        return self.process.wait(timeout=15)

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def luminance(rgb):
    """The WCAG relative luminance of 0xRRGGBB."""
    def linear(channel):
        c = channel / 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    return (0.2126 * linear(rgb >> 16 & 255) + 0.7152 * linear(rgb >> 8 & 255)
            + 0.0722 * linear(rgb & 255))


def contrast(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def pixels(twips):
    """Twips to the nearest whole pixel at the screen's DPI (1440 twips an inch)."""
    return (2 * twips * DPI + 1440) // 2880


class WindowTest(unittest.TestCase):
    def setUp(self):
        self.program = Program()

    def tearDown(self):
        self.program.kill()

    def test_controls_stand_where_the_design_puts_them_with_their_start_texts(self):
        window = self.program.window
        self.assertEqual(window["title"], "Grading - Kestavo 1.0")
        self.assertEqual(window["client"], [pixels(4935), pixels(7875)])
        controls = {c["id"]: c for c in window["controls"]}
        announcer = controls.pop(ANNOUNCER_ID)
        self.assertEqual((announcer["class"], announcer["text"], announcer["visible"],
                          announcer["tabstop"]), ("Static", "", False, False))
        self.assertEqual(len(controls), 41)  # the design's 39, the status and "Class list…"
        for name, container, kind, left, top, width, height, text, _ in DESIGN:
            with self.subTest(control=name):
                control = controls[control_id(name)]
                parent = 0 if container is None else control_id(container)
                self.assertEqual(control["parent"], parent)
                if kind != "panel":
                    self.assertEqual(control["class"], WIN32_CLASS[kind])
                self.assertEqual(control["text"], text)
                expected = [pixels(left), pixels(top), pixels(width), pixels(height)]
                for got, want in zip(control["rect"], expected):
                    self.assertLessEqual(abs(got - want), 1, (control["rect"], expected))
                self.assertEqual(control["tabstop"], kind in ("box", "button", "graphical",
                                                              "picture"))
                self.assertTrue(control["visible"] and control["enabled"])

    def test_the_focus_starts_on_the_studio_button_and_tab_goes_round_both_ways(self):
        program = self.program
        self.assertEqual(program.focus(), control_id("cmdTalvane"))
        seen = []
        for _ in TAB_ORDER:
            program.key("Tab")
            seen.append(program.focus())
        self.assertEqual(seen, [control_id(n) for n in TAB_ORDER[1:] + TAB_ORDER[:1]])
        seen = []
        for _ in TAB_ORDER:
            program.key("shift+Tab")
            seen.append(program.focus())
        # From cmdTalvane back to cmdReset, and on round to cmdTalvane.
        self.assertEqual(seen, [control_id(n) for n in reversed(TAB_ORDER)])

    def grade(self, mark, full_mark):
        program = self.program
        program.click("txtNum1")
        program.key("ctrl+a", "BackSpace")
        program.type(mark)
        program.click("txtNum2")
        program.key("ctrl+a", "BackSpace")
        program.type(full_mark)
        program.click("cmdGrade")
        return [program.text(name) for name in RESULTS]

    def test_your_grade_shows_what_the_engine_gives(self):
        self.assertEqual(self.grade("2", "3"), ["66.67 %", "D+", "1.30", "Passing", "No Class"])
        self.assertEqual(self.grade("34.8", "40"), ["87 %", "A-", "3.70", "Very Good", "First Class"])
        # The commands move no focus: the last click left it on the button.
        self.assertEqual(self.program.focus(), control_id("cmdGrade"))

    def test_clear_and_reset_each_touch_only_their_own_boxes(self):
        program = self.program
        program.click("txtAplus")
        program.key("ctrl+a", "BackSpace")
        program.type("95")
        self.grade("2", "3")
        program.click("cmdClear")
        for name in ["txtNum1", "txtNum2"] + RESULTS:
            self.assertEqual(program.text(name), "", name)
        self.assertEqual(program.text("txtAplus"), "95")
        self.grade("2", "3")
        program.click("cmdReset")
        self.assertEqual(program.text("txtAplus"), "97")
        self.assertEqual(program.text("lblYourGrdRes"), "D+")
        self.assertEqual(program.text("txtNum1"), "2")

    def test_space_and_enter_press_the_focused_picture_buttons_and_the_boxes_say_their_piece(self):
        program = self.program
        program.key("space")
        [box] = program.wait_boxes(1)
        self.assertEqual({k: box[k] for k in ("title", "texts", "buttons")}, STUDIO_BOX)
        self.assertTrue(box["owner"])
        program.key("Return")  # the box's OK button
        program.wait_boxes(0)
        self.assertEqual(program.focus(), control_id("cmdTalvane"))
        program.key("Tab", "Return")
        [box] = program.wait_boxes(1)
        self.assertEqual({k: box[k] for k in ("title", "texts", "buttons")}, PROGRAMMER_BOX)
        # Closed by a click on its OK button, this time.
        x, y, w, h = box["button_places"][0]
        xdotool("mousemove", "--sync", str(x + w // 2), str(y + h // 2), "click", "1")
        program.wait_boxes(0)
        self.assertEqual(program.focus(), control_id("cmdMorvessa"))

    def test_enter_in_a_box_presses_your_grade(self):
        program = self.program
        for box in ["txtNum2", "txtNum1", "txtD"]:
            with self.subTest(box=box):
                program.click("cmdClear")
                program.click("txtNum1")
                program.type("2")
                program.click("txtNum2")
                program.type("3")
                program.click(box)
                program.key("Return")
                self.assertEqual([program.text(name) for name in RESULTS],
                                 ["66.67 %", "D+", "1.30", "Passing", "No Class"])
                # The focus stays in the box.
                self.assertEqual(program.focus(), control_id(box))
        self.assertEqual(probe("boxes")["boxes"], [])

    def test_a_request_without_a_grade_empties_every_result_and_says_so(self):
        self.assertEqual(self.grade("34.8", "40"), ["87 %", "A-", "3.70", "Very Good", "First Class"])
        self.assertEqual(self.program.text("lblStatus"), "")
        self.assertEqual(self.grade("34.8", "0"), ["", "", "", "", ""])
        self.assertEqual(self.program.text("lblStatus"), NOT_GRADED)
        status = self.program.controls()[control_id("lblStatus")]
        self.assertTrue(status["visible"])
        self.assertEqual(self.program.announced(), NOT_GRADED)
        self.grade("2", "3")
        self.assertEqual(self.program.text("lblStatus"), "")

    def test_ctrl_c_copies_the_results_as_lines(self):
        program = self.program
        self.grade("34.8", "40")  # the focus is left on "Your Grade"
        program.key("ctrl+c")
        self.assertEqual(probe("clipboard")["clipboard"],
                         "Your Grade: A-\r\nCGPA: 3.70\r\nMark In Percent: 87 %\r\n"
                         "Class: First Class\r\nGrading Comment: Very Good")
        self.assertEqual(program.announced(), "The results are copied.")
        # In a box, the box's own selection.
        program.click("txtNum1")
        program.key("ctrl+a", "ctrl+c")
        self.assertEqual(probe("clipboard")["clipboard"], "34.8")

    def test_every_caption_fits_its_label(self):
        controls = self.program.controls()
        arguments = []
        for name, (family, points) in FONTS.items():
            arguments += [family, points, NOT_GRADED if name == "lblStatus" else BY_NAME[name][7]]
        extents = probe("extent", DPI, *arguments)["extents"]
        for (name, _), (width, height) in zip(FONTS.items(), extents):
            with self.subTest(label=name):
                _, _, room, high = controls[control_id(name)]["rect"]
                self.assertLessEqual(width, room, f"{name}: {width} px in {room}")
                self.assertLessEqual(height, high, f"{name}: {height} px high in {high}")

    def screenshot(self, name):
        window = self.program.read()
        ox, oy = window["origin"]
        width, height = window["client"]
        shot = os.path.join(OUTPUT, f"{name}-{DPI}dpi.png")
        subprocess.run(["import", "-window", "root", "-crop", f"{width}x{height}+{ox}+{oy}",
                        "+repage", shot], check=True, timeout=30)
        return Screenshot(shot)

    def test_result_captions_line_up_their_colons(self):
        image = self.screenshot("captions")
        controls = self.program.controls()
        columns = []
        for name in CAPTIONS:
            x, y, width, height = controls[control_id(name)]["in_client"]
            strip = image.at(x, y)
            inked = [column for column in range(x, x + width)
                     if any(image.at(column, row) != strip for row in range(y, y + height))]
            self.assertTrue(inked, name)
            # Clear of the pixel that the result label overlaps.
            self.assertLess(inked[-1], x + width - 1, name)
            columns.append(inked[-1])
        self.assertLessEqual(max(columns) - min(columns), 1, columns)

    def test_every_focus_stop_shows_a_ring(self):
        program = self.program
        band = 2 * DPI // 96
        for step, name in enumerate(TAB_ORDER):
            if step:
                program.key("Tab")
            with self.subTest(control=name):
                self.assertEqual(program.focus(), control_id(name))
                image = self.screenshot("focus")
                x, y, width, height = program.controls()[control_id(name)]["in_client"]
                face = FACES[BY_NAME[name][2]]
                sides = [((x + width // 2, y), (0, 1)), ((x + width // 2, y + height - 1), (0, -1)),
                         ((x, y + height // 2), (1, 0)), ((x + width - 1, y + height // 2), (-1, 0))]
                for (ex, ey), (dx, dy) in sides:
                    outside = image.at(ex - dx, ey - dy)
                    for depth in range(band):
                        ring = image.at(ex + dx * depth, ey + dy * depth)
                        self.assertGreaterEqual(contrast(ring, outside), 3,
                                                f"{ring:06X} beside {outside:06X}")
                        self.assertGreaterEqual(contrast(ring, face), 3, f"{ring:06X} on {face:06X}")

    def test_the_picture_buttons_faces_are_white_beside_their_pictures(self):
        # Wine's colours are Windows' default scheme's: black title-bar text.
        self.program.click("txtNum1")  # no ring over the faces
        image = self.screenshot("faces")
        for button, picture in [("cmdTalvane", "studio-logo"), ("cmdMorvessa", "firm-logo")]:
            x, y, width, height = self.program.controls()[control_id(button)]["in_client"]
            logo = Baked(os.path.join(PICTURES, picture + ".pixels"))
            edge = 2 * DPI // 96
            inner = width - 2 * edge
            natural = logo.width * DPI // 96
            for column in range(x + edge, x + edge + (inner - natural) // 2):
                self.assertEqual(image.at(column, y + height // 2), 0xFFFFFF, (button, column))

    def test_a_high_contrast_scheme_raises_every_text_to_4_5_to_1(self):
        self.program.kill()
        before = probe("syscolor", *[v for pair in HIGH_CONTRAST_BLACK for v in pair])["before"]
        try:
            self.program = Program()
            self.grade("34.8", "40")
            self.program.click("txtNum1")
            image = self.screenshot("high-contrast")
            controls = self.program.controls()
            for name in list(FONTS) + RESULTS:
                if name == "lblStatus":
                    continue
                with self.subTest(label=name):
                    x, y, width, height = controls[control_id(name)]["in_client"]
                    inside = [image.at(cx, cy) for cx in range(x + 1, x + width - 1)
                              for cy in range(y + 1, y + height - 1)]
                    background = max(set(inside), key=inside.count)
                    text = max(inside, key=lambda colour: contrast(colour, background))
                    self.assertGreaterEqual(contrast(text, background), 4.5,
                                            f"{text:06X} on {background:06X}")
            # The window keeps its own panels and strips.
            self.assertEqual(image.at(10, 330 * DPI // 96), 0x8080FF)
        finally:
            probe("syscolor", *[str(value) for pair in before for value in pair])

    def test_a_box_holds_10000_characters_and_says_so_when_a_text_is_cut(self):
        program = self.program
        # As much as fits: all of it, and nothing said.
        program.paste("txtNum1", CAPACITY)
        self.assertEqual(program.text("txtNum1"), digits(CAPACITY))
        self.assertEqual((program.announced(), program.tips()), ("", []))
        # A key typed into the full box is left out, and told.
        program.key("End", "7")
        self.assertEqual(program.text("txtNum1"), digits(CAPACITY))
        self.assertEqual(program.announced(), CUT_TOLD)
        [tip] = program.tips()
        self.assertEqual(tip["text"], CUT_TOLD)
        # A click puts the note away; the command says its own piece.
        program.click("cmdClear")
        self.assertEqual(program.tips(), [])
        self.assertEqual(program.announced(), "The marks and the results are cleared.")
        # One more than fits: the beginning, up to the capacity, and told
        # below the box that cut it.
        program.paste("txtNum2", CAPACITY + 1)
        self.assertEqual(program.text("txtNum2"), digits(CAPACITY))
        self.assertEqual(program.announced(), CUT_TOLD)
        [tip] = program.tips()
        box = program.controls()[control_id("txtNum2")]["in_client"]
        ox, oy = program.window["origin"]
        self.assertEqual(tip["text"], CUT_TOLD)
        corner = [ox + box[0], oy + box[1] + box[3]]
        self.assertLessEqual(max(abs(a - b) for a, b in zip(tip["rect"][:2], corner)), 2,
                             (tip["rect"], corner))
        self.assertEqual(program.text("txtNum1"), "")

    def test_a_text_set_by_assistive_tools_is_cut_alike(self):
        program = self.program
        for count, told in [(CAPACITY, ""), (CAPACITY + 1, CUT_TOLD), (3 * CAPACITY, CUT_TOLD)]:
            with self.subTest(count=count):
                probe("settext", control_id("txtAplus"), count)
                self.assertEqual(program.text("txtAplus"), digits(min(count, CAPACITY)))
                self.assertEqual(program.announced(), told)

    def test_out_ends_the_program(self):
        self.grade("2", "3")
        self.program.click("cmdOut")
        self.assertEqual(self.program.wait_end(), 0)

    def test_closing_the_window_ends_the_program(self):
        self.program.key("alt+F4")
        self.assertEqual(self.program.wait_end(), 0)

    def test_the_window_draws_the_design_s_colours_and_pictures(self):
        self.program.click("txtNum1")  # no focus mark over a picture
        shot = os.path.join(OUTPUT, "kestavo-windows.png")
        ox, oy = self.program.read()["origin"]
        subprocess.run(["import", "-window", "root", "-crop", f"329x525+{ox}+{oy}", "+repage", shot],
                       check=True, timeout=30)
        image = Screenshot(shot)
        self.assertEqual((image.width, image.height), (329, 525))
        banner = Baked(os.path.join(PICTURES, "banner.pixels"))
        for y in range(40):
            for x in range(329):
                if image.at(x, y) != banner.at(x, y):
                    self.fail(f"the banner differs at ({x}, {y})")
        # Colours of the design, read off the screen at points no text covers.
        for name, point, colour in [
            ("window", (2, 520), 0xC0C0FF), ("lblWeb", (2, 52), 0x000080),
            ("picInput", (10, 160), 0x8080FF), ("picResult", (10, 330), 0x8080FF),
            ("Picture1", (10, 450), 0x8080FF), ("lblGradeDetails", (300, 182), 0x0000C0),
            ("lblYourGrdRes", (300, 205), 0xC0C0FF), ("cmdGrade", (147, 140), 0xC0C0C0),
        ]:
            self.assertEqual(image.at(*point), colour, name)
        for button, picture, width in [("cmdTalvane", "studio-logo", 28),
                                       ("cmdMorvessa", "firm-logo", 70)]:
            left, top, w, h = [pixels(v) for v in BY_NAME[button][3:7]]
            logo = Baked(os.path.join(PICTURES, picture + ".pixels"))
            x0 = left + 2 + (w - 4 - logo.width) // 2
            y0 = top + 2 + (h - 4 - logo.height) // 2
            for y in range(logo.height):
                for x in range(logo.width):
                    if image.at(x0 + x, y0 + y) != logo.at(x, y):
                        self.fail(f"{button} shows no {picture} at ({x}, {y})")


class Screenshot:
    def __init__(self, path):
        size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True,
                              text=True, check=True).stdout.split()
        self.width, self.height = int(size[0]), int(size[1])
        self.bytes = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True,
                                    check=True).stdout

    def at(self, x, y):
        i = 3 * (y * self.width + x)
        r, g, b = self.bytes[i:i + 3]
        return r << 16 | g << 8 | b


class Baked:
    """A picture as the build bakes it: four 32-bit words, then the pixels."""

    def __init__(self, path):
        with open(path, "rb") as file:
            data = file.read()
        _, self.width, self.height, _ = struct.unpack_from("<4I", data)
        self.words = struct.unpack_from(f"<{self.width * self.height}I", data, 16)

    def at(self, x, y):
        return self.words[y * self.width + x] & 0xFFFFFF


if __name__ == "__main__":
    os.environ["KESTAVO_WINE_PREFIX"] = PREFIX
    use_prefix_display(PREFIX)
    unittest.main(verbosity=2)
