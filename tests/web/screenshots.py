"""The page in the state of the Linux window's screenshot, and pictures'
pixels compared."""

import subprocess

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import chromium


def two_of_three(driver, page):
    """The page after grading 2 of 3, the focus back on the studio button,
    as a PNG."""
    driver.get(chromium.file_url(page))
    driver.find_element(By.ID, "txtNum1").send_keys("2")
    driver.find_element(By.ID, "txtNum2").send_keys("3")
    driver.find_element(By.ID, "cmdGrade").click()
    driver.find_element(By.ID, "cmdTalvane").send_keys(Keys.SHIFT)  # focus, no press
    if driver.find_element(By.ID, "lblYourGrdRes").text != "D+":
        raise AssertionError("the page did not grade 2 of 3")
    return driver.get_screenshot_as_png()


class Picture:
    """A screenshot's pixels, read through ImageMagick, within the window."""

    def __init__(self, png, width=329, height=525):
        self.width, self.height = width, height
        self.rgb = subprocess.run(["convert", "png:-", "-crop", f"{width}x{height}+0+0", "+repage",
                                   "rgb:-"], input=png, capture_output=True, check=True).stdout

    def at(self, x, y):
        k = 3 * (y * self.width + x)
        return tuple(self.rgb[k:k + 3])

    def differing(self, other, box=None, shift=(0, 0), fuzz=0):
        """Pixels of `box` (x, y, width, height) that differ from the other
        picture's, shifted by `shift`, by more than `fuzz` in a channel."""
        x0, y0, width, height = box or (0, 0, self.width, self.height)
        count = 0
        for y in range(y0, y0 + height):
            for x in range(x0, x0 + width):
                mine, theirs = self.at(x, y), other.at(x + shift[0], y + shift[1])
                count += max(abs(m - t) for m, t in zip(mine, theirs)) > fuzz
        return count
