#!/usr/bin/python3
"""Makes a screenshot of the page beside the Linux window's (both after
grading 2 of 3), in Chromium with a window of its own on the X display, and
says how many pixels differ.

usage: page_screenshot.py KESTAVO_HTML LINUX_SCREENSHOT.png OUT.png"""

import pathlib
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import chromium  # noqa: E402
from screenshots import Picture, two_of_three  # noqa: E402

page, linux, out = sys.argv[1:4]
driver = chromium.start(headless=False, width=329, height=525)
try:
    png = two_of_three(driver, page)
finally:
    driver.quit()
subprocess.run(["convert", "png:-", "-crop", "329x525+0+0", "+repage", out], input=png, check=True)
mine, theirs = Picture(png), Picture(pathlib.Path(linux).read_bytes())
print(f"{out}: {mine.differing(theirs)} of {329 * 525} pixels differ from {linux}, "
      f"{mine.differing(theirs, fuzz=24)} by more than 24 levels")
