#!/usr/bin/python3
"""A blind teacher grades a class list with Orca.

Run inside a desktop session (with_desktop_session.sh), as orca_test.py is:
starts Orca, then `kestavo class.csv` on a copy of the list, and drives the
class-list view from the keyboard with xdotool, checking what Orca speaks
step by step: the summary told when the grading ends, each row read with
its columns' headers as the keyboard moves down the table (the rows without
a mark and the excused one saying so), the grades' signs heard as words,
and the list saved from the keyboard.

usage: orca_class_list_test.py PROGRAM FIXTURES
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from orca_test import (Log, SETTLE_SECONDS, do, end_processes_of, settings_home,  # noqa: E402
                       wait_heard)

# The summary kestavo-grade gives the list: 4 graded, 2 no mark, 1 excused.
SUMMARY = "Graded Test 1: 4 graded, 2 no mark, 1 excused, 0 not graded"
STEPS = [
    ("start", [], ["class.csv - Class list - Kestavo 1.0 frame", "Graded class list",
                   "table with 8 rows"]),
    ("Down", ["key", "Down"], ["Name: Okafor, Chinedu", "Student ID: S0001", "State: graded",
                               "Percentage (Test 1): 87 %", "Grade (Test 1): A-minus"]),
    ("Down", ["key", "Down"], ["Name: Li, Wei", "Test 2: absent", "Grade (Test 1): D-plus"]),
    ("Down", ["key", "Down"], ["Name: Ann Smith", "Test 1: absent", "State: no mark"]),
    ("Down", ["key", "Down"], ["Name: Max", "Test 1: EX", "State: excused"]),
    ("Ctrl+S", ["key", "ctrl+s"], ["Save the graded class list"]),
    ("Return", ["key", "Return"], ["Saved class-graded.csv"]),
]
# What espeak-ng, Orca's voice, makes of a spoken grade.
PHONEMES = {"Grade (Test 1): A-minus": "'eIm'aIn@s"}


def misspoken(spoken):
    wrong = []
    for phrase, phonemes in PHONEMES.items():
        said = next((utterance for utterance in spoken if phrase in utterance), None)
        if said is None:
            wrong.append(f"nothing said with {phrase!r}")
            continue
        heard = subprocess.run(["espeak-ng", "-q", "-x", said], capture_output=True, text=True,
                               check=True, timeout=30).stdout.replace("\n", " ")
        if phonemes not in heard:
            wrong.append(f"{said!r} is heard as {heard.strip()!r}, without {phonemes!r}")
    return wrong


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    program, fixtures = sys.argv[1:3]
    home = settings_home()
    work = tempfile.mkdtemp(prefix="kestavo-orca-list-")
    listed = os.path.join(work, "class.csv")
    shutil.copy(os.path.join(fixtures, "class.csv"), listed)
    env = dict(os.environ, HOME=home, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    log = Log(os.path.join(home, "orca.log"))
    orca = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "run_orca.py"), log.path],
                            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    application = None
    failures = []
    try:
        if not wait_heard(log, 0, ["Screen reader on"]):
            sys.exit("FAIL: Orca did not start")
        started = len(log.spoken)
        application = subprocess.Popen([program, listed], env=env)
        for name, action, heard in STEPS:
            since = started if name == "start" else len(log.spoken)
            do(action)
            ok = wait_heard(log, since, heard)
            time.sleep(SETTLE_SECONDS)
            log.read()
            words = " | ".join(log.spoken[since:])
            print(f"{'ok  ' if ok else 'FAIL'} {name:10} {words}", flush=True)
            if not ok:
                failures.append(f"{name}: needed {heard} in order")
                break
        if not failures and not wait_heard(log, started, [SUMMARY]):
            failures.append(f"the summary was not told: {SUMMARY!r}")
        if not failures:
            failures += misspoken(log.spoken)
        if not failures and not os.path.exists(os.path.join(work, "class-graded.csv")):
            failures.append("class-graded.csv was not written")
    finally:
        for process in (application, orca):
            if process is not None and process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
        end_processes_of(home)
        shutil.rmtree(home, ignore_errors=True)
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("FAIL:\n  " + "\n  ".join(failures))
        sys.exit(1)
    print("PASS")


if __name__ == "__main__":
    main()
