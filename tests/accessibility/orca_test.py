#!/usr/bin/python3
"""A blind user grades with the screen reader Linux users have, Orca.

Run inside a desktop session (with_desktop_session.sh): starts Orca with its
speech going to ALSA's null device and its debug log line-buffered, starts
the program, drives it from the keyboard with xdotool as a user would, and
checks what Orca speaks, step by step: the phrases that must be heard, in
order, and those that must not. Prints what was heard at every step.

usage: orca_test.py PROGRAM [--keep-going]

With --keep-going it goes through every step and reports all that fail.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
WAIT_SECONDS = 15     # for a phrase that must be heard
SETTLE_SECONDS = 0.6  # after the last one, for what must not be
SPEECH = re.compile(r"SPEECH OUTPUT: '(.*?)'\s*(?:\{|$)")

# The threshold boxes in focus order, as they are said, with their values.
THRESHOLDS = [("A-plus", "97"), ("A", "90"), ("A-minus", "87"), ("B-plus", "83"), ("B", "80"),
              ("B-minus", "77"), ("C-plus", "73"), ("C", "70"), ("C-minus", "67"),
              ("D-plus", "63"), ("D", "60")]
# What espeak-ng, Orca's voice, makes of the spoken grades: each letter, and
# each sign as its word ("A-" alone it reads as "A", and "A text" as "a text").
PHONEMES = {"Your Grade: A-minus": "gr'eId 'eIm'aIn@s",
            "Grade A, lowest mark text": "gr'eId 'eI l'oUI2st",
            "Grade D-plus, lowest mark text": "gr'eId d'i:pl'Vs l'oUI2st"}

# Each step: what is done (keys, or text to type), what must be heard in
# order (parts of what is said), and what must not (whole utterances).
STEPS = [
    ("start", [], ["Grading - Kestavo 1.0 frame", "Studio information push button"], []),
    ("Tab", ["key", "Tab"], ["Programmer information push button"], []),
    ("Tab", ["key", "Tab"], ["Your Mark text"], []),
    ("type 45.5", ["type", "45.5"], ["dot"], []),
    ("Tab", ["key", "Tab"], ["Full Mark text"], []),
    ("Shift+Tab", ["key", "shift+Tab"], ["Your Mark text", "45.5 selected"],
     ["45. selected", "Text unselected"]),
    ("type 34.8", ["type", "34.8"], ["dot"], []),
    ("Tab", ["key", "Tab"], ["Full Mark text"], ["Text unselected"]),
    ("type 40", ["type", "40"], ["0"], []),
    ("Enter in the full mark", ["key", "Return"],
     ["Your Grade: A-minus", "CGPA: 3.70", "Mark In Percent: 87 %", "Class: First Class",
      "Grading Comment: Very Good"], []),
    ("Tab", ["key", "Tab"], ["Your Grade push button"], []),
    ("Tab", ["key", "Tab"], ["Clear push button", "Empties the marks and the results"], []),
    ("Tab", ["key", "Tab"], ["Out ! push button", "Ends the program"], []),
    ("Tab", ["key", "Tab"], ["Class list", "push button",
                             "Grades a whole class list from a spreadsheet"], []),
] + [
    ("Tab", ["key", "Tab"], [f"Grade {letter}, lowest mark text", f"{value} selected"],
     ["Text unselected", f"{value[0]} selected", value])
    for letter, value in THRESHOLDS
] + [
    ("Tab", ["key", "Tab"], ["Reset push button", "Puts the usual lowest marks back"], []),
    ("Space on Reset", ["key", "space"], ["The usual lowest marks of the grades are back"], []),
    ("Tab", ["key", "Tab"], ["Studio information push button"], []),
    ("Space on the studio button", ["key", "space"],
     ["Studio iNFO. : Talvane - www.talvane.example",
      "Software Studio : Talvane. For More Details See Here : https://www.talvane.example",
      "OK push button"], []),
    ("Space on OK", ["key", "space"], ["Studio information push button"], []),
    ("Tab", ["key", "Tab"], ["Programmer information push button"], []),
    ("Tab", ["key", "Tab"], ["Your Mark text", "34.8 selected"], []),
    ("Tab", ["key", "Tab"], ["Full Mark text", "40 selected"], []),
    ("Tab", ["key", "Tab"], ["Your Grade push button"], []),
    ("Tab", ["key", "Tab"], ["Clear push button"], []),
    ("Space on Clear", ["key", "space"], ["The marks and the results are cleared"], []),
    ("Shift+Tab", ["key", "shift+Tab"], ["Your Grade push button"], []),
    ("Space on Your Grade, nothing to grade", ["key", "space"],
     ["The marks could not be graded"], []),
    ("Tab", ["key", "Tab"], ["Clear push button"], []),
    ("Tab", ["key", "Tab"], ["Out ! push button"], []),
]


class Log:
    """What Orca has spoken so far, read as it writes its log."""

    def __init__(self, path):
        self.path = path
        self.offset = 0
        self.spoken = []

    def read(self):
        if not os.path.exists(self.path):
            return
        with open(self.path, encoding="utf-8", errors="replace") as log:
            log.seek(self.offset)
            text = log.read()
        complete = text.rfind("\n") + 1
        self.offset += len(text[:complete].encode("utf-8", errors="replace"))
        for line in text[:complete].splitlines():
            match = SPEECH.search(line)
            if match:
                self.spoken.append(match.group(1).strip())


def heard_in_order(spoken, phrases):
    """Whether the phrases stand in what was spoken, one after another."""
    text = " | ".join(spoken)
    at = 0
    for phrase in phrases:
        found = text.find(phrase, at)
        if found < 0:
            return False
        at = found + len(phrase)
    return True


def settings_home():
    """A home of its own: speech to ALSA's null device, through espeak-ng."""
    home = tempfile.mkdtemp(prefix="kestavo-orca-")
    os.makedirs(os.path.join(home, ".config", "speech-dispatcher"))
    with open(os.path.join(home, ".asoundrc"), "w") as f:
        f.write("pcm.!default { type null }\nctl.!default { type hw card 0 }\n")
    with open(os.path.join(home, ".config", "speech-dispatcher", "speechd.conf"), "w") as f:
        f.write('AudioOutputMethod "alsa"\n'
                'AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"\n'
                'DefaultModule espeak-ng\n')
    return home


def end_processes_of(home):
    """Ends what this run started and left behind (speech-dispatcher and its
    synthesiser): the processes whose environment has its home."""
    marker = f"HOME={home}".encode() + b"\0"
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/environ", "rb") as f:
                if marker in f.read() and int(pid) != os.getpid():
                    os.kill(int(pid), 15)
        except (OSError, ProcessLookupError):
            pass


def do(action):
    if not action:
        return
    kind, what = action
    if kind == "key":
        subprocess.run(["xdotool", "key", what], check=True)
    else:
        subprocess.run(["xdotool", "type", "--delay", "80", what], check=True)


def wait_heard(log, since, phrases):
    deadline = time.monotonic() + WAIT_SECONDS
    while time.monotonic() < deadline:
        log.read()
        if heard_in_order(log.spoken[since:], phrases):
            return True
        time.sleep(0.05)
    return False


def misspoken(spoken):
    """The grades that espeak-ng would say wrong in what Orca handed it."""
    wrong = []
    for phrase, phonemes in PHONEMES.items():
        said = next((utterance for utterance in spoken if phrase in utterance), None)
        if said is None:
            wrong.append(f"nothing said with {phrase!r}")
            continue
        heard = subprocess.run(["espeak-ng", "-q", "-x", said], capture_output=True, text=True,
                               check=True, timeout=30).stdout.replace("\n", " ")
        print(f"{'ok  ' if phonemes in heard else 'FAIL'} {'espeak-ng: ' + phrase:38} {heard.strip()}",
              flush=True)
        if phonemes not in heard:
            wrong.append(f"{said!r} is heard as {heard.strip()!r}, without {phonemes!r}")
    return wrong


def main():
    if len(sys.argv) not in (2, 3) or (len(sys.argv) == 3 and sys.argv[2] != "--keep-going"):
        sys.exit(__doc__)
    program, keep_going = sys.argv[1], len(sys.argv) == 3
    home = settings_home()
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
        application = subprocess.Popen([program], env=env)
        for name, action, heard, unheard in STEPS:
            since = len(log.spoken)
            if name == "start":
                since = started
            do(action)
            ok = wait_heard(log, since, heard)
            time.sleep(SETTLE_SECONDS)
            log.read()
            spoken = log.spoken[since:]
            wrong = [phrase for phrase in unheard
                     if any(said.rstrip(".") == phrase for said in spoken)]
            words = " | ".join(said for said in spoken if said not in ("tab", "space", "left shift"))
            print(f"{'ok  ' if ok and not wrong else 'FAIL'} {name:38} {words}", flush=True)
            if not ok or wrong:
                failures.append(f"{name}: needed {heard} in order, must not hear {wrong}")
                if not keep_going:
                    break
        if not failures:
            failures += misspoken(log.spoken)
        if not failures:
            do(["key", "space"])  # "Out !" ends the program
            try:
                code = application.wait(10)
            except subprocess.TimeoutExpired:
                code = None
            print(f"{'ok  ' if code == 0 else 'FAIL'} {'Space on Out !':38} program ended with {code}")
            if code != 0:
                failures.append(f"Out ! did not end the program (status {code})")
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
    if failures:
        print("FAIL:\n  " + "\n  ".join(failures))
        sys.exit(1)
    print("PASS")


if __name__ == "__main__":
    main()
