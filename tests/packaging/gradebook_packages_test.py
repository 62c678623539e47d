"""The .debs of the PostgreSQL extension and the Python module, as
make package builds them: what they declare, lintian's check (no error, no
warning), and each unpacked into a root of its own and used from there, away
from the build tree: the extension by a server of the test's own, the module
by Debian's Python.

usage: gradebook_packages_test.py BUILD_DIR SOURCE_DIR (with pytest)"""

import os
import pathlib
import subprocess
import sys

import pytest

BUILD = pathlib.Path(os.environ["KESTAVO_BUILD"])
SOURCE = pathlib.Path(os.environ["KESTAVO_SOURCE"])
sys.path.insert(0, str(SOURCE / "tests" / "postgresql"))
import server  # noqa: E402


@pytest.fixture(scope="module")
def packages(tmp_path_factory):
    out = tmp_path_factory.mktemp("packages")
    subprocess.run(["cpack", "-G", "DEB", "-B", str(out)], cwd=BUILD, check=True,
                   stdout=subprocess.DEVNULL)
    return {deb.name.split("_")[0]: deb for deb in out.glob("*.deb")}


def field(deb, name):
    return subprocess.run(["dpkg-deb", "-f", str(deb), name], capture_output=True, text=True,
                          check=True).stdout.strip()


def unpacked(deb, root):
    subprocess.run(["dpkg-deb", "-x", str(deb), str(root)], check=True)
    return root


@pytest.mark.parametrize("name, depends, section", [
    ("postgresql-15-kestavo", ["postgresql-15", "libstdc++6"], "database"),
    ("python3-kestavo", ["python3 (>= 3.11~)", "python3 (<< 3.12)", "python3-numpy", "libzip"],
     "python"),
])
def test_each_package_declares_what_it_needs_and_lintian_accepts_it(packages, name, depends,
                                                                    section):
    deb = packages[name]
    assert field(deb, "Package") == name and field(deb, "Version") == "1.0"
    assert [d for d in depends if d not in field(deb, "Depends")] == []
    assert field(deb, "Section") == section
    report = subprocess.run(["lintian", "-EviIL", "+pedantic", str(deb)], capture_output=True,
                            text=True).stdout
    assert [line for line in report.splitlines() if line[:3] in ("E: ", "W: ")] == []


def test_the_unpacked_extension_grades_in_a_server(packages, tmp_path):
    root = unpacked(packages["postgresql-15-kestavo"], tmp_path / "root")
    extension = root / "usr/share/postgresql/15/extension"
    files = sorted(extension.iterdir())
    assert [f.name for f in files] == ["kestavo--1.0--1.1.sql", "kestavo--1.0.sql",
                                       "kestavo.control"]
    try:
        with server.Server(root / "usr/lib/postgresql/15/lib/kestavo.so", files) as running:
            connection = running.connect()
            cursor = connection.cursor()
            cursor.execute("CREATE EXTENSION kestavo")
            cursor.execute("SELECT (kestavo.grade(34.8, 40)).*, (kestavo.grade('2', '3')).grade, "
                           "(kestavo.grade(34.8, 40, scale => 'uk-honours')).grade")
            assert cursor.fetchall() == [("87 %", "A-", "3.70", "Very Good", "First Class", "D+",
                                          "First")]
            connection.close()
    except server.NoServerUser as why:
        pytest.skip(str(why))


def test_the_unpacked_module_grades_in_debians_python(packages, tmp_path):
    root = unpacked(packages["python3-kestavo"], tmp_path / "root")
    program = ("import kestavo, numpy; "
               "print(kestavo.__file__); "
               "print(list(kestavo.grade_many(numpy.array([34.8, 26.0]), 40)[1]))")
    shown = subprocess.run(["/usr/bin/python3", "-c", program], cwd="/", capture_output=True,
                           text=True, check=True,
                           env={"PYTHONPATH": str(root / "usr/lib/python3/dist-packages"),
                                "PYTHONDONTWRITEBYTECODE": "1"}).stdout.split("\n")
    assert shown[0].startswith(str(root)) and shown[1] == "['A-', 'D+']"
