#!/usr/bin/python3
"""The page's class-list view opening a list of 10^5 rows in Chromium: as
CSV, .xlsx and .ods, the lists bench/listview/measure.py makes (a row of
full marks under the header, so that the list is graded as it opens),
handed to the file picker. For each: the milliseconds from the file's
arrival to its graded table shown (the module compiled before, as after a
first list), the first list's extra time to compile the module, the
longest the page could not answer until the list was read and a
workbook's sheets listed (the longest gap between animation frames), and
the rows kept in the page. Medians of RUNS runs.

usage: measure_list.py KESTAVO_HTML [RUNS]"""

import pathlib
import statistics
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parents[1] / "tests" / "web"))
sys.path.insert(0, str(HERE.parent / "listview"))
import chromium  # noqa: E402
from measure import ROWS, make_lists  # noqa: E402

from selenium.webdriver.common.by import By  # noqa: E402

# Timestamps of the page's own: when the picker's change came, each frame,
# when the table first showed the new list's graded rows, and when the
# status said the list was read.
WATCH = """
window.bench = { frames: [], start: null, shown: null, done: null };
document.getElementById('classListFile').addEventListener('change',
  () => { bench.start = performance.now(); bench.shown = bench.done = null; bench.frames = []; }, true);
// Done once a workbook's sheets are listed too: its status says the rows read.
new MutationObserver(() => {
  if (bench.start !== null && bench.done === null &&
      /rows read\.$/.test(document.getElementById('listStatus').textContent))
    bench.done = performance.now();
}).observe(document.getElementById('listStatus'), { childList: true, subtree: true, characterData: true });
const frame = now => { bench.frames.push(now); requestAnimationFrame(frame); };
requestAnimationFrame(frame);
new MutationObserver(() => {
  if (bench.shown === null && document.querySelector('#listRows td.result:not(:empty)') &&
      document.getElementById('classListTitle').textContent.startsWith(bench.name + ' - '))
    bench.shown = performance.now();
}).observe(document.getElementById('listRows'), { childList: true, subtree: true });
"""
RESULT = """
if (bench.shown === null || bench.done === null) return null;
const end = Math.max(bench.shown, bench.done);
const gaps = bench.frames.filter(t => t >= bench.start && t <= end)
  .map((t, i, all) => i === 0 ? t - bench.start : t - all[i - 1]);
return [bench.shown - bench.start, Math.max(0, ...gaps),
  document.querySelectorAll('#listRows tr:not(.spacer)').length];
"""


def open_list(driver, path):
    driver.execute_script("bench.name = arguments[0]", pathlib.Path(path).name)
    driver.find_element(By.ID, "classListFile").send_keys(str(path))
    for _ in range(3000):
        result = driver.execute_script(RESULT)
        if result is not None:
            return result
    raise SystemExit(f"measure_list: {path} was never shown graded")


def main():
    page = pathlib.Path(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    with tempfile.TemporaryDirectory() as work:
        base = make_lists(work)
        driver = chromium.start(width=1280, height=900)
        try:
            first = []
            for _ in range(runs):
                driver.get(chromium.file_url(page))
                driver.execute_script(WATCH)
                first.append(open_list(driver, base + ".csv")[0])
            figures = {kind: [] for kind in ("csv", "xlsx", "ods")}
            driver.get(chromium.file_url(page))
            driver.execute_script(WATCH)
            for _ in range(runs):
                for kind in figures:
                    figures[kind].append(open_list(driver, f"{base}.{kind}"))
        finally:
            driver.quit()
    print(f"The page's class-list view, {ROWS} rows under a row of full marks, medians of {runs}:")
    for kind, results in figures.items():
        shown = statistics.median(r[0] for r in results)
        longest = statistics.median(r[1] for r in results)
        print(f"  {kind:4}: graded and shown in {shown / 1000:.3f} s; longest without a frame "
              f"{longest:.0f} ms; {results[0][2]} rows in the page")
    csv = statistics.median(r[0] for r in figures["csv"])
    print(f"  the first list of a page (CSV), the module compiled too: "
          f"{statistics.median(first) / 1000:.3f} s ({(statistics.median(first) - csv) / 1000:.3f} s more)")


if __name__ == "__main__":
    main()
