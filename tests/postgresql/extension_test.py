"""CREATE EXTENSION kestavo on a server of the test's own: the engine's own
test cases through SQL give the engine's texts, as text and as numeric;
numeric marks of 30 digits, NULLs, blanks, '1e400', NaN and infinities;
a parallel query over 10^6 rows equal to one process; the summary equal
to kestavo-grade --summary-csv on the same rows; scales by a preset's name
or a scale file's text, with rounding rules, equal to kestavo-grade --scale,
and their failures in its words; version 1.0 updated to 1.1.

Paths come from the environment (tests/CMakeLists.txt sets them):
KESTAVO_PG_LIB, KESTAVO_PG_FILES (the control and SQL files, separated by
':'), KESTAVO_EXPECTED_TEXTS, KESTAVO_GRADE, KESTAVO_SOURCE."""

import csv
import decimal
import io
import os
import pathlib
import random
import re
import subprocess
import sys

import psycopg2
import psycopg2.extras
import pytest

SOURCE = pathlib.Path(os.environ["KESTAVO_SOURCE"])
sys.path.insert(0, str(SOURCE / "tests"))
sys.path.insert(0, str(SOURCE / "tests" / "postgresql"))
import engine_requests  # noqa: E402
import scale_cases  # noqa: E402
import server  # noqa: E402

NO_GRADE = (None, None, None, None, None)
# A plain decimal as numeric reads it, with an exponent it can hold.
NUMERIC = re.compile(r"\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d{1,3})?\s*", re.ASCII)


@pytest.fixture(scope="module")
def database():
    files = os.environ["KESTAVO_PG_FILES"].split(":")
    try:
        with server.Server(os.environ["KESTAVO_PG_LIB"], files) as running:
            connection = running.connect()
            connection.cursor().execute("CREATE EXTENSION kestavo")
            yield connection
            connection.close()
    except server.NoServerUser as why:
        pytest.skip(str(why))


@pytest.fixture(scope="module")
def requests_and_answers():
    requests = engine_requests.engine_requests(SOURCE / "tests/grading_rules_test.cpp",
                                               SOURCE / "tests/number_text_test.cpp")
    assert len(requests) > 150
    answers = engine_requests.engine_answers(os.environ["KESTAVO_EXPECTED_TEXTS"], requests)
    return requests, [tuple(a or None for a in answer) for answer in answers]


def query(connection, sql, *arguments):
    with connection.cursor() as cursor:
        cursor.execute(sql, arguments)
        return cursor.fetchall()


def graded_requests(connection, requests, cast):
    """Each request through kestavo.grade, the thresholds given where they
    are not the usual ones, as text or as numeric."""
    with connection.cursor() as cursor:
        cursor.execute("CREATE TEMPORARY TABLE requests (id int, texts text[])")
        psycopg2.extras.execute_values(cursor, "INSERT INTO requests VALUES %s",
                                       list(enumerate(requests)))
        cursor.execute(f"""
            SELECT (CASE WHEN texts[3:13] = %s::text[]
                         THEN kestavo.grade(texts[1]::{cast}, texts[2]::{cast})
                         ELSE kestavo.grade(texts[1]::{cast}, texts[2]::{cast},
                                            texts[3:13]::{cast}[]) END).*
            FROM requests ORDER BY id""", (engine_requests.USUAL_THRESHOLDS,))
        rows = cursor.fetchall()
        cursor.execute("DROP TABLE requests")
    return rows


def differing(requests, shown, answers):
    return [(r[:2], s, a) for r, s, a in zip(requests, shown, answers) if s != a]


def test_every_engine_case_through_sql_gives_the_engines_texts(database, requests_and_answers):
    requests, answers = requests_and_answers
    shown = graded_requests(database, requests, "text")
    assert differing(requests, shown, answers) == []


def test_numeric_marks_give_the_texts_of_their_decimals(database, requests_and_answers):
    requests, answers = requests_and_answers
    numeric = [(r, a) for r, a in zip(requests, answers)
               if all(NUMERIC.fullmatch(t) for t in r)]
    assert len(numeric) > 60
    shown = graded_requests(database, [r for r, _ in numeric], "numeric")
    assert differing([r for r, _ in numeric], shown, [a for _, a in numeric]) == []


def test_numeric_of_30_digits_is_read_by_its_exact_text(database):
    draw = random.Random(30)
    marks = []
    for _ in range(300):
        digits = "".join(draw.choice("0123456789") for _ in range(30))
        point = draw.randint(1, 3)
        marks.append(f"{digits[:point]}.{digits[point:]}")
    # Exactly halfway between two shown percentages, and a hair either side.
    marks += ["86.9999999999999999999999999999", "86.995000000000000000000000000",
              "86.994999999999999999999999999", "96.9999999999999999999999999999"]
    requests = [[m, "100.000000000000000000000000000"] + engine_requests.USUAL_THRESHOLDS
                for m in marks]
    answers = [tuple(a or None for a in answer) for answer in
               engine_requests.engine_answers(os.environ["KESTAVO_EXPECTED_TEXTS"], requests)]
    shown = query(database, """
        SELECT (kestavo.grade(m::numeric, 100.000000000000000000000000000)).*
        FROM unnest(%s::text[]) WITH ORDINALITY AS r(m, i) ORDER BY i""", marks)
    assert differing(requests, shown, answers) == []
    # The same marks through a double: 34.8 of 40 is 86.99999999999999, a B+.
    assert query(database, "SELECT (kestavo.grade(34.8, 40)).grade, "
                           "CASE WHEN 34.8::float8 / 40 * 100 >= 87 THEN 'A-' ELSE 'B+' END") == \
        [("A-", "B+")]


@pytest.mark.parametrize("call, expected", [
    # NULLs: no request at all.
    ("kestavo.grade(NULL, '40')", None),
    ("kestavo.grade('20', NULL)", None),
    ("kestavo.grade(NULL::numeric, 40)", None),
    ("kestavo.grade('20', '40', NULL)", None),
    # Blanks read as the window reads them: a blank mark is 0, a blank full mark no grade.
    ("kestavo.grade('', '40')", ("0 %", "F", "0.00", "Fail", "No Class")),
    ("kestavo.grade('  ', '40')", ("0 %", "F", "0.00", "Fail", "No Class")),
    ("kestavo.grade('20', '')", NO_GRADE),
    # Beyond the double range, as text and as numeric.
    ("kestavo.grade('1e400', '100')", NO_GRADE),
    ("kestavo.grade('50', '1e400')", NO_GRADE),
    ("kestavo.grade('1e400'::numeric, 100)", NO_GRADE),
    ("kestavo.grade('Infinity'::numeric, 100)", NO_GRADE),
    ("kestavo.grade(50, '-Infinity'::numeric)", NO_GRADE),
    ("kestavo.grade('NaN'::numeric, 100)", NO_GRADE),
    ("kestavo.grade(50, 'NaN'::numeric)", NO_GRADE),
    ("kestavo.grade(50, 0)", NO_GRADE),
    # A percentage without a grade: a threshold beyond range that the cascade reaches.
    ("kestavo.grade(50, 100, array['1e400', 90, 87, 83, 80, 77, 73, 70, 67, 63, 60]::numeric[])",
     ("50 %", None, None, None, None)),
    ("kestavo.grade(50, 100, array['Infinity', 90, 87, 83, 80, 77, 73, 70, 67, 63, 60]::numeric[])",
     ("50 %", None, None, None, None)),
    # Marks to more places than a double holds, and the classic.
    ("kestavo.grade(34.8, 40)", ("87 %", "A-", "3.70", "Very Good", "First Class")),
    ("kestavo.grade('34.8', '40')", ("87 %", "A-", "3.70", "Very Good", "First Class")),
    ("kestavo.grade(2, 3)", ("66.67 %", "D+", "1.30", "Passing", "No Class")),
    ("kestavo.grade('55', '100', array['50', '45', '40', '35', '30', '25', '20', '15', '10', '5', '0'])",
     ("55 %", "A+", "4.00", "Excellent", "First Class")),
])
def test_requests_without_a_grade_give_nulls_never_an_error(database, call, expected):
    # A row of NULLs is not NULL itself: it is written "(,,,,)".
    (row,) = query(database, f"SELECT ({call})::text IS NULL, ({call}).*")
    assert (None if row[0] else row[1:]) == expected


@pytest.mark.parametrize("thresholds, error", [
    ("array['97', '90']", "a scale needs 11 thresholds"),
    ("array['97', '90', '87', '83', '80', '77', '73', '70', '67', '63', NULL]", "threshold 11"),
    ("array[97, 90, 87, 83, 80, 77, 73, 70, 67, 63, 'NaN']::numeric[]", "threshold 11"),
    ("array[array['97', '90', '87', '83', '80', '77', '73', '70', '67', '63', '60']]",
     "a scale needs 11"),
])
def test_a_scale_of_another_shape_is_an_error(database, thresholds, error):
    full = "40" if "numeric" in thresholds else "'40'"
    mark = "20" if "numeric" in thresholds else "'20'"
    with pytest.raises(psycopg2.Error, match=error):
        query(database, f"SELECT kestavo.grade({mark}, {full}, {thresholds})")


def test_a_parallel_query_over_a_million_rows_equals_one_process(database):
    with database.cursor() as cursor:
        cursor.execute("""
            CREATE TABLE million AS
            SELECT i, (i * 7919 % 40001) / 1000.0 AS mark, 40 + i % 3 * 30 AS full_mark,
                   CASE WHEN i % 97 = 0 THEN 'absent' WHEN i % 89 = 0 THEN ''
                        ELSE ((i * 7919 % 40001) / 1000.0)::text END AS typed
            FROM generate_series(1::bigint, 1000000) AS i""")
        cursor.execute("ANALYZE million")
        graded = """SELECT i, n.*, t.percentage AS typed_percentage, t.grade AS typed_grade,
                           t.cgpa AS typed_cgpa, t.comment AS typed_comment, t.class AS typed_class
                    FROM million, LATERAL kestavo.grade(mark, full_mark) AS n,
                         LATERAL kestavo.grade(typed, full_mark::text) AS t"""
        cursor.execute("SET max_parallel_workers_per_gather = 0")
        cursor.execute(f"CREATE TABLE one_process AS {graded}")
        for setting in ("max_parallel_workers_per_gather = 4", "parallel_setup_cost = 0",
                        "parallel_tuple_cost = 0", "min_parallel_table_scan_size = 0",
                        "parallel_leader_participation = off"):
            cursor.execute(f"SET {setting}")
        cursor.execute(f"EXPLAIN (ANALYZE, COSTS OFF) CREATE TABLE parallel AS {graded}")
        plan = [line for (line,) in cursor.fetchall()]
        # The grading itself runs in the workers, below the Gather.
        assert plan[0].startswith("Gather") and "Workers Launched: 4" in "\n".join(plan), plan
        cursor.execute("RESET ALL")
        (difference,) = query(database, """
            SELECT count(*) FROM ((TABLE one_process EXCEPT ALL TABLE parallel)
                                  UNION ALL (TABLE parallel EXCEPT ALL TABLE one_process)) d""")
        assert difference == (0,)
        assert query(database, "SELECT count(*), count(grade) FROM parallel")[0][0] == 1000000
        cursor.execute("DROP TABLE million, one_process, parallel")


def class_list(seed, rows):
    """Marks as a class list holds them: decimals, blanks, "absent", a
    date, marks above the full mark and below 0, full marks of 0."""
    draw = random.Random(seed)
    odd = ["", "absent", "2024-03-01", "12:30", "-3", "45.5", "28/40", "1e400", "0"]
    marks, fulls = [], []
    for _ in range(rows):
        marks.append(draw.choice(odd) if draw.random() < 0.1 else
                     f"{draw.uniform(0, 42):.{draw.randint(0, 3)}f}")
        fulls.append(draw.choice(["40", "40", "40", "50", "0", "", "1e400"]))
    return marks, fulls


def kestavo_grade_figures(tmp_path, marks, fulls, *options):
    listed = tmp_path / "class.csv"
    with open(listed, "w", newline="") as out:
        writer = csv.writer(out, lineterminator="\n")
        # A student on each row: a row of empty cells alone kestavo-grade passes over.
        writer.writerow(["Student", "Mark", "Full"])
        writer.writerows((f"S{i}", m, f) for i, (m, f) in enumerate(zip(marks, fulls)))
    subprocess.run([os.environ["KESTAVO_GRADE"], "--full-mark-column", "Full", "-q",
                    "--summary-csv", str(tmp_path / "summary.csv"), "-o", str(tmp_path / "out.csv"),
                    *options, str(listed)], check=False)
    with open(tmp_path / "summary.csv", newline="") as figures:
        return [(r["Kind"], r["Name"], r["Value"]) for r in csv.DictReader(figures)]


def same_figures(shown, expected):
    def number(row):
        kind, name, value = row
        if kind == "percentage" and value not in (None, ""):
            value = decimal.Decimal(value)
        return kind, name, value or None
    return [number(r) for r in shown] == [number(r) for r in expected]


@pytest.mark.parametrize("thresholds", [None, ["95", "90", "85", "80", "75", "70", "65", "60",
                                               "55", "50", "45"]])
def test_the_summary_is_kestavo_grades(database, tmp_path, thresholds):
    marks, fulls = class_list(7, 3000)
    options = ["--thresholds", ",".join(thresholds)] if thresholds else []
    expected = kestavo_grade_figures(tmp_path, marks, fulls, *options)
    extra = ", %s::text[]" if thresholds else ""
    shown = query(database, f"""
        SELECT * FROM kestavo.figures((
            SELECT kestavo.summary(m, f{extra})
            FROM unnest(%s::text[], %s::text[]) AS r(m, f)))""",
                  *([thresholds] if thresholds else []), marks, fulls)
    assert [r for r in shown if r not in expected] == [] and same_figures(shown, expected)
    # NULL marks are no marks.
    (row,) = query(database, "SELECT (s).graded, (s).no_mark FROM (SELECT kestavo.summary(m, '40')"
                             " AS s FROM unnest(array[NULL, '20', 'absent']) AS m) AS x")
    assert row == (1, 2)


def test_the_summary_of_numeric_marks_is_kestavo_grades(database, tmp_path):
    draw = random.Random(11)
    marks = [f"{draw.uniform(-2, 45):.{draw.randint(0, 4)}f}" for _ in range(2000)]
    fulls = [draw.choice(["40", "50", "0"]) for _ in marks]
    expected = kestavo_grade_figures(tmp_path, marks, fulls)
    shown = query(database, """
        SELECT * FROM kestavo.figures((
            SELECT kestavo.summary(m, f) FROM unnest(%s::numeric[], %s::numeric[]) AS r(m, f)))""",
                  marks, fulls)
    assert same_figures(shown, expected), (shown, expected)


def test_a_summary_of_no_rows_counts_none(database):
    (row,) = query(database, "SELECT (s).* FROM (SELECT kestavo.summary(m, '40') AS s "
                             "FROM unnest(array[]::text[]) AS m) AS x")
    assert row == ([0] * 12, [0] * 4, 0, 0, 0, 0, None, None, None, None,
                   ["A+", "A", "A-", "B+", "B", "B-", "C+", "C", "C-", "D+", "D", "F"],
                   ["First Class", "Second Class", "Third Class", "No Class"])


def test_an_excused_mark_is_counted_apart_from_no_mark(database):
    (row,) = query(database, "SELECT (s).graded, (s).no_mark, (s).excused, (s).not_graded FROM "
                             "(SELECT kestavo.summary(m, '40') AS s FROM unnest(array['EX', "
                             "' excused ', 'absent', NULL, '20', 'Exc']) AS m) AS x")
    assert row == (1, 2, 3, 0)


def test_one_summary_is_graded_with_one_scale(database):
    with pytest.raises(psycopg2.Error, match="one scale"):
        query(database, """
            SELECT kestavo.summary(m, '40', t) FROM (VALUES
              ('20', array['97', '90', '87', '83', '80', '77', '73', '70', '67', '63', '60']),
              ('30', array['97', '90', '87', '83', '80', '77', '73', '70', '67', '63', '50']))
              AS r(m, t)""")


def scale_rows(seed, count):
    """Plain decimal marks, read alike as text and as numeric: the edges of
    the scales' grades, and others, of full marks of 40, 50 and 0."""
    draw = random.Random(seed)
    rows = [(m, "40") for m in scale_cases.EDGE_MARKS] + [("3", "0")]
    rows += [(f"{draw.uniform(-1, 52):.{draw.randint(0, 4)}f}", draw.choice(["40", "50"]))
             for _ in range(count)]
    return rows


def rule_argument(rounding):
    return (", rounding => %s", [rounding]) if rounding else ("", [])


@pytest.mark.parametrize("scale, rounding", scale_cases.SCALES,
                         ids=["uk-honours", "us-4.0 half-up:0", "germany", "kestavo down:0",
                              "file's text"])
def test_a_scale_by_name_or_text_grades_as_kestavo_grade(database, tmp_path, scale, rounding):
    rows = scale_rows(5, 1500)
    expected = scale_cases.graded_rows(os.environ["KESTAVO_GRADE"], tmp_path, rows, scale,
                                       rounding)
    rule, rule_value = rule_argument(rounding)
    marks, fulls = [m for m, _ in rows], [f for _, f in rows]
    for cast in ("text", "numeric"):
        shown = query(database, f"""
            SELECT (kestavo.grade(m::{cast}, f::{cast}, scale => %s{rule})).*
            FROM unnest(%s::text[], %s::text[]) WITH ORDINALITY AS r(m, f, i) ORDER BY i""",
                      scale, *rule_value, marks, fulls)
        assert [(r, s, e) for r, s, e in zip(rows, shown, expected) if s != e] == [], cast


def test_each_row_is_graded_with_its_own_scale(database):
    # One call site, its scale changing from row to row and back.
    shown = query(database, """
        SELECT (kestavo.grade('34.8', '40', s, r)).grade
        FROM unnest(array['uk-honours', 'us-4.0', 'us-4.0', 'uk-honours', 'us-4.0'],
                    array['exact', 'exact', 'half-up:0', 'exact', 'exact'])
             WITH ORDINALITY AS x(s, r, i) ORDER BY i""")
    assert [g for (g,) in shown] == ["First", "B+", "B+", "First", "B+"]
    shown = query(database, """
        SELECT (kestavo.grade('28.998', '40', s)).grade
        FROM unnest(array['us-4.0', 'pass-fail', 'us-4.0']) WITH ORDINALITY AS x(s, i) ORDER BY i""")
    assert [g for (g,) in shown] == ["C-", "Pass", "C-"]


@pytest.mark.parametrize("scale, rounding", scale_cases.BAD_SCALES)
def test_a_bad_scale_is_an_error_in_kestavo_grades_words(database, tmp_path, scale, rounding):
    words = scale_cases.failure_words(os.environ["KESTAVO_GRADE"], tmp_path, scale, rounding)
    rule, rule_value = rule_argument(rounding)
    for call in (f"kestavo.grade('20', '40', scale => %s{rule})",
                 f"kestavo.grade(20, 40, scale => %s{rule})"):
        with pytest.raises(psycopg2.Error) as raised:
            query(database, f"SELECT {call}", scale, *rule_value)
        assert raised.value.pgerror.split("\n")[0] == "ERROR:  " + words
    summary = "kestavo.summary(m, '40', %s" + (", %s)" if rounding else ")")
    with pytest.raises(psycopg2.Error) as raised:
        query(database, f"SELECT {summary} FROM unnest(array['1', '2']) AS m", scale,
              *rule_value)
    assert raised.value.pgerror.split("\n")[0] == "ERROR:  " + words
    # The server is still there.
    assert query(database, "SELECT (kestavo.grade('34.8', '40')).grade") == [("A-",)]


@pytest.mark.parametrize("scale, rounding", [("uk-honours", None), ("us-4.0", "half-up:0"),
                                             (scale_cases.OWN_SCALE, None)])
def test_the_summary_by_a_scale_is_kestavo_grades(database, tmp_path, scale, rounding):
    marks, fulls = class_list(13, 2000)
    expected = kestavo_grade_figures(tmp_path, marks, fulls,
                                     *scale_cases.options(tmp_path, scale, rounding))
    extra = ", %s, %s" if rounding else ", %s"
    for cast in ("text", "numeric"):
        if cast == "numeric":
            plain = [i for i, (m, f) in enumerate(zip(marks, fulls))
                     if NUMERIC.fullmatch(m) and NUMERIC.fullmatch(f) and "e" not in m + f]
            marks, fulls = [marks[i] for i in plain], [fulls[i] for i in plain]
            expected = kestavo_grade_figures(tmp_path, marks, fulls,
                                             *scale_cases.options(tmp_path, scale, rounding))
        shown = query(database, f"""
            SELECT * FROM kestavo.figures((
                SELECT kestavo.summary(m::{cast}, f::{cast}{extra})
                FROM unnest(%s::text[], %s::text[]) AS r(m, f)))""",
                      scale, *([rounding] if rounding else []), marks, fulls)
        assert same_figures(shown, expected), (cast, shown, expected)
    with pytest.raises(psycopg2.Error, match="one scale"):
        query(database, "SELECT kestavo.summary(m, '40', s) FROM (VALUES ('20', 'uk-honours'), "
                        "('30', 'us-4.0')) AS r(m, s)")


def execute(connection, sql):
    with connection.cursor() as cursor:
        cursor.execute(sql)


def test_version_1_0_updates_to_1_1(database):
    execute(database, "DROP DATABASE IF EXISTS updated")
    execute(database, "CREATE DATABASE updated")
    where = database.get_dsn_parameters()
    older = psycopg2.connect(host=where["host"], dbname="updated", user=where["user"])
    older.autocommit = True
    try:
        execute(older, "CREATE EXTENSION kestavo VERSION '1.0'")
        with pytest.raises(psycopg2.Error):
            query(older, "SELECT kestavo.grade('34.8', '40', scale => 'uk-honours')")
        # A 1.0 summary type of ten columns, filled by the 1.1 module.
        assert len(query(older, "SELECT (kestavo.summary(m, '40')).* "
                                "FROM unnest(array['20']) AS m")[0]) == 10
        execute(older, "ALTER EXTENSION kestavo UPDATE")
        assert query(older, "SELECT extversion FROM pg_extension WHERE extname = 'kestavo'") == [
            ("1.1",)]
        assert query(older, "SELECT (kestavo.grade('34.8', '40', scale => 'uk-honours')).grade, "
                            "(kestavo.grade(34.8, 40)).grade") == [("First", "A-")]
        assert query(older, "SELECT name, value FROM kestavo.figures((SELECT kestavo.summary("
                            "m, '40', 'pass-fail') FROM unnest(array['19', '30']) AS m)) "
                            "WHERE kind = 'grade'") == [("Pass", "1"), ("Fail", "1")]
    finally:
        older.close()
        execute(database, "DROP DATABASE updated")
