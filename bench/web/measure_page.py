#!/usr/bin/python3
"""The page's budgets: its size, whole and gzipped (at most 350 KB), and its
start in Chromium from navigation to the first paint of the window and to
the first possible grading, beside a blank page with one label, in
repetitions interleaved at random so that both see the same machine.

usage: measure_page.py KESTAVO_HTML REPETITIONS"""

import gzip
import pathlib
import random
import statistics
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tests" / "web"))
import chromium  # noqa: E402

BUDGET_GZIPPED = 350 * 1024

TIMES = """return (() => { const paint = performance.getEntriesByName('first-contentful-paint')[0];
  const ready = performance.getEntriesByName('kestavo-ready')[0];
  return [paint ? paint.startTime : null, ready ? ready.startTime : null]; })()"""


def measure(driver, url, wait_ready):
    driver.get(url)
    for _ in range(500):
        paint, ready = driver.execute_script(TIMES)
        if paint is not None and (ready is not None or not wait_ready):
            return paint, ready
    raise SystemExit(f"measure_page: {url} never painted")


def main():
    page, repetitions = pathlib.Path(sys.argv[1]), int(sys.argv[2])
    data = page.read_bytes()
    gzipped = len(gzip.compress(data, 9))
    print(f"kestavo.html: {len(data) / 1024:.1f} KB, {gzipped / 1024:.1f} KB gzipped "
          f"(budget {BUDGET_GZIPPED // 1024} KB: {'within' if gzipped <= BUDGET_GZIPPED else 'OVER'})")

    with tempfile.TemporaryDirectory() as folder:
        blank = pathlib.Path(folder) / "blank.html"
        blank.write_text('<!DOCTYPE html><html lang="en"><meta charset="utf-8"><title>Blank</title>'
                         '<label>Kestavo</label></html>')
        driver = chromium.start(width=800, height=600)
        try:
            runs = ["page", "blank"] * repetitions
            random.shuffle(runs)
            times = {"page": [], "blank": []}
            for run in runs:
                if run == "page":
                    times["page"].append(measure(driver, chromium.file_url(page), True))
                else:
                    times["blank"].append(measure(driver, chromium.file_url(blank), False))
        finally:
            driver.quit()
    paint = statistics.median(t[0] for t in times["page"])
    # A press can grade once the window shows and the module is ready.
    ready = statistics.median(max(t) for t in times["page"])
    blank_paint = statistics.median(t[0] for t in times["blank"])
    print(f"first paint of the window: {paint:.1f} ms (median of {repetitions})")
    print(f"first possible grading:    {ready:.1f} ms")
    print(f"blank page with one label, first paint: {blank_paint:.1f} ms")
    print(f"ratios to the blank page: first paint {paint / blank_paint:.2f}x, "
          f"first possible grading {ready / blank_paint:.2f}x")


if __name__ == "__main__":
    main()
