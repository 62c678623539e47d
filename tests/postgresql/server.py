"""A PostgreSQL 15 server of a test's own: Debian's server programs copied
into a temporary tree laid out as /usr, where the extension's files stand
beside the system's, started with initdb and pg_ctl on a Unix socket in
that tree (no TCP), and stopped at the end. PostgreSQL refuses to run as
root: as root, the server runs as the user `nobody`, or as a user made for
the tests where there is none."""

import contextlib
import os
import pathlib
import pwd
import shutil
import subprocess
import tempfile

BIN = pathlib.Path("/usr/lib/postgresql/15/bin")
PKGLIB = pathlib.Path("/usr/lib/postgresql/15/lib")
SHARE = pathlib.Path("/usr/share/postgresql/15")
SUPERUSER = "kestavo"
TEST_USER = "kestavo-tests"


class NoServerUser(Exception):
    """Running as root, with no user that the server may run as."""


def server_user():
    """The name of the user the server runs as; None for the caller."""
    if os.geteuid() != 0:
        return None
    for name in ("nobody", TEST_USER):
        with contextlib.suppress(KeyError):
            pwd.getpwnam(name)
            return name
    made = subprocess.run(["useradd", "--system", "--no-create-home", "--shell",
                           "/usr/sbin/nologin", TEST_USER], capture_output=True, text=True)
    if made.returncode != 0:
        raise NoServerUser(f"running as root, and no user to run PostgreSQL as: "
                           f"useradd said {made.stderr.strip()!r}")
    return TEST_USER


def lay_out(root, extension_lib, extension_files):
    """The tree: the programs copied (the server finds its files beside the
    program it runs from), the system's libraries and shared files linked,
    and the extension's copied in."""
    bin_dir = root / BIN.relative_to("/")
    lib_dir = root / PKGLIB.relative_to("/")
    share_dir = root / SHARE.relative_to("/")
    for folder in (bin_dir, lib_dir, share_dir / "extension"):
        folder.mkdir(parents=True)
    for program in ("postgres", "initdb", "pg_ctl"):
        shutil.copy2(BIN / program, bin_dir / program)
    for entry in PKGLIB.iterdir():
        (lib_dir / entry.name).symlink_to(entry)
    for entry in SHARE.iterdir():
        if entry.name != "extension":
            (share_dir / entry.name).symlink_to(entry)
    for entry in (SHARE / "extension").iterdir():
        (share_dir / "extension" / entry.name).symlink_to(entry)
    shutil.copy2(extension_lib, lib_dir / pathlib.Path(extension_lib).name)
    for path in extension_files:
        target = share_dir / "extension" / pathlib.Path(path).name
        target.unlink(missing_ok=True)
        shutil.copy2(path, target)
    for folder, _, files in os.walk(root):
        os.chmod(folder, 0o755)
    return bin_dir


class Server:
    """Started on entry, stopped on exit; connect() gives a psycopg2
    connection to its database as its superuser."""

    def __init__(self, extension_lib, extension_files, settings=()):
        self.extension_lib = extension_lib
        self.extension_files = extension_files
        self.settings = dict(settings)

    def _as_server(self, command):
        if self.user is None:
            return command
        return ["setpriv", f"--reuid={self.user}", f"--regid={pwd.getpwnam(self.user).pw_gid}",
                "--clear-groups", "--"] + command

    def _run(self, command):
        done = subprocess.run(self._as_server(command), capture_output=True, text=True,
                              env={"PATH": "/usr/bin:/bin", "LC_ALL": "C.UTF-8"})
        if done.returncode != 0:
            raise RuntimeError(f"{command[0]} failed ({done.returncode}): {done.stdout}{done.stderr}")

    def __enter__(self):
        self.user = server_user()
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="kestavo-postgresql-"))
        try:
            self._start()
        except BaseException:
            self._remove()
            raise
        return self

    def _start(self):
        os.chmod(self.root, 0o755)
        bin_dir = lay_out(self.root / "usr", self.extension_lib, self.extension_files)
        self.data = self.root / "data"
        self.socket = self.root / "socket"
        for folder in (self.data, self.socket):
            folder.mkdir(mode=0o700)
            if self.user is not None:
                shutil.chown(folder, self.user, pwd.getpwnam(self.user).pw_gid)
        self.pg_ctl = str(bin_dir / "pg_ctl")
        self._run([str(bin_dir / "initdb"), "-D", str(self.data), "-U", SUPERUSER,
                   "--auth=trust", "--no-sync", "-E", "UTF8", "--locale=C.UTF-8"])
        options = {"listen_addresses": "''", "unix_socket_directories": f"'{self.socket}'",
                   "fsync": "off", "max_worker_processes": "8", "max_parallel_workers": "8",
                   **self.settings}
        with open(self.data / "postgresql.conf", "a") as conf:
            conf.writelines(f"{name} = {value}\n" for name, value in options.items())
        self._run([self.pg_ctl, "-D", str(self.data), "-l", str(self.data / "server.log"),
                   "-w", "-t", "60", "start"])
        self.started = True

    def _remove(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def __exit__(self, *_):
        try:
            if getattr(self, "started", False):
                self._run([self.pg_ctl, "-D", str(self.data), "-m", "fast", "-w", "stop"])
        finally:
            self._remove()

    def log(self):
        with contextlib.suppress(OSError):
            return (self.data / "server.log").read_text()
        return ""

    def connect(self):
        import psycopg2
        connection = psycopg2.connect(host=str(self.socket), dbname="postgres", user=SUPERUSER)
        connection.autocommit = True
        return connection
