#!/usr/bin/python3
"""kestavo.grade over 10^6 rows of numeric marks in PostgreSQL 15, on one
process and with 4 parallel workers, beside the same 11-step CASE written in
SQL on numeric, and beside a cast alone (numeric to text, which the
function does for each mark and full mark). Each query's best of ROUNDS
runs, the queries interleaved in random order so that each sees the same
machine.

usage: measure_postgresql.py SOURCE_DIR KESTAVO_SO [ROUNDS]"""

import pathlib
import random
import sys
import time

SOURCE = pathlib.Path(sys.argv[1])
sys.path.insert(0, str(SOURCE / "tests" / "postgresql"))
import server  # noqa: E402

ROWS = 10**6
CASE = """CASE WHEN p >= 97 THEN 'A+' WHEN p >= 90 THEN 'A' WHEN p >= 87 THEN 'A-'
               WHEN p >= 83 THEN 'B+' WHEN p >= 80 THEN 'B' WHEN p >= 77 THEN 'B-'
               WHEN p >= 73 THEN 'C+' WHEN p >= 70 THEN 'C' WHEN p >= 67 THEN 'C-'
               WHEN p >= 63 THEN 'D+' WHEN p >= 60 THEN 'D' ELSE 'F' END"""
QUERIES = {
    "kestavo.grade(numeric)": "SELECT count((kestavo.grade(mark, full_mark)).grade) FROM marks",
    "kestavo.grade(text)": "SELECT count((kestavo.grade(typed, '40')).grade) FROM marks",
    "the same, every result": """SELECT count(g.percentage), count(g.grade), count(g.cgpa),
                                        count(g.comment), count(g.class)
                                 FROM marks, LATERAL kestavo.grade(mark, full_mark) g""",
    "CASE on numeric": f"SELECT count({CASE}) FROM (SELECT mark / full_mark * 100 AS p FROM marks) s",
    "CASE on float8": f"SELECT count({CASE}) FROM (SELECT mark::float8 / full_mark::float8 * 100 AS p FROM marks) s",
    "cast alone (numeric::text)": "SELECT count(mark::text) + count(full_mark::text) FROM marks",
}


def timed(cursor, sql):
    started = time.perf_counter()
    cursor.execute(sql)
    cursor.fetchall()
    return time.perf_counter() - started


def main():
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 7
    control = SOURCE / "postgresql"
    files = [control / "kestavo.control", control / "kestavo--1.0.sql"]
    with server.Server(sys.argv[2], files, settings={"shared_buffers": "'512MB'"}) as running:
        connection = running.connect()
        cursor = connection.cursor()
        cursor.execute("CREATE EXTENSION kestavo")
        cursor.execute(f"""CREATE TABLE marks AS
            SELECT round((random() * 40)::numeric, 1) AS mark, 40::numeric AS full_mark
            FROM generate_series(1, {ROWS})""")
        cursor.execute("ALTER TABLE marks ADD COLUMN typed text")
        cursor.execute("UPDATE marks SET typed = mark::text")
        cursor.execute("VACUUM ANALYZE marks")
        cursor.execute("SELECT count(*) FROM marks")  # the table in shared buffers
        # 34.8 of 40 through float8: the CASE gives B+, kestavo.grade A-.
        cursor.execute(f"SELECT {CASE.replace('p', '(34.8::float8 / 40 * 100)')}, "
                       "(kestavo.grade(34.8, 40)).grade")
        print("34.8 of 40: CASE on float8 gives %s, kestavo.grade gives %s" % cursor.fetchone())
        runs = [(name, workers) for name in QUERIES for workers in (0, 4)]
        best = {}
        for _ in range(rounds):
            random.shuffle(runs)
            for name, workers in runs:
                cursor.execute(f"SET max_parallel_workers_per_gather = {workers}")
                seconds = timed(cursor, QUERIES[name])
                best[name, workers] = min(seconds, best.get((name, workers), seconds))
        print(f"{ROWS} rows, best of {rounds}:")
        print(f"{'query':<30} {'1 process':>10} {'4 workers':>10}")
        for name in QUERIES:
            print(f"{name:<30} {best[name, 0]:>9.3f}s {best[name, 4]:>9.3f}s")
        connection.close()


if __name__ == "__main__":
    main()
