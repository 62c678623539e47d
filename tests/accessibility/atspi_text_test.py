#!/usr/bin/python3
"""Asks a text box of the window for its characters, words, sentences and
line through AT-SPI, as screen readers do when the cursor moves: at every
offset of the text, at its end, at -1 (which stands for the end) and out of
range, for the segment at, before and after the offset.

Each answer is compared with the table below, written from the rules of
Unicode text segmentation. Every query is bounded: a window that stops
answering (Qt's own text interface loops forever on some of these) fails the
test within seconds.

Run inside a D-Bus session with the accessibility bus and an X display (see
with_desktop_session.sh).

usage: atspi_text_test.py PROGRAM
"""
import os
import signal
import subprocess
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

import pyatspi  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_window_test import descendants, fail, find_window, wait_for  # noqa: E402

TIMEOUT_SECONDS = 90
QUERY_MILLISECONDS = 3000  # a query unanswered by then has hung the window

CHAR, WORD, SENTENCE, LINE = "char", "word", "sentence", "line"
BOUNDARIES = {  # both the start and the end kinds, which Qt answers alike
    CHAR: [pyatspi.TEXT_BOUNDARY_CHAR],
    WORD: [pyatspi.TEXT_BOUNDARY_WORD_START, pyatspi.TEXT_BOUNDARY_WORD_END],
    SENTENCE: [pyatspi.TEXT_BOUNDARY_SENTENCE_START, pyatspi.TEXT_BOUNDARY_SENTENCE_END],
    LINE: [pyatspi.TEXT_BOUNDARY_LINE_START, pyatspi.TEXT_BOUNDARY_LINE_END],
}
NONE = ("", -1, -1)

# text: [(query, boundary, offsets, (text, start, end))]
TABLE = {
    "12.5": [
        ("at", CHAR, [0], ("1", 0, 1)),
        ("at", CHAR, [3], ("5", 3, 4)),
        ("at", CHAR, [4, -1], ("", 4, 4)),
        ("at", WORD, [0, 2, 3], ("12.5", 0, 4)),
        ("at", WORD, [4, -1], ("", 4, 4)),
        ("at", SENTENCE, [0, 3], ("12.5", 0, 4)),
        ("at", SENTENCE, [4, -1], ("", 4, 4)),
        ("at", LINE, [0, 2, 4, -1], ("12.5", 0, 4)),
        ("at", CHAR, [5, 100, -3, -2147483648, 2147483647], NONE),
        ("at", WORD, [5, 100, -3, -2147483648, 2147483647], NONE),
        ("at", SENTENCE, [5, -3], NONE),
        ("at", LINE, [5, -3], NONE),
        ("before", CHAR, [4, -1], ("5", 3, 4)),
        ("before", CHAR, [1], ("1", 0, 1)),
        ("before", CHAR, [0, 5, -3], NONE),
        ("before", WORD, [4, -1], ("12.5", 0, 4)),
        ("before", WORD, [0, 2, 5, -3], NONE),
        ("before", SENTENCE, [4, -1], ("12.5", 0, 4)),
        ("before", SENTENCE, [2, 100], NONE),
        ("before", LINE, [0, 4, -1, 5], NONE),
        ("after", CHAR, [0], ("2", 1, 2)),
        ("after", CHAR, [3, 4, -1, 5, -3], NONE),
        ("after", WORD, [0, 3, 4, -1, 5, -3], NONE),
        ("after", SENTENCE, [0, 4, -1, 5], NONE),
        ("after", LINE, [0, 4, -1, 5], NONE),
    ],
    "12.5 of 40": [
        ("at", WORD, [4], (" ", 4, 5)),
        ("at", WORD, [5, 6], ("of", 5, 7)),
        ("at", WORD, [9], ("40", 8, 10)),
        ("at", WORD, [10, -1], ("", 10, 10)),
        ("before", WORD, [5], (" ", 4, 5)),
        ("before", WORD, [10, -1], ("40", 8, 10)),
        ("after", WORD, [0, 3], (" ", 4, 5)),
        ("after", WORD, [5], (" ", 7, 8)),
        ("after", WORD, [8, 10], NONE),
        ("at", SENTENCE, [9], ("12.5 of 40", 0, 10)),
        ("before", SENTENCE, [10], ("12.5 of 40", 0, 10)),
    ],
    "Late. Very late": [
        ("at", SENTENCE, [0, 5], ("Late. ", 0, 6)),
        ("at", SENTENCE, [6, 14], ("Very late", 6, 15)),
        ("at", SENTENCE, [15, -1], ("", 15, 15)),
        ("before", SENTENCE, [6], ("Late. ", 0, 6)),
        ("before", SENTENCE, [15, -1], ("Very late", 6, 15)),
        ("after", SENTENCE, [0], ("Very late", 6, 15)),
        ("after", SENTENCE, [6, 15], NONE),
        ("at", LINE, [7], ("Late. Very late", 0, 15)),
    ],
    "": [
        ("at", CHAR, [0, -1], ("", 0, 0)),
        ("at", WORD, [0, -1], ("", 0, 0)),
        ("at", LINE, [0, -1], ("", 0, 0)),
        ("at", WORD, [1, -3], NONE),
        ("before", WORD, [0, -1], NONE),
        ("after", WORD, [0, -1], NONE),
    ],
}


def ask(text, query, boundary, offset):
    function = {"at": text.getTextAtOffset, "before": text.getTextBeforeOffset,
                "after": text.getTextAfterOffset}[query]
    content, start, end = function(offset, boundary)
    return (content, start, end)


def check(box, contents, rows):
    """The rows of one text; the number that went wrong."""
    box.queryEditableText().setTextContents(contents)
    text = box.queryText()
    wait_for(f"the box to hold {contents!r}", lambda: text.getText(0, -1) == contents, seconds=5)
    wrong = 0
    for query, kind, offsets, expected in rows:
        for boundary in BOUNDARIES[kind]:
            for offset in offsets:
                where = f"{contents!r}: the {kind} {query} offset {offset} ({boundary})"
                try:
                    answer = ask(text, query, boundary, offset)
                except GLib.Error as error:
                    fail(f"{where}: no answer within {QUERY_MILLISECONDS} ms ({error.message})")
                if answer != expected:
                    print(f"WRONG {where}: {answer}, not {expected}")
                    wrong += 1
    print(f"asked {contents!r}")
    return wrong


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    signal.alarm(TIMEOUT_SECONDS)  # stops by itself, whatever happens
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    program = subprocess.Popen([sys.argv[1]], env=env)
    try:
        window = wait_for("the window", find_window)
        box = wait_for("the box Your Mark", lambda: next(
            (c for c in descendants(window) if c.name == "Your Mark"), None))
        Atspi.set_timeout(QUERY_MILLISECONDS, QUERY_MILLISECONDS)
        wrong = sum(check(box, contents, rows) for contents, rows in TABLE.items())
        if wrong:
            fail(f"{wrong} answers wrong")
        print("PASS")
    finally:
        program.kill()
        program.wait()


if __name__ == "__main__":
    main()
