#!/usr/bin/python3
"""Makes the screenshot of the page's class-list view that docs/web-page.md
shows: the class's workbook opened through the file picker, graded by
Test 1, in headless Chromium 1280 CSS pixels wide.

usage: class_list_screenshot.py KESTAVO_HTML WORKBOOK OUT.png"""

import pathlib
import sys
import time

from selenium.webdriver.common.by import By

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import chromium  # noqa: E402

page, workbook, out = sys.argv[1:4]
driver = chromium.start(width=1280, height=900)
try:
    driver.get(chromium.file_url(page))
    driver.find_element(By.ID, "classListFile").send_keys(str(pathlib.Path(workbook).resolve()))
    for _ in range(200):
        if driver.execute_script("return !!document.querySelector('#listRows td.result:not(:empty)')"):
            break
        time.sleep(0.05)
    driver.execute_script("document.activeElement.blur()")
    pathlib.Path(out).write_bytes(driver.get_screenshot_as_png())
finally:
    driver.quit()
print(out)
