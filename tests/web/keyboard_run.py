#!/usr/bin/python3
"""A teacher's run of the page with the keyboard alone: Chromium with a
window of its own on an X display (with_desktop_session.sh gives one),
kestavo.html opened from disk with the network off, and the keys typed
through the X server with xdotool, as a keyboard types them: Tab to the
mark, 34.8, Tab, 40, Tab, Space on "Your Grade". The results must be those
of 34.8 out of 40; a screenshot of the screen is kept.

usage: keyboard_run.py KESTAVO_HTML SCREENSHOT.png"""

import pathlib
import subprocess
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import chromium  # noqa: E402

EXPECTED = ["87 %", "A-", "3.70", "Very Good", "First Class"]
RESULTS = ["lblMrkPercentRes", "lblYourGrdRes", "lblCGPARes", "lblGrdComRes", "lblClassRes"]


def keys(*names):
    subprocess.run(["xdotool", "key", "--delay", "30", *names], check=True)


def main():
    page, screenshot = sys.argv[1], sys.argv[2]
    driver = chromium.start(headless=False, width=560, height=580,
                            extra=["--window-position=0,0", "--app=" + chromium.file_url(page)])
    try:
        for _ in range(300):
            if driver.execute_script("return 'ready' in document.documentElement.dataset"):
                break
            time.sleep(0.02)
        # The window shows and has the keyboard before a key is typed.
        window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--class",
                                 "chromium"], capture_output=True, text=True, check=True)
        subprocess.run(["xdotool", "windowfocus", "--sync", window.stdout.split()[-1]], check=True)
        time.sleep(0.3)
        assert driver.execute_script("return document.activeElement.id") == "cmdTalvane"
        keys("Tab", "Tab", "3", "4", "period", "8", "Tab", "4", "0", "Tab", "space")
        for _ in range(100):
            shown = driver.execute_script(
                "return arguments[0].map(n => document.getElementById(n).textContent)", RESULTS)
            if shown == EXPECTED:
                break
            time.sleep(0.02)
        subprocess.run(["import", "-window", "root", screenshot], check=True)
        print("results shown:", shown)
        if shown != EXPECTED:
            print(f"keyboard_run: expected {EXPECTED}", file=sys.stderr)
            return 1
        return 0
    finally:
        driver.quit()


if __name__ == "__main__":
    sys.exit(main())
