#!/usr/bin/python3
"""A blind user grades on the page with Orca, as on the desktop window:
Chromium with a window of its own on the desktop session's display
(with_desktop_session.sh), the page opened from disk with the network off,
driven from the keyboard with xdotool; Orca's speech is checked step by
step from its log, with the desktop window's Orca test's machinery.

usage: orca_page_test.py KESTAVO_HTML [--keep-going]"""

import os
import pathlib
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "accessibility"))
sys.path.insert(0, str(HERE))
import chromium  # noqa: E402
import orca_test  # noqa: E402

THRESHOLDS = orca_test.THRESHOLDS
# What espeak-ng makes of the grades Orca is handed on the page: each sign
# as its word, each lone letter as the letter (as orca_test.PHONEMES).
PHONEMES = {"Your Grade: D-plus": "gr'eId d'i:pl'Vs",
            "Grade A, lowest mark entry": "gr'eId 'eI l'oUI2st",
            "Grade D-plus, lowest mark entry": "gr'eId d'i:pl'Vs l'oUI2st"}

STEPS = [
    ("start", [], ["Finished loading Grading - Kestavo 1.0"], []),
    ("Tab", ["first key", "Tab"], ["Programmer information push button"], []),
    ("Tab", ["key", "Tab"], ["Your Mark"], []),
    ("type 2", ["type", "2"], ["2"], []),
    ("Tab", ["key", "Tab"], ["Full Mark"], []),
    ("type 3", ["type", "3"], ["3"], []),
    ("Tab", ["key", "Tab"], ["Your Grade push button"], []),
    ("Space on Your Grade", ["key", "space"],
     ["Your Grade: D-plus", "CGPA: 1.30", "Mark In Percent: 66.67 %", "Class: No Class",
      "Grading Comment: Passing"], []),
    ("Tab", ["key", "Tab"], ["Clear push button", "Empties the marks and the results"], []),
    ("Tab", ["key", "Tab"], ["Out ! push button", "Ends the program"], []),
    ("Tab", ["key", "Tab"], ["Class list… push button",
                             "Grades a whole class list from a spreadsheet"], []),
] + [
    ("Tab", ["key", "Tab"], [f"Grade {letter}, lowest mark", value], [])
    for letter, value in THRESHOLDS
] + [
    ("Tab", ["key", "Tab"], ["Reset push button", "Puts the usual lowest marks back"], []),
    ("Space on Reset", ["key", "space"], ["The usual lowest marks of the grades are back"], []),
    ("Tab", ["key", "Tab"], ["Studio information push button"], []),
    ("Space on the studio button", ["key", "space"],
     ["Studio iNFO. : Talvane - www.talvane.example",
      "Software Studio : Talvane. For More Details See Here : https://www.talvane.example"], []),
    ("Enter on OK", ["key", "Return"], ["Studio information push button"], []),
    ("Shift+Tab", ["key", "shift+Tab"], ["Reset push button"], []),
    ("Shift+Tab", ["key", "shift+Tab"], ["Grade D, lowest mark", "60"], []),
    ("Tab", ["key", "Tab"], ["Reset push button"], []),
    ("Tab", ["key", "Tab"], ["Studio information push button"], []),
    ("Tab", ["key", "Tab"], ["Programmer information push button"], []),
    ("Tab", ["key", "Tab"], ["Your Mark", "2"], []),
    ("Tab", ["key", "Tab"], ["Full Mark", "3"], []),
    ("Tab", ["key", "Tab"], ["Your Grade push button"], []),
    ("Tab", ["key", "Tab"], ["Clear push button"], []),
    ("Space on Clear", ["key", "space"], ["The marks and the results are cleared"], []),
    ("Shift+Tab", ["key", "shift+Tab"], ["Your Grade push button"], []),
    ("Space on Your Grade, nothing to grade", ["key", "space"],
     ["The marks could not be graded"], []),
    ("Tab", ["key", "Tab"], ["Clear push button"], []),
    ("Tab", ["key", "Tab"], ["Out ! push button"], []),
]


def do(action):
    """Keys as orca_test types them; before the first, the keyboard is given
    to Chromium's window, which a desktop's window manager would have done
    (without one, a window that shows late on a busy machine may not have
    it yet)."""
    if action and action[0] == "first key":
        subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--class", "chromium",
                        "windowfocus", "--sync"], check=True, stderr=subprocess.DEVNULL)
        action = ["key", action[1]]
    type_keys(action)


def launcher(page):
    """A program that opens the page in an app window of Chromium, with its
    accessibility on for Orca."""
    profile = tempfile.mkdtemp(prefix="kestavo-chromium-")
    flags = chromium.NETWORK_OFF + ["--force-renderer-accessibility", f"--user-data-dir={profile}",
                                    "--window-size=400,600", "--disable-gpu",
                                    "--app=" + chromium.file_url(page)]
    if os.geteuid() == 0:  # and no bar that says so, which would take the focus
        flags += ["--no-sandbox", "--test-type"]
    script = pathlib.Path(profile) / "open-page"
    script.write_text("#!/bin/sh\nexec /usr/bin/chromium " + " ".join(f"'{f}'" for f in flags) +
                      " 2>/dev/null\n")  # what it says of a session without a system bus
    script.chmod(0o755)
    return str(script)


if __name__ == "__main__":
    page = sys.argv.pop(1)
    orca_test.STEPS = STEPS
    orca_test.PHONEMES = PHONEMES
    type_keys, orca_test.do = orca_test.do, do
    # Chromium takes longer than the Qt window to start, the more so on a
    # machine busy with the rest of make test.
    orca_test.WAIT_SECONDS = 40
    sys.argv[1:1] = [launcher(page)]
    orca_test.main()
