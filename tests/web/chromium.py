"""Debian's Chromium under Selenium with the network off: no background
requests, no component updates, no sync, no first-run pages, and a proxy
that answers nothing, so that a page that reached for the network would fail
to load what it wanted."""

import os
import pathlib

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

NETWORK_OFF = [
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--no-first-run",
    "--no-default-browser-check",
    "--proxy-server=http://0.0.0.0:9",  # nothing answers there; loopback goes direct
]


def start(headless=True, width=329, height=525, scale=1, extra=()):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    arguments = NETWORK_OFF + [f"--window-size={width},{height}",
                               f"--force-device-scale-factor={scale}",
                               "--hide-scrollbars", "--disable-gpu"]
    if headless:
        arguments.append("--headless=new")
    if os.geteuid() == 0:  # Chromium's sandbox cannot run as root
        arguments.append("--no-sandbox")
    for argument in arguments + list(extra):
        options.add_argument(argument)
    options.add_experimental_option("excludeSwitches", ["enable-automation"])  # no infobar
    # What Chromium says on standard error (no system bus here, and so on)
    # goes with chromedriver's log.
    service = Service("/usr/bin/chromedriver", log_path=os.devnull)
    driver = webdriver.Chrome(service=service, options=options)
    # The viewport itself at the size asked for, whatever the frame takes.
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": height, "deviceScaleFactor": scale, "mobile": False})
    return driver


def file_url(path):
    return pathlib.Path(path).resolve().as_uri()
