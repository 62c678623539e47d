#!/usr/bin/env python3
"""The installer under wine, as an IT department runs it: a silent install
for the current user, kestavo-grade on the user's PATH, the programs run
from where it put them, an uninstaller that refuses while Kestavo runs, and
a silent uninstall that leaves nothing behind and the PATH as it was.

usage: installer_test.py WINE_RUN WINE_PREFIX SETUP_EXE PROBE_EXE"""
import glob
import json
import os
import subprocess
import sys
import time
import unittest

WINE_RUN, PREFIX, SETUP, PROBE = sys.argv[1:5]
del sys.argv[1:5]
PROGRAM_FILES = ("kestavo.exe", "kestavo-grade.exe", "LICENSE.txt", "README.txt", "uninstall.exe")
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kestavo"


def user_folder(*parts):
    [home] = [h for h in glob.glob(os.path.join(PREFIX, "drive_c", "users", "*"))
              if os.path.basename(h) != "Public"]
    return os.path.join(home, *parts)


INSTALLED = user_folder("AppData", "Local", "Programs", "Kestavo")
# The same folder as the programs under wine name it.
INSTALLED_WINDOWS = "C:\\" + "\\".join(
    os.path.relpath(INSTALLED, os.path.join(PREFIX, "drive_c")).split(os.sep))
SHORTCUT = user_folder("AppData", "Roaming", "Microsoft", "Windows", "Start Menu", "Programs",
                       "Kestavo.lnk")


def wine(*arguments, **options):
    return subprocess.run([WINE_RUN, *arguments], capture_output=True, text=True, timeout=60,
                          **options)


def uninstall_entry():
    """The values of the entry in the list of installed apps; {} without one."""
    out = wine("reg", "query", UNINSTALL_KEY)
    values = {}
    for line in out.stdout.splitlines():
        parts = line.strip().split(None, 2)
        if len(parts) == 3 and parts[1].startswith("REG_"):
            values[parts[0]] = parts[2]
    return values


CLASSES = r"HKCU\Software\Classes"
PROGID = "Kestavo.ClassList"


def reg_values(key):
    """A key's values, name to text ("(Default)" for its own); None without the key."""
    out = wine("reg", "query", key)
    if out.returncode != 0:
        return None
    values = {}
    for line in out.stdout.splitlines():
        if not line.startswith("    "):
            continue  # the key's name, or a subkey's
        parts = line.strip().split(None, 2)
        if len(parts) >= 2 and parts[1].startswith("REG_"):
            values[parts[0]] = parts[2] if len(parts) == 3 else ""
    return values


def user_path():
    """The user's own PATH (HKCU\\Environment) as (type, value); None without one."""
    out = wine("reg", "query", r"HKCU\Environment", "/v", "Path")
    for line in out.stdout.splitlines():
        parts = line.strip().split(None, 2)
        if len(parts) >= 2 and parts[0].lower() == "path" and parts[1].startswith("REG_"):
            return parts[1], parts[2] if len(parts) == 3 else ""
    return None


def set_user_path(value):
    if value is None:
        wine("reg", "delete", r"HKCU\Environment", "/v", "Path", "/f")
    else:
        wine("reg", "add", r"HKCU\Environment", "/v", "Path", "/t", "REG_EXPAND_SZ", "/d", value,
             "/f")


def wait_until(condition, what, seconds=30):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(what)
        time.sleep(0.2)


class InstallerTest(unittest.TestCase):
    def test_install_run_refuse_uninstall(self):
        # The user's PATH has entries of its own, which stay as they are.
        before = r"C:\tools;%USERPROFILE%\bin"
        set_user_path(before)
        self.addCleanup(set_user_path, None)
        # So has .csv, whose spreadsheet program stays its own.
        wine("reg", "add", CLASSES + r"\.csv", "/ve", "/d", "Sheets.CSV", "/f")
        wine("reg", "add", CLASSES + r"\.csv\OpenWithProgids", "/v", "Sheets.CSV", "/d", "", "/f")
        self.addCleanup(wine, "reg", "delete", CLASSES + r"\.csv", "/f")
        self.assertEqual(wine(SETUP, "/S").returncode, 0)
        self.assertEqual(user_path(), ("REG_EXPAND_SZ", before + ";" + INSTALLED_WINDOWS))
        # Installed again: on the PATH once.
        self.assertEqual(wine(SETUP, "/S").returncode, 0)
        self.assertEqual(user_path(), ("REG_EXPAND_SZ", before + ";" + INSTALLED_WINDOWS))
        # By its name alone in a new command prompt, from any folder.
        by_name = wine("cmd", "/c", "kestavo-grade --version", cwd=PREFIX)
        self.assertEqual((by_name.returncode, by_name.stdout.strip()), (0, "kestavo-grade 1.0"))
        for name in PROGRAM_FILES:
            self.assertTrue(os.path.isfile(os.path.join(INSTALLED, name)), name)
        self.assertTrue(os.path.isfile(SHORTCUT))
        entry = uninstall_entry()
        self.assertEqual(entry.get("DisplayName"), "Kestavo")
        self.assertEqual(entry.get("Publisher"), "Morvessa")
        self.assertEqual(entry.get("DisplayVersion"), "1.0")
        self.assertTrue(entry.get("DisplayIcon", "").endswith(r"\Kestavo\kestavo.exe,0"), entry)
        self.assertGreater(int(entry.get("EstimatedSize", "0"), 16), 100)  # KiB
        self.assertTrue(entry.get("UninstallString", "").endswith(r'\uninstall.exe"'), entry)
        # Offered under "Open with" for the class lists' suffixes, as the
        # program and as a type of its own, each opening the file it is given.
        command = '"' + INSTALLED_WINDOWS + r'\kestavo.exe" "%1"'
        application = CLASSES + r"\Applications\kestavo.exe"
        self.assertEqual(reg_values(application + r"\shell\open\command"), {"(Default)": command})
        self.assertEqual(reg_values(CLASSES + "\\" + PROGID + r"\shell\open\command"),
                         {"(Default)": command})
        self.assertEqual(reg_values(application + r"\SupportedTypes"),
                         {".csv": "", ".xlsx": "", ".ods": ""})
        self.assertEqual(reg_values(CLASSES + r"\.csv"), {"(Default)": "Sheets.CSV"})
        self.assertEqual(reg_values(CLASSES + r"\.csv\OpenWithProgids"),
                         {"Sheets.CSV": "", PROGID: ""})
        for suffix in [".xlsx", ".ods"]:
            self.assertEqual(reg_values(CLASSES + "\\" + suffix), {}, suffix)
            self.assertEqual(reg_values(CLASSES + "\\" + suffix + r"\OpenWithProgids"),
                             {PROGID: ""}, suffix)

        # kestavo-grade from where it went, in the folder it went to.
        graded = subprocess.run([WINE_RUN, INSTALLED_WINDOWS + "\\kestavo-grade.exe", "--full-mark",
                                 "40"], input=b"Name,Mark\nAnn,34.8\n", capture_output=True,
                                timeout=60, cwd=INSTALLED)
        self.assertEqual((graded.returncode, graded.stderr), (0, b""))
        self.assertEqual(graded.stdout, b"Name,Mark,Percentage,Grade,CGPA,Comment,Class\n"
                                        b"Ann,34.8,87 %,A-,3.70,Very Good,First Class\n")

        program = subprocess.Popen([WINE_RUN, os.path.join(INSTALLED, "kestavo.exe")],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            def shown():
                out = wine(PROBE, "window")
                return out.returncode == 0 and json.loads(out.stdout)["title"] == \
                    "Grading - Kestavo 1.0"
            wait_until(shown, "the installed program showed no window")
            # In place (_?=), so that its status is the refusal's.
            refused = wine(INSTALLED_WINDOWS + "\\uninstall.exe", "/S", "_?=" + INSTALLED_WINDOWS)
            self.assertEqual(refused.returncode, 2)
            for name in PROGRAM_FILES:
                self.assertTrue(os.path.isfile(os.path.join(INSTALLED, name)), name)
            self.assertTrue(os.path.isfile(SHORTCUT))
            self.assertTrue(uninstall_entry())
        finally:
            program.kill()
            program.wait()
        wait_until(lambda: wine(PROBE, "window").returncode == 1, "the window stayed")

        self.assertEqual(wine(os.path.join(INSTALLED, "uninstall.exe"), "/S").returncode, 0)
        # The uninstaller runs on from a copy of itself and removes its folder.
        wait_until(lambda: not os.path.exists(INSTALLED), "the program's folder stayed")
        self.assertFalse(os.path.exists(SHORTCUT))
        self.assertEqual(uninstall_entry(), {})
        self.assertEqual(user_path(), ("REG_EXPAND_SZ", before))
        # Only Kestavo's own entries gone.
        self.assertIsNone(reg_values(CLASSES + r"\Applications\kestavo.exe"))
        self.assertIsNone(reg_values(CLASSES + "\\" + PROGID))
        self.assertEqual(reg_values(CLASSES + r"\.csv"), {"(Default)": "Sheets.CSV"})
        self.assertEqual(reg_values(CLASSES + r"\.csv\OpenWithProgids"), {"Sheets.CSV": ""})
        for suffix in [".xlsx", ".ods"]:
            self.assertIsNone(reg_values(CLASSES + "\\" + suffix), suffix)

    def test_a_path_made_by_the_install_goes_with_the_uninstall(self):
        set_user_path(None)
        self.assertEqual(wine(SETUP, "/S").returncode, 0)
        self.assertEqual(user_path(), ("REG_EXPAND_SZ", INSTALLED_WINDOWS))
        self.assertEqual(wine(os.path.join(INSTALLED, "uninstall.exe"), "/S").returncode, 0)
        wait_until(lambda: not os.path.exists(INSTALLED), "the program's folder stayed")
        self.assertIsNone(user_path())


def use_prefix_display(prefix):
    """The wine prefix's own Xvfb display (tests/windows/wine_prefix.sh)."""
    with open(prefix + ".display") as file:
        os.environ["DISPLAY"] = file.read().strip()


if __name__ == "__main__":
    use_prefix_display(PREFIX)
    unittest.main(verbosity=2)
