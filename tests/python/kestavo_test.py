"""import kestavo: the engine's own test cases through kestavo.grade give the
engine's texts; grade_many and grade_frame grade as kestavo-grade grades
the same rows; numbers by their shortest exact text, float32 too; the two
marks that pd.cut grades wrong, named; class lists read and graded through
the class-list library; scales by a preset's name or a scale file's text,
with rounding rules, as kestavo-grade --scale grades, and their failures in
its words.

Paths come from the environment (tests/CMakeLists.txt sets them):
KESTAVO_EXPECTED_TEXTS, KESTAVO_GRADE, KESTAVO_SOURCE; the module is found
on PYTHONPATH."""

import csv
import decimal
import fractions
import os
import pathlib
import random
import subprocess
import sys
import threading

import numpy
import pandas
import pytest
import re

import kestavo

SOURCE = pathlib.Path(os.environ["KESTAVO_SOURCE"])
sys.path.insert(0, str(SOURCE / "tests"))
import engine_requests  # noqa: E402
import scale_cases  # noqa: E402

GRADE = os.environ["KESTAVO_GRADE"]
USUAL = [97, 90, 87, 83, 80, 77, 73, 70, 67, 63, 60]
# A plain decimal, as Decimal reads it, of a size it holds.
NUMERIC = re.compile(r"\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d{1,3})?\s*", re.ASCII)
LETTERS = ["A+", "A", "A-", "B+", "B", "B-", "C+", "C", "C-", "D+", "D", "F"]


@pytest.fixture(scope="module")
def requests_and_answers():
    requests = engine_requests.engine_requests(SOURCE / "tests/grading_rules_test.cpp",
                                               SOURCE / "tests/number_text_test.cpp")
    answers = engine_requests.engine_answers(os.environ["KESTAVO_EXPECTED_TEXTS"], requests)
    return requests, [tuple(a or None for a in answer) for answer in answers]


def test_every_engine_case_gives_the_engines_texts(requests_and_answers):
    requests, answers = requests_and_answers
    assert len(requests) > 150
    shown = [tuple(kestavo.grade(r[0], r[1], None if r[2:] == engine_requests.USUAL_THRESHOLDS
                                 else r[2:])) for r in requests]
    assert [(r[:2], s, a) for r, s, a in zip(requests, shown, answers) if s != a] == []


def test_decimals_are_read_by_their_exact_text(requests_and_answers):
    requests, answers = requests_and_answers
    numeric = [([decimal.Decimal(t.strip()) for t in request], answer)
               for request, answer in zip(requests, answers)
               if all(NUMERIC.fullmatch(t) for t in request)]
    assert len(numeric) > 60
    shown = [tuple(kestavo.grade(t[0], t[1], t[2:])) for t, _ in numeric]
    assert [(t[:2], s, a) for (t, a), s in zip(numeric, shown) if s != a] == []


@pytest.mark.parametrize("mark, full, expected", [
    (34.8, 40, ("87 %", "A-", "3.70", "Very Good", "First Class")),
    (numpy.float64(34.8), numpy.int64(40), ("87 %", "A-", "3.70", "Very Good", "First Class")),
    # float32 by its own shortest text, "34.8", not by the double it widens to.
    (numpy.float32(34.8), 40, ("87 %", "A-", "3.70", "Very Good", "First Class")),
    (decimal.Decimal("34.800000000000000000000000001"), 40,
     ("87 %", "A-", "3.70", "Very Good", "First Class")),
    (2, 3, ("66.67 %", "D+", "1.30", "Passing", "No Class")),
    (10**400, 100, (None,) * 5),
    ("1e400", "100", (None,) * 5),
    (float("inf"), 100, (None,) * 5),
    (float("nan"), 100, (None,) * 5),
    (decimal.Decimal("NaN"), 100, (None,) * 5),
    (None, 100, (None,) * 5),
    (50, 0, (None,) * 5),
    ("", 40, ("0 %", "F", "0.00", "Fail", "No Class")),
])
def test_one_request_as_the_window_grades_it(mark, full, expected):
    assert tuple(kestavo.grade(mark, full)) == expected


@pytest.mark.parametrize("bad, error", [
    (True, TypeError), (b"34", TypeError), (object(), TypeError),
])
def test_a_mark_of_another_kind_is_refused(bad, error):
    with pytest.raises(error):
        kestavo.grade(bad, 40)
    with pytest.raises(error):
        kestavo.grade_many([20, bad], 40)


def test_a_scale_needs_eleven_thresholds():
    with pytest.raises(ValueError, match="11 thresholds"):
        kestavo.grade(20, 40, [90, 80])
    with pytest.raises(ValueError, match="threshold 3"):
        kestavo.grade_many([20], 40, USUAL[:2] + [None] + USUAL[3:])


def exact_grade(mark, full):
    """The grade of a mark out of a full mark in exact arithmetic."""
    percentage = fractions.Fraction(mark) / fractions.Fraction(full) * 100
    return next((letter for letter, lowest in zip(LETTERS, USUAL) if percentage >= lowest), "F")


def test_pd_cut_grades_two_marks_wrong_and_kestavo_none():
    # A test out of 40 and a quiz out of 18, marked in tenths.
    marks = [(f"{t / 10:.1f}", full) for full in (40, 18) for t in range(full * 10 + 1)]
    exact = [exact_grade(m, f) for m, f in marks]
    values = numpy.array([float(m) for m, _ in marks])
    fulls = numpy.array([float(f) for _, f in marks])
    cut = pandas.cut(values / fulls * 100, [-numpy.inf] + USUAL[::-1] + [numpy.inf], right=False,
                     labels=LETTERS[::-1]).astype(str)
    wrong = {(m, f): (c, e) for (m, f), c, e in zip(marks, cut, exact) if c != e}
    assert wrong == {("34.8", 40): ("B+", "A-"), ("16.2", 18): ("A-", "A")}
    assert list(kestavo.grade_many(values, fulls)[1]) == exact


def class_rows(seed, count):
    """Marks as a class list holds them: decimals, blanks, "absent", dates,
    a mark going on after its number, marks beyond the full mark and below
    0, full marks of 0, huge numbers."""
    draw = random.Random(seed)
    odd = ["", "absent", "2024-03-01", "12:30", "-3", "45.5", "28/40", "1e400", "0", " 3 5 ",
           "87 %", "1,000", "7,5"]
    rows = []
    for i in range(count):
        mark = draw.choice(odd) if draw.random() < 0.15 else \
            f"{draw.uniform(0, 42):.{draw.randint(0, 3)}f}"
        rows.append((f"S{i:05d}", mark, draw.choice(["40", "40", "40", "50", "0", "", "1e400"])))
    return rows


def kestavo_grade(tmp_path, rows, *options, delimiter=","):
    listed = tmp_path / "class.csv"
    with open(listed, "w", newline="") as out:
        writer = csv.writer(out, delimiter=delimiter, lineterminator="\n")
        writer.writerow(["Student", "Mark", "Full"])
        writer.writerows(rows)
    graded = tmp_path / "graded.csv"
    subprocess.run([GRADE, "-q", "-o", str(graded), *options, str(listed)], check=False)
    frame = pandas.read_csv(graded, dtype=str, keep_default_na=False, delimiter=delimiter)
    return frame, listed


@pytest.mark.parametrize("options, missing", [([], "excused"), (["--missing-as-zero"], "zero")])
def test_grade_frame_grades_as_kestavo_grade(tmp_path, options, missing):
    rows = class_rows(3, 5000)
    expected, _ = kestavo_grade(tmp_path, rows, "--full-mark-column", "Full", *options)
    frame = pandas.DataFrame(rows, columns=["Student", "Mark", "Full"])
    graded = kestavo.grade_frame(frame, mark="Mark", full_mark="Full", missing=missing)
    assert list(graded.columns) == list(expected.columns)
    assert graded.fillna("").equals(expected)


def test_a_list_with_decimal_commas_grades_as_kestavo_grade(tmp_path):
    rows = [(s, m.replace(".", ","), f) for s, m, f in class_rows(5, 2000)]
    expected, _ = kestavo_grade(tmp_path, rows, "--full-mark-column", "Full", delimiter=";")
    frame = pandas.DataFrame(rows, columns=["Student", "Mark", "Full"])
    graded = kestavo.grade_frame(frame, full_mark="Full", decimal_comma=True)
    assert graded.fillna("").equals(expected)


def test_grade_many_takes_lists_arrays_and_series_alike():
    marks = [34.8, 26, None, 40, 17.5]
    expected = kestavo.grade_many(marks, 40)
    for given in (numpy.array(marks, dtype=float), pandas.Series(marks),
                  pandas.Series(marks, dtype="Float64"), tuple(marks)):
        assert [list(a) for a in kestavo.grade_many(given, 40)] == [list(a) for a in expected]
    assert list(expected[1]) == ["A-", "D+", None, "A+", "F"]
    # A number is no text: with decimal commas its point is still its point.
    commas = kestavo.grade_many(numpy.array([34.8, 1234.5]), ["40", "2.000"], decimal_comma=True)
    assert list(commas[0]) == ["87 %", "61,73 %"] and list(commas[2]) == ["3,70", "1,00"]
    ints = kestavo.grade_many(numpy.array([30, 35], dtype=numpy.int32),
                              pandas.Series([40, 40], dtype="Int64"))
    assert list(ints[0]) == ["75 %", "87.5 %"]
    series = pandas.Series(["34.8", "x"], index=["ann", "bo"])
    frame = kestavo.grade_many(series, "40", as_frame=True)
    assert list(frame.index) == ["ann", "bo"] and list(frame.columns) == list(kestavo.RESULT_COLUMNS)
    with pytest.raises(ValueError, match="different lengths"):
        kestavo.grade_many([1, 2], [40])


def test_grade_many_releases_the_gil_while_grading():
    # Texts: reading them takes the GIL, grading them does not.
    marks = [f"{m:.2f}" for m in numpy.random.default_rng(1).uniform(0, 40, 1_000_000)]
    ticks = []
    done = threading.Event()

    def tick():
        while not done.is_set():
            ticks.append(1)
            done.wait(0.001)

    ticker = threading.Thread(target=tick)
    ticker.start()
    kestavo.grade_many(marks, 40)
    done.set()
    ticker.join()
    # Held for the whole call, the GIL would not let the other thread run at all.
    assert len(ticks) > 20


def test_grade_frame_names_the_columns_as_kestavo_grade():
    frame = pandas.DataFrame({"Mark": ["20"], "Grade": ["old"]})
    graded = kestavo.grade_frame(frame, full_mark=40)
    assert list(graded.columns) == ["Mark", "Grade", "Percentage (Mark)", "Grade (Mark)",
                                    "CGPA (Mark)", "Comment (Mark)", "Class (Mark)"]
    assert list(frame.columns) == ["Mark", "Grade"]  # the frame given is left as it was
    with pytest.raises(KeyError):
        kestavo.grade_frame(frame, full_mark="Full")


def test_read_and_grade_a_class_list(tmp_path):
    rows = class_rows(9, 500)
    expected, listed = kestavo_grade(tmp_path, rows, "--full-mark-column", "Full",
                                     "--summary-csv", str(tmp_path / "summary.csv"))
    read = kestavo.read_class_list(listed)
    assert read.values.tolist() == [list(r) for r in rows] and not read.attrs["decimal_comma"]
    out = tmp_path / "again.csv"
    found = kestavo.grade_class_list(listed, out, full_mark_column="Full")
    assert out.read_bytes() == (tmp_path / "graded.csv").read_bytes()
    assert found["rows"] == 500 and found["may_be_wrong"]
    figures = list(csv.DictReader(open(tmp_path / "summary.csv")))
    summary = found["columns"][0]["summary"]
    assert [int(f["Value"]) for f in figures if f["Kind"] == "grade"] == \
        list(summary["grades"].values())
    assert float(next(f["Value"] for f in figures if f["Name"] == "median")) == summary["median"]
    with pytest.raises(kestavo.ClassListError) as failed:
        kestavo.grade_class_list(listed, out, mark="Score", full_mark=40)
    assert failed.value.kind == "UnknownColumn" and failed.value.detail == "Score"
    assert out.read_bytes() == (tmp_path / "graded.csv").read_bytes()


def test_a_workbook_is_read_and_graded(tmp_path):
    openpyxl = pytest.importorskip("openpyxl")
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.append(["Name", "Mark"])
    for row in (["Ann", 34.8], ["Bo", "absent"], ["Cy", 26], ["Di", None]):
        sheet.append(row)
    path = tmp_path / "class.xlsx"
    book.save(path)
    read = kestavo.read_class_list(path)
    assert read.values.tolist() == [["Ann", 34.8], ["Bo", "absent"], ["Cy", 26.0], ["Di", None]]
    graded = kestavo.grade_frame(read, full_mark=40)
    assert list(graded["Grade"]) == ["A-", None, "D+", None]
    found = kestavo.grade_class_list(path, tmp_path / "graded.csv", full_mark=40)
    assert found["columns"][0]["no_mark"] == 2


@pytest.mark.parametrize("scale, rounding", scale_cases.SCALES,
                         ids=["uk-honours", "us-4.0 half-up:0", "germany", "kestavo down:0",
                              "file's text"])
def test_a_scale_grades_as_kestavo_grade(tmp_path, scale, rounding):
    rows = class_rows(9, 3000)
    expected, _ = kestavo_grade(tmp_path, rows, "--full-mark-column", "Full",
                                *scale_cases.options(tmp_path, scale, rounding))
    frame = pandas.DataFrame(rows, columns=["Student", "Mark", "Full"])
    graded = kestavo.grade_frame(frame, mark="Mark", full_mark="Full", scale=scale,
                                 rounding=rounding)
    assert list(graded.columns) == list(expected.columns)
    assert graded.fillna("").equals(expected)
    # One request at a time: plain decimals, which the window and a class list read alike.
    plain = [(m, "40") for m in scale_cases.EDGE_MARKS]
    plain += [(m, f) for _, m, f in rows if NUMERIC.fullmatch(m) and f in ("40", "50")]
    answers = scale_cases.graded_rows(GRADE, tmp_path, plain, scale, rounding)
    shown = [tuple(kestavo.grade(m, f, scale=scale, rounding=rounding)) for m, f in plain]
    assert [(r, s, a) for r, s, a in zip(plain, shown, answers) if s != a] == []


@pytest.mark.parametrize("scale, rounding", scale_cases.BAD_SCALES)
def test_a_bad_scale_raises_value_error_in_kestavo_grades_words(tmp_path, scale, rounding):
    words = scale_cases.failure_words(GRADE, tmp_path, scale, rounding)
    calls = [lambda: kestavo.grade("20", "40", scale=scale, rounding=rounding),
             lambda: kestavo.grade_many(["20"], 40, scale=scale, rounding=rounding),
             lambda: kestavo.grade_frame(pandas.DataFrame({"Mark": ["20"]}), full_mark=40,
                                         scale=scale, rounding=rounding)]
    for call in calls:
        with pytest.raises(ValueError) as raised:
            call()
        assert str(raised.value) == words
    with pytest.raises(ValueError, match="either --thresholds or --scale"):
        kestavo.grade("20", "40", USUAL, scale="uk-honours")
