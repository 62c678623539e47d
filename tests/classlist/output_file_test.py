#!/usr/bin/python3
"""kestavo-grade's output file as users meet it: whose file it may replace,
descriptors written through, closed standard descriptors, permissions,
owners and links kept, a full disk, and runs ended by signals.

usage: output_file_test.py PROGRAM SHIM
SHIM is a library that, preloaded, makes every directory refuse unnamed
files (O_TMPFILE), as some file systems do.
"""
import io
import os
import pwd
import resource
import select
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import zipfile

PROGRAM = None
SHIM = None
CLASS = "Name,Mark\nAnn,80\nBob,2\n"
GRADED = ("Name,Mark,Percentage,Grade,CGPA,Comment,Class\n"
          "Ann,80,80 %,B,3.00,Good,First Class\n"
          "Bob,2,2 %,F,0.00,Fail,No Class\n")
SECONDS = 30  # no run of these tests takes longer


def environment(named_temporary=False):
    env = dict(os.environ)
    if named_temporary:
        env["LD_PRELOAD"] = SHIM
        env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"
    return env


def run(args, stdin=b"", cwd=None, user=None, named_temporary=False, **more):
    prefix = []
    if user is not None:
        prefix = ["setpriv", "--reuid=%d" % user[0], "--regid=%d" % user[1], "--clear-groups",
                  "--"]
    done = subprocess.run(prefix + [PROGRAM, "--full-mark", "100"] + args, input=stdin,
                          capture_output=True, cwd=cwd, timeout=SECONDS,
                          env=environment(named_temporary), **more)
    return done.returncode, done.stdout.decode(errors="replace"), done.stderr.decode(
        errors="replace")


def read(path):
    with open(path, newline="") as f:
        return f.read()


def write(path, text, mode=None):
    with open(path, "w", newline="") as f:
        f.write(text)
    if mode is not None:
        os.chmod(path, mode)


class OtherUser:
    """A second user, made with useradd for these tests and removed after
    them; where useradd cannot make one, a user number that no one has.
    setpriv becomes it. None where this process cannot become another user."""

    @staticmethod
    def make():
        if os.geteuid() != 0 or shutil.which("setpriv") is None:
            return None
        name = "kestavo-test-%d" % os.getpid()
        if shutil.which("useradd"):
            for _ in range(50):  # /etc/passwd is locked while another useradd runs
                made = subprocess.run(["useradd", "--system", "--no-create-home", "--user-group",
                                       "--shell", "/usr/sbin/nologin", name],
                                      capture_output=True, timeout=SECONDS)
                if made.returncode == 0:
                    entry = pwd.getpwnam(name)
                    return (entry.pw_uid, entry.pw_gid, name)
                time.sleep(0.1)
        number = 40000 + os.getpid() % 20000
        return (number, number, None)

    @staticmethod
    def remove(user):
        if user is not None and user[2] is not None:
            subprocess.run(["userdel", user[2]], capture_output=True, timeout=SECONDS)


class OutputFileTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.other = OtherUser.make()

    @classmethod
    def tearDownClass(cls):
        OtherUser.remove(cls.other)

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="kestavo-output-")
        os.chmod(self.dir, 0o755)  # the other user walks through it
        self.input = os.path.join(self.dir, "class.csv")
        write(self.input, CLASS, 0o644)

    def tearDown(self):
        for root, dirs, _ in os.walk(self.dir):
            for name in dirs:
                os.chmod(os.path.join(root, name), 0o755)
        shutil.rmtree(self.dir)

    def path(self, *names):
        return os.path.join(self.dir, *names)

    def need_other_user(self):
        if self.other is None:
            self.skipTest("this process cannot become another user (not root, or no setpriv)")
        return self.other

    def as_other_user(self, command):
        user = self.need_other_user()
        subprocess.run(["setpriv", "--reuid=%d" % user[0], "--regid=%d" % user[1],
                        "--clear-groups", "--"] + command, check=True, timeout=SECONDS)

    def test_links_in_a_sticky_world_writable_directory(self):
        user = self.need_other_user()
        root_owned = self.path("shared")
        others = self.path("theirs")
        sticky_only = self.path("group")
        for directory, mode, owner in ((root_owned, 0o1777, (0, 0)), (others, 0o1777, user),
                                       (sticky_only, 0o1775, (0, user[1]))):
            os.mkdir(directory)
            os.chown(directory, owner[0], owner[1])
            os.chmod(directory, mode)
        home = self.path("home")  # the other user's, for a file of theirs
        os.mkdir(home)
        os.chown(home, user[0], user[1])
        thesis, new, theirs = self.path("thesis.txt"), self.path("new.csv"), os.path.join(
            home, "their.txt")
        cases = [
            # where the link stands, who made it, who runs, where it leads, followed
            (root_owned, "other", "root", thesis, False),
            (root_owned, "other", "root", new, False),  # dangling: nothing is made
            (root_owned, "other", "other", theirs, True),  # the user's own link
            (root_owned, "root", "root", thesis, True),  # the directory owner's link
            (others, "other", "root", thesis, True),  # the directory owner's link
            (others, "other", "root", new, True),
            (sticky_only, "other", "root", thesis, True),  # not world-writable
        ]
        for directory, planter, runner, target, followed in cases:
            with self.subTest(directory=os.path.basename(directory), planter=planter,
                              runner=runner, target=os.path.basename(target)):
                write(theirs, "their notes\n", 0o600)
                os.chown(theirs, user[0], user[1])
                write(thesis, "my thesis\n", 0o600)
                if os.path.exists(new):
                    os.unlink(new)
                before = read(target) if os.path.exists(target) else None
                link = os.path.join(directory, "graded.csv")
                if planter == "other":
                    self.as_other_user(["ln", "-s", target, link])
                else:
                    os.symlink(target, link)
                code, _, err = run(["-o", link, self.input],
                                   user=user if runner == "other" else None)
                self.assertTrue(os.path.islink(link), "the link stays a link")
                if followed:
                    self.assertEqual(code, 0, err)
                    self.assertEqual(read(target), GRADED)
                else:
                    self.assertEqual(code, 2)
                    self.assertIn("cannot write " + link + ": a link in a sticky directory", err)
                    if before is None:
                        self.assertFalse(os.path.exists(target), "no target made")
                    else:
                        self.assertEqual(read(target), before)
                os.unlink(link)
                self.assertEqual(os.listdir(directory), [])

    def test_descriptor_paths_are_written_through(self):
        log = self.path("log.txt")
        for output, redirection in (("/dev/stdout", '>>"$2"'), ("/dev/stderr", '2>>"$2"'),
                                    ("/dev/fd/5", '5>>"$2"'), ("/proc/self/fd/5", '5>>"$2"'),
                                    ("/proc/thread-self/fd/1", '>>"$2"'),
                                    ("/proc/$$/fd/1", '>>"$2"')):
            with self.subTest(output=output):
                write(log, "earlier line\n")
                script = 'exec "$0" --full-mark 100 -o %s "$1" %s' % (output, redirection)
                done = subprocess.run(["sh", "-c", script, PROGRAM, self.input, log],
                                      timeout=SECONDS)
                self.assertEqual(done.returncode, 0)
                self.assertEqual(read(log), "earlier line\n" + GRADED)
                self.assertEqual(sorted(os.listdir(self.dir)), ["class.csv", "log.txt"])
        # A descriptor shared with the commands before and after.
        report = self.path("report")
        script = '(echo header; "$0" --full-mark 100 -o /dev/stdout "$1"; echo footer) > "$2"'
        subprocess.run(["sh", "-c", script, PROGRAM, self.input, report], check=True,
                       timeout=SECONDS)
        self.assertEqual(read(report), "header\n" + GRADED + "footer\n")

    def test_devices_and_pipes_are_written_as_they_are(self):
        code, _, err = run(["-o", "/dev/null", self.input])
        self.assertEqual((code, err), (0, ""))
        fifo = self.path("fifo")
        os.mkfifo(fifo)
        got = []
        reader = threading.Thread(target=lambda: got.append(read(fifo)))
        reader.start()
        code, _, err = run(["-o", fifo, self.input])
        reader.join(SECONDS)
        self.assertEqual(code, 0, err)
        self.assertEqual(got, [GRADED])
        self.assertTrue(stat.S_ISFIFO(os.lstat(fifo).st_mode))
        # A FIFO as the input, and a workbook written into one whole.
        writer = threading.Thread(target=lambda: write(fifo, CLASS))
        writer.start()
        self.assertEqual(run([fifo]), (0, GRADED, ""))
        writer.join(SECONDS)
        got = []
        reader = threading.Thread(target=lambda: got.append(open(fifo, "rb").read()))
        reader.start()
        code, _, err = run(["-o", fifo, "--to", "xlsx", self.input])
        reader.join(SECONDS)
        self.assertEqual((code, err), (0, ""))
        self.assertIsNone(zipfile.ZipFile(io.BytesIO(got[0])).testzip())

    def test_closed_standard_descriptors_are_opened_on_dev_null(self):
        # A row that cannot be graded, so that standard error has something to say.
        write(self.input, "Name,Mark\nAnn,1e400\n")
        graded = self.path("graded.csv")
        # The input from standard input or a file; the descriptors closed as cron may.
        for closing in ('< "$2" 2>&-', '"$2" 2>&-', '"$2" <&- 2>&-', '< "$2" >&- 2>&-',
                        '"$2" <&- >&-'):
            with self.subTest(closing=closing):
                done = subprocess.run(["sh", "-c", 'exec "$0" --full-mark 100 -o "$1" '
                                       + closing, PROGRAM, graded, self.input],
                                      capture_output=True, timeout=SECONDS)
                self.assertEqual(done.returncode, 1)
                self.assertEqual(read(graded), "Name,Mark,Percentage,Grade,CGPA,Comment,Class\n"
                                               "Ann,1e400,,,,,\n")

    def test_a_closed_standard_output_without_an_output_file_is_an_error(self):
        for args in (["--full-mark", "100", self.input], ["--full-mark", "100", "-"],
                     ["--print-scale"], ["--print-scale", "-o", self.path("x.csv")]):
            with self.subTest(args=args):
                done = subprocess.run(["sh", "-c", 'exec "$@" < "$0" >&-', self.input, PROGRAM]
                                      + args, capture_output=True, timeout=SECONDS)
                self.assertEqual((done.returncode, done.stderr),
                                 (2, b"kestavo-grade: standard output is closed\n"))
        self.assertFalse(os.path.exists(self.path("x.csv")))

    def test_write_protected_files_are_refused_unless_forced(self):
        graded = self.path("graded.csv")
        write(graded, "old\n", 0o444)
        code, _, err = run(["-o", graded, self.input])
        self.assertEqual(code, 2)
        self.assertIn("kestavo-grade: " + graded + " is write-protected", err)
        self.assertEqual(read(graded), "old\n")
        code, _, err = run(["--force", "-o", graded, self.input])
        self.assertEqual(code, 0, err)
        self.assertEqual(read(graded), GRADED)
        self.assertEqual(stat.S_IMODE(os.stat(graded).st_mode), 0o444)
        if os.geteuid() == 0:
            # Root may write anything: only a file that nobody may write is
            # protected from it, and one that its group may write is not.
            for mode, protected in ((0o060, False), (0o002, False), (0o200, False),
                                    (0o555, True), (0o000, True)):
                with self.subTest(mode=oct(mode)):
                    write(graded, "old\n", mode)
                    code, _, err = run(["-o", graded, self.input])
                    self.assertEqual(code, 2 if protected else 0, err)
                    self.assertEqual(read(graded), "old\n" if protected else GRADED)
                    self.assertEqual(stat.S_IMODE(os.stat(graded).st_mode), mode)
        if self.other is not None:  # a file of someone else's that the user may not write
            os.chmod(self.dir, 0o777)
            write(graded, "old\n", 0o644)
            code, _, err = run(["-o", graded, self.input], user=self.other)
            self.assertEqual(code, 2)
            self.assertIn("is write-protected", err)
            self.assertEqual(read(graded), "old\n")

    def test_mode_owner_and_set_id_bits_of_a_replaced_file(self):
        graded = self.path("graded.csv")
        for mode in (0o6755, 0o4700, 0o2640, 0o640):
            with self.subTest(mode=oct(mode)):
                write(graded, "old\n")
                os.chown(graded, 4242, 4343)
                os.chmod(graded, mode)
                code, _, err = run(["-o", graded, self.input])
                self.assertEqual(code, 0, err)
                seen = os.stat(graded)
                self.assertEqual(stat.S_IMODE(seen.st_mode), mode & 0o777, "no set-id bits")
                if os.geteuid() == 0:
                    self.assertEqual((seen.st_uid, seen.st_gid), (4242, 4343))
                self.assertEqual(read(graded), GRADED)

    def test_new_files_follow_the_umask(self):
        graded = self.path("graded.csv")
        for mask, mode in ((0o022, 0o644), (0o077, 0o600), (0o002, 0o664), (0o777, 0o000)):
            with self.subTest(umask=oct(mask)):
                if os.path.exists(graded):
                    os.unlink(graded)
                code, _, err = run(["-o", graded, self.input], umask=mask)
                self.assertEqual(code, 0, err)
                self.assertEqual(stat.S_IMODE(os.stat(graded).st_mode), mode)

    def test_a_file_of_several_links_is_replaced_under_its_name_only(self):
        # Written over in place, a file with other names would be cut
        # mid-row by a run that is killed: it is replaced by a rename, and
        # its other names keep what it held, as the run says.
        for named in (False, True):
            with self.subTest(named_temporary=named):
                graded, other_name = self.path("graded.csv"), self.path("also.csv")
                write(graded, "old\n" * 1000, 0o6640)
                os.link(graded, other_name)
                code, _, err = run(["-o", graded, self.input], named_temporary=named)
                self.assertEqual(code, 0, err)
                self.assertEqual(read(graded), GRADED)
                self.assertEqual(read(other_name), "old\n" * 1000)
                self.assertEqual(stat.S_IMODE(os.stat(graded).st_mode), 0o640)
                self.assertEqual(os.stat(graded).st_nlink, 1)
                self.assertEqual(os.stat(other_name).st_nlink, 1)
                self.assertEqual(err, "kestavo-grade: " + graded + " is replaced under this name "
                                 "only: its other name (a hard link) keeps what it held before\n")
                os.link(graded, self.path("third.csv"))
                os.link(graded, self.path("fourth.csv"))
                code, _, err = run(["-o", graded, self.input], named_temporary=named)
                self.assertIn("its 2 other names (hard links) keep what it held before", err)
                code, _, err = run(["-q", "-o", graded, self.input], named_temporary=named)
                self.assertEqual((code, err), (0, ""))
                for name in ("also.csv", "third.csv", "fourth.csv", "graded.csv"):
                    os.unlink(self.path(name))
                self.assertEqual(os.listdir(self.dir), ["class.csv"])

    def test_a_killed_run_leaves_every_name_of_a_linked_file_whole(self):
        graded, other_name = self.path("graded.csv"), self.path("also.csv")
        write(graded, "old\n" * 1000)
        os.link(graded, other_name)
        status, files = self.stopped_run(signal.SIGKILL, False)
        self.assertEqual(status, -signal.SIGKILL)
        self.assertEqual(files, ["also.csv", "class.csv", "graded.csv"])
        for name in (graded, other_name):
            self.assertEqual(read(name), "old\n" * 1000)

    def test_outputs_that_are_one_file_are_refused(self):
        graded, summary = self.path("graded.csv"), self.path("summary.csv")
        write(graded, "old\n")
        os.link(graded, self.path("hard.csv"))
        os.symlink("graded.csv", self.path("soft.csv"))
        for other in ("./graded.csv", self.path("hard.csv"), self.path("soft.csv"),
                      self.path("sub", "..", "graded.csv")):
            with self.subTest(other=other):
                os.makedirs(self.path("sub"), exist_ok=True)
                code, _, err = run(["-o", graded, "--summary-csv", other, self.input],
                                   cwd=self.dir)
                self.assertEqual(code, 2)
                self.assertEqual(err, 'kestavo-grade: the output "%s" and the summary file "%s" '
                                 'are one file; give each its own, nothing is written\n'
                                 % (graded, other))
                self.assertEqual(read(graded), "old\n")
        # Standard output sent to the summary's file.
        with open(summary, "w") as out:
            done = subprocess.run([PROGRAM, "--full-mark", "100", "--summary-csv", summary,
                                   self.input], stdout=out, stderr=subprocess.PIPE,
                                  timeout=SECONDS)
        self.assertEqual(done.returncode, 2)
        self.assertIn(b"the output, standard output, and the summary file", done.stderr)

    def test_standard_output_appended_to_the_input_is_refused(self):
        with open(self.input, "a") as out:
            done = subprocess.run([PROGRAM, "--full-mark", "100", self.input], stdout=out,
                                  stderr=subprocess.PIPE, timeout=SECONDS)
        self.assertEqual(done.returncode, 2)
        self.assertEqual(done.stderr, b"kestavo-grade: standard output is the input itself\n")
        self.assertEqual(read(self.input), CLASS)

    def test_a_workbook_goes_after_what_the_descriptor_holds(self):
        # Written through, as `>>` or `{ printf HEAD; ...; } > out` leave
        # the descriptor: the workbook follows what stands there already.
        log = self.path("log.bin")
        write(log, "HEAD")
        with open(log, "ab") as out:
            done = subprocess.run([PROGRAM, "--full-mark", "100", "--to", "xlsx", self.input],
                                  stdout=out, stderr=subprocess.PIPE, timeout=SECONDS)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(log, "rb") as f:
            written = f.read()
        self.assertTrue(written.startswith(b"HEADPK\x03\x04"), written[:10])
        book = self.path("book.xlsx")
        with open(book, "wb") as f:
            f.write(written[4:])
        self.assertIsNone(zipfile.ZipFile(book).testzip())
        self.assertEqual(sorted(os.listdir(self.dir)), ["book.xlsx", "class.csv", "log.bin"])

    def test_a_descriptor_open_only_for_reading_is_refused(self):
        keep = self.path("keep.csv")
        write(keep, "kept\n")
        for to in ("csv", "xlsx"):
            with self.subTest(to=to):
                done = subprocess.run(["/bin/sh", "-c", 'exec "$0" --full-mark 100 -o /dev/fd/3 '
                                       '--to "$1" "$2" 3<"$3"', PROGRAM, to, self.input, keep],
                                      stderr=subprocess.PIPE, timeout=SECONDS)
                self.assertEqual(done.returncode, 2)
                self.assertEqual(done.stderr,
                                 b"kestavo-grade: cannot write /dev/fd/3: Bad file descriptor\n")
                self.assertEqual(read(keep), "kept\n")

    def test_the_longest_names(self):
        for length in (241, 250, 255):
            for named in (False, True):
                with self.subTest(length=length, named_temporary=named):
                    graded = self.path("g" * (length - 4) + ".csv")
                    code, _, err = run(["-o", graded, self.input], named_temporary=named)
                    self.assertEqual(code, 0, err)
                    self.assertEqual(read(graded), GRADED)
                    os.unlink(graded)
                    self.assertEqual(os.listdir(self.dir), ["class.csv"])

    def test_a_dangling_link_gets_its_target(self):
        os.mkdir(self.path("sub"))
        os.symlink("sub/new.csv", self.path("graded.csv"))
        os.symlink(self.path("graded.csv"), self.path("link-to-link.csv"))
        for output in ("graded.csv", "link-to-link.csv"):
            with self.subTest(output=output):
                code, _, err = run(["-o", output, self.input], cwd=self.dir)
                self.assertEqual(code, 0, err)
                self.assertTrue(os.path.islink(self.path(output)))
                self.assertEqual(read(self.path("sub", "new.csv")), GRADED)
                self.assertEqual(os.listdir(self.path("sub")), ["new.csv"])
                os.unlink(self.path("sub", "new.csv"))

    def test_a_directory_that_cannot_be_written_is_named(self):
        user = self.need_other_user()
        closed = self.path("closed")
        os.mkdir(closed)
        graded = os.path.join(closed, "f.csv")
        write(graded, "old\n", 0o666)
        os.chmod(closed, 0o755)
        code, _, err = run(["-o", graded, self.input], user=user)
        self.assertEqual(code, 2)
        self.assertIn("kestavo-grade: cannot write in the directory " + closed +
                      ": Permission denied", err)
        self.assertEqual(read(graded), "old\n")

    def test_a_full_disk_names_the_path_and_stops_grading(self):
        rows = 100000
        # Every row ungraded, each named on standard error as it is graded.
        many = ("Name,Mark\n" + "Ann,1e400\n" * rows).encode()
        graded = self.path("graded.csv")
        write(graded, "old\n")

        def limit_file_size():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (100000, 100000))

        code, _, err = run(["-o", "/dev/full", "--to", "xlsx"], many)
        self.assertEqual(code, 2)
        self.assertIn("kestavo-grade: cannot write /dev/full: No space left on device", err)
        self.assertNotIn("[ERROR]", err)
        for output, named, expected in (("/dev/full", False, "No space left on device"),
                                        (graded, False, "File too large"),
                                        (graded, True, "File too large")):
            with self.subTest(output=output, named_temporary=named):
                code, out, err = run(["-o", output], many, named_temporary=named,
                                     preexec_fn=limit_file_size)
                self.assertEqual(code, 2)
                self.assertIn("kestavo-grade: cannot write " + output + ": " + expected, err)
                self.assertLess(err.count("not graded"), rows // 5, "grading went on")
                self.assertEqual(read(graded), "old\n")
                self.assertEqual(sorted(os.listdir(self.dir)), ["class.csv", "graded.csv"])

    def test_a_full_file_system_leaves_the_old_workbook_and_says_so_itself(self):
        # libxlsxwriter's temporary files, and the workbook's own, fill a
        # small file system of the test's own (mounted in a mount namespace
        # of its own): the run fails in its own words, and what stood there
        # stays whole.
        if os.geteuid() != 0 or shutil.which("unshare") is None:
            self.skipTest("mounting a small file system needs root and unshare(1)")
        small = self.path("small")
        os.mkdir(small)
        many = self.path("many.csv")
        write(many, "Name,Mark\n" + "".join("Student %d,%d\n" % (i, i % 100)
                                            for i in range(60000)))
        old = zipfile.ZipFile(self.path("old.xlsx"), "w")
        old.writestr("kept.txt", "the old workbook")
        old.close()
        # What the runs say goes outside the small file system, which is full.
        script = ('mount -t tmpfs -o size=1m kestavo-test "$1" || exit 99; '
                  'cp "$2" "$1/graded.xlsx"; cd "$1" || exit 99; mkdir -p "$5"; '
                  # To the file beside its own temporary files, and to a pipe
                  # with the system's temporary directory full.
                  '"$3" --full-mark 100 -o graded.xlsx "$4" 2>"$5/err1"; echo $? >"$5/code1"; '
                  'TMPDIR="$1" "$3" --full-mark 100 --to xlsx "$4" 2>"$5/err2" | wc -c >"$5/out2"; '
                  'ls -A >"$5/names"; cp -p graded.xlsx "$5"/')
        seen = self.path("seen")
        done = subprocess.run(["unshare", "-m", "sh", "-c", script, "sh", small,
                               self.path("old.xlsx"), PROGRAM, many, seen],
                              capture_output=True, timeout=120)
        if done.returncode == 99:
            self.skipTest("this system does not let a mount namespace mount tmpfs")
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(os.path.join(seen, "err1")) as f:
            said = f.read()
        self.assertEqual(said, "kestavo-grade: cannot write graded.xlsx: No space left on "
                               "device\n")
        self.assertEqual(read(os.path.join(seen, "code1")), "2\n")
        with zipfile.ZipFile(os.path.join(seen, "graded.xlsx")) as kept:
            self.assertEqual(kept.read("kept.txt"), b"the old workbook")
        with open(os.path.join(seen, "err2")) as f:
            said = f.read()
        self.assertNotIn("[ERROR]", said)
        self.assertTrue(said.startswith("kestavo-grade: cannot write"), said)
        self.assertEqual(read(os.path.join(seen, "out2")).strip(), "0")
        self.assertEqual(read(os.path.join(seen, "names")).split(), ["graded.xlsx"])

    def test_standard_output_is_written_at_row_ends(self):
        # Rows enough to fill any buffer, then half of a long row, and a pause:
        # what has reached standard output by then ends at a row's end.
        child = subprocess.Popen([PROGRAM, "--full-mark", "100"], stdin=subprocess.PIPE,
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        try:
            feeder = threading.Thread(target=lambda: (child.stdin.write(
                b"Name,Mark\n" + b"Ann,80\n" * 5000 + b"Bob," + b"x" * 200000),
                                                      child.stdin.flush()))
            feeder.start()
            seen = b""
            quiet_since = time.monotonic()
            while time.monotonic() - quiet_since < 1.0 or feeder.is_alive():
                ready, _, _ = select.select([child.stdout], [], [], 0.1)
                if ready:
                    seen += os.read(child.stdout.fileno(), 1 << 16)
                    quiet_since = time.monotonic()
            self.assertGreater(len(seen), 1 << 16)
            self.assertTrue(seen.endswith(b"\n"), "half a row written: ..." + seen[-40:].decode())
            child.stdin.write(b",1\n")
            child.stdin.close()
            seen += child.stdout.read()
            child.wait(SECONDS)
            self.assertEqual(child.returncode, 0)
            self.assertEqual(seen.count(b"\n"), 5002)
        finally:
            child.kill()
            child.wait(SECONDS)
            child.stdout.close()

    def test_output_that_is_the_input_by_every_spelling(self):
        os.mkdir(self.path("sub"))
        os.symlink(self.input, self.path("link.csv"))
        os.symlink(self.dir, self.path("sub", "up"))
        os.link(self.input, self.path("hard.csv"))
        spellings = [self.input, "class.csv", "./class.csv", "sub/../class.csv",
                     self.dir + "//class.csv", "link.csv", "sub/up/class.csv", "hard.csv",
                     "/proc/self/cwd/class.csv"]
        for output in spellings:
            with self.subTest(output=output):
                code, _, err = run(["-o", output, "class.csv"], cwd=self.dir)
                self.assertEqual(code, 2)
                self.assertIn("is the input itself", err)
        for output in ("link.csv", "sub/up/class.csv", "/proc/self/cwd/class.csv"):
            with self.subTest(summary_csv=output):
                code, _, err = run(["-o", "x.csv", "--summary-csv", output, "class.csv"],
                                   cwd=self.dir)
                self.assertEqual(code, 2)
                self.assertIn("is the input itself", err)
        for output in ("/dev/stdin", "/dev/fd/0", "/proc/self/fd/0"):
            with self.subTest(output=output), open(self.input, "rb") as stdin:
                done = subprocess.run([PROGRAM, "--full-mark", "100", "-o", output],
                                      stdin=stdin, capture_output=True, timeout=SECONDS)
                self.assertEqual(done.returncode, 2)
                self.assertIn(b"is the input itself", done.stderr)
        self.assertEqual(read(self.input), CLASS)

    def test_concurrent_runs_to_one_file(self):
        graded = self.path("graded.csv")
        children = [subprocess.Popen([PROGRAM, "--full-mark", "100", "-o", graded, self.input],
                                     stderr=subprocess.PIPE) for _ in range(8)]
        for child in children:
            child.wait(SECONDS)
            self.assertEqual(child.returncode, 0, child.stderr.read())
            child.stderr.close()
        self.assertEqual(read(graded), GRADED)
        self.assertEqual(sorted(os.listdir(self.dir)), ["class.csv", "graded.csv"])
        book = self.path("graded.xlsx")
        children = [subprocess.Popen([PROGRAM, "--full-mark", "100", "-o", book, self.input],
                                     stderr=subprocess.PIPE) for _ in range(8)]
        for child in children:
            child.wait(SECONDS)
            self.assertEqual(child.returncode, 0, child.stderr.read())
            child.stderr.close()
        self.assertIsNone(zipfile.ZipFile(book).testzip())
        self.assertEqual(sorted(os.listdir(self.dir)), ["class.csv", "graded.csv", "graded.xlsx"])

    def stopped_run(self, stop, named, preexec_fn=None):
        """A run still reading from a pipe, to the file graded.csv, that `stop`
        ends: its status and the directory's files afterwards."""
        graded = self.path("graded.csv")

        def without_core_files():
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
            if preexec_fn is not None:
                preexec_fn()

        child = subprocess.Popen([PROGRAM, "--full-mark", "100", "-o", graded],
                                 stdin=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                 env=environment(named), preexec_fn=without_core_files)
        try:
            # More than a pipe holds: when the write is done, the run is reading.
            child.stdin.write(b"Name,Mark\n" + b"Ann,80\n" * 100000)
            child.stdin.flush()
            deadline = time.monotonic() + SECONDS
            while not self.writing(child.pid, named):
                self.assertLess(time.monotonic(), deadline, "no file being written")
                time.sleep(0.01)
            child.send_signal(stop)
            try:
                child.wait(2)
            except subprocess.TimeoutExpired:
                pass
            return child.returncode, sorted(os.listdir(self.dir))
        finally:
            child.kill()
            child.wait(SECONDS)
            child.stdin.close()

    def writing(self, pid, named):
        if named:
            return any(n.startswith(".graded.csv.kestavo-") for n in os.listdir(self.dir))
        try:
            links = [os.readlink("/proc/%d/fd/%s" % (pid, fd))
                     for fd in os.listdir("/proc/%d/fd" % pid)]
        except OSError:
            return False
        return any(link.startswith(self.dir + "/") for link in links)

    def test_a_run_ended_by_a_signal_leaves_nothing(self):
        signals = [signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGUSR1,
                   signal.SIGUSR2, signal.SIGALRM, signal.SIGXFSZ, signal.SIGPIPE, signal.SIGXCPU,
                   signal.SIGVTALRM, signal.SIGPROF, signal.SIGRTMIN, signal.SIGRTMAX]
        for named in (False, True):
            for stop in signals + ([] if named else [signal.SIGKILL]):
                with self.subTest(signal=signal.Signals(stop).name, named_temporary=named):
                    status, files = self.stopped_run(stop, named)
                    self.assertEqual(status, -stop)
                    self.assertEqual(files, ["class.csv"])

    def test_an_ignored_signal_stays_ignored(self):
        # As nohup and a shell's & leave them.
        def ignore_hangup():
            signal.signal(signal.SIGHUP, signal.SIG_IGN)

        status, files = self.stopped_run(signal.SIGHUP, False, ignore_hangup)
        self.assertIsNone(status, "the run went on")
        self.assertEqual(files, ["class.csv"])


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    SHIM = sys.argv.pop(1)
    unittest.main(verbosity=2)
