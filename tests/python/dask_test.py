"""kestavo.grade_frame as a Dask map step: a LocalCluster of 4 worker
processes on loopback grades a class list in 16 partitions, and every row
equals what kestavo-grade writes for the same rows.

The list has KESTAVO_DASK_ROWS rows (10^7 by default) in 16 files, one a
partition; kestavo-grade grades each file, and each partition is compared
with its file's output on the workers, so that only the counts come back.
Paths come from the environment: KESTAVO_GRADE; the module is found on
PYTHONPATH, in the workers too."""

import os
import subprocess
import time

import numpy
import pandas
import pytest

import kestavo

dask = pytest.importorskip("dask")
import dask.dataframe  # noqa: E402
from dask.distributed import Client, LocalCluster  # noqa: E402

ROWS = int(os.environ.get("KESTAVO_DASK_ROWS", 10**7))
PARTITIONS = 16
RESULTS = list(kestavo.RESULT_COLUMNS)


def row_texts():
    """Every row a list may hold, as CSV lines: marks in tenths, and texts
    with no mark, a date, a mark above the full mark, one beyond range, one
    going on after its number; full marks of 40, 18, 50, 0 and none."""
    marks = [f"{t / 10:g}" for t in range(0, 421)] + \
        ["", "absent", "2024-03-01", "-3", "1e400", "28/40", "87 %", " 3 5"]
    fulls = ["40", "40", "40", "18", "50", "0", ""]
    return numpy.array([f"s,{m},{f}" for m in marks for f in fulls], dtype=object)


def write_parts(folder):
    lines = row_texts()
    draw = numpy.random.default_rng(32)
    paths = []
    for part in range(PARTITIONS):
        count = ROWS // PARTITIONS + (1 if part < ROWS % PARTITIONS else 0)
        path = folder / f"part-{part:02d}.csv"
        with open(path, "w") as out:
            out.write("Student,Mark,Full\n")
            out.write("\n".join(lines[draw.integers(0, len(lines), count)].tolist()))
            out.write("\n")
        paths.append(path)
    return paths


def compare(graded, expected):
    """The rows of a partition and how many differ, with the first of them."""
    graded = graded.fillna("").reset_index(drop=True)
    expected = expected.reset_index(drop=True)
    if list(graded.columns) != list(expected.columns) or len(graded) != len(expected):
        return len(expected), len(expected), (list(graded.columns), len(graded))
    differ = (graded != expected).any(axis=1)
    first = graded[differ].head(1).to_dict("records") + expected[differ].head(1).to_dict("records")
    return len(expected), int(differ.sum()), first


def test_a_local_cluster_grades_as_kestavo_grade(tmp_path):
    started = time.monotonic()
    parts = write_parts(tmp_path)
    for path in parts:
        subprocess.run([os.environ["KESTAVO_GRADE"], "--full-mark-column", "Full", "-o",
                        str(path.with_name("graded-" + path.name)), str(path)],
                       stderr=subprocess.DEVNULL, check=False)
    made = time.monotonic()

    cluster = LocalCluster(n_workers=4, threads_per_worker=1, processes=True, host="127.0.0.1",
                           dashboard_address=None, local_directory=str(tmp_path / "workers"))
    try:
        with Client(cluster) as client:
            read = dict(blocksize=None, dtype=str, keep_default_na=False)
            frame = dask.dataframe.read_csv(str(tmp_path / "part-*.csv"), **read)
            assert frame.npartitions == PARTITIONS
            meta = pandas.DataFrame({c: pandas.Series(dtype=object)
                                     for c in ["Student", "Mark", "Full"] + RESULTS})
            graded = frame.map_partitions(kestavo.grade_frame, mark="Mark", full_mark="Full",
                                          meta=meta)
            expected = dask.dataframe.read_csv(str(tmp_path / "graded-part-*.csv"), **read)
            compared = [dask.delayed(compare)(g, e)
                        for g, e in zip(graded.to_delayed(), expected.to_delayed())]
            counts = client.compute(compared, sync=True)
    finally:
        cluster.close()
    done = time.monotonic()
    print(f"{ROWS} rows: made and graded by kestavo-grade in {made - started:.1f} s, "
          f"on the cluster in {done - made:.1f} s")
    assert sum(rows for rows, _, _ in counts) == ROWS
    assert [(part, wrong, first) for part, (_, wrong, first) in enumerate(counts) if wrong] == []
