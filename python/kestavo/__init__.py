"""Kestavo's exact grading for Python: a mark and a full mark give the
grading window's five texts (percentage, grade, CGPA, comment, class), one
request at a time or over sequences, NumPy arrays and pandas Series, and
whole class lists (CSV, .xlsx, .ods) as kestavo-grade grades them.

Numbers are read by their shortest exact text, as the window reads what is
typed: 34.8 of 40 is 87 %, an A-, where float arithmetic gives
86.99999999999999 and a B+."""

import decimal
import numbers
from collections import namedtuple

from kestavo import _kestavo
from kestavo._errors import ClassListError

__all__ = ["Result", "RESULT_COLUMNS", "ClassListError", "grade", "grade_many", "grade_frame",
           "read_class_list", "grade_class_list"]

# The five results, in the order kestavo-grade adds them, by its names.
RESULT_COLUMNS = ("Percentage", "Grade", "CGPA", "Comment", "Class")

Result = namedtuple("Result", ["percentage", "grade", "cgpa", "comment", "class_"])
Result.__doc__ = "The window's five texts for one request; None where it shows none."

MISSING = ("excused", "zero")


def grade(mark, full_mark, thresholds=None, scale=None, rounding=None):
    """One request exactly as the window grades it. `mark` and `full_mark`
    are texts (read as the window reads its boxes: " 8 5 marks" is 85) or
    numbers; `thresholds` the eleven lowest percentages of A+ down to D, the
    usual ones where None. A request without a grade gives None for what
    it lacks (a full mark of 0, a number beyond the double range, NaN).

    `scale` is a preset's name, as kestavo-grade --list-scales lists them
    ("uk-honours"), or the text of a scale file as kestavo-grade --scale FILE
    reads it; `rounding` a rule as --rounding takes it ("half-up:0"), over
    the scale's own. A scale's points stand in the CGPA's place; a column
    the scale has not is None. A bad scale or rule raises ValueError in
    kestavo-grade's words."""
    return Result(*_kestavo.grade(mark, full_mark, _thresholds(thresholds), scale, rounding))


def grade_many(marks, full_marks, thresholds=None, *, scale=None, rounding=None,
               missing="excused", decimal_comma=False, as_frame=False):
    """Each mark of a sequence, NumPy array or pandas Series with its full
    mark (one for all, or a sequence of the same length), by kestavo-grade's
    rules for a mark column: a mark with no number (None, NaN, "", "absent")
    or a date is excused, its results left None; with missing="zero" such a
    mark is graded as 0, as kestavo-grade --missing-as-zero grades it (a
    date never is). decimal_comma reads "7,5" as 7.5, as kestavo-grade reads
    a list separated by ";", and writes the percentage and the CGPA with
    decimal commas, as it writes them ("87,5 %", "3,70").

    `scale` and `rounding` are grade's.

    Returns five NumPy object arrays (percentage, grade, CGPA or the
    scale's points, comment, class; all None where the scale has no such
    column), or with as_frame=True a pandas DataFrame with the columns
    kestavo-grade adds for the scale (RESULT_COLUMNS for the window's), on
    the index of `marks` where it is a Series. The grading runs with the GIL
    released."""
    if missing not in MISSING:
        raise ValueError(f"missing is one of {MISSING}, not {missing!r}")
    one = _is_scalar(full_marks)
    arrays = _kestavo.grade_many(_values(marks), full_marks if one else _values(full_marks), one,
                                 _thresholds(thresholds), scale, rounding, missing == "zero",
                                 bool(decimal_comma))
    if not as_frame:
        return arrays
    import pandas
    columns = _kestavo.result_columns(_thresholds(thresholds), scale, rounding)
    return pandas.DataFrame({name: values for name, values in zip(columns, arrays) if name},
                            index=marks.index if isinstance(marks, pandas.Series) else None)


def grade_frame(frame, mark="Mark", full_mark=None, thresholds=None, *, scale=None,
                rounding=None, missing="excused", decimal_comma=False):
    """A copy of a pandas DataFrame with the five results of its column
    `mark` added, named as kestavo-grade names them: "Percentage", "Grade",
    "CGPA", "Comment", "Class", or "Percentage (Mark)" and so on where such a
    column is there already; a scale of its own gives its columns, named
    as kestavo-grade names them. `full_mark` is a column's name or a
    number. The options are grade_many's. As a Dask step:
    dask_frame.map_partitions(kestavo.grade_frame, mark="Mark", full_mark=40)."""
    if full_mark is None:
        raise TypeError("grade_frame needs the full mark: a column's name or a number")
    if mark not in frame.columns:
        raise KeyError(f"no column {mark!r} in the frame")
    if isinstance(full_mark, str):
        if full_mark not in frame.columns:
            raise KeyError(f"no column {full_mark!r} in the frame; a number is given as a number")
        full_marks = frame[full_mark]
    else:
        full_marks = full_mark
    results = grade_many(frame[mark], full_marks, thresholds, scale=scale, rounding=rounding,
                         missing=missing, decimal_comma=decimal_comma)
    columns = _kestavo.result_columns(_thresholds(thresholds), scale, rounding)
    header = [str(c) for c in frame.columns]
    names = _kestavo.added_names(header, [list(frame.columns).index(mark)],
                                 [name for name in columns if name])
    graded = frame.copy(deep=False)
    kept = [values for name, values in zip(columns, results) if name]
    for name, values in zip(names, kept):
        graded[name] = values
    return graded


def read_class_list(path, *, sheet=None, header=True, delimiter=None, decimal_comma=None):
    """A class list as a pandas DataFrame, read by kestavo-grade's readers:
    CSV (its delimiter and encoding found as kestavo-grade finds them), or
    the first sheet of an .xlsx or .ods workbook (or the sheet named).
    Texts stay texts, a workbook's numbers are floats, its dates the texts
    a spreadsheet shows, empty cells None. With header=False the columns are
    numbered from 1. decimal_comma: True or False where the list's own
    decimal separator is known, None to take it from the delimiter (";"
    means decimal commas); the frame's attrs["decimal_comma"] tells which."""
    import pandas
    rows, commas = _kestavo.read_class_list(str(path), sheet, _delimiter(delimiter),
                                            decimal_comma is True, decimal_comma is False)
    names = [str(c) for c in rows.pop(0)] if header and rows else []
    width = max([len(names)] + [len(r) for r in rows])
    names += [f"column {i + 1}" for i in range(len(names), width)]
    frame = pandas.DataFrame([r + [None] * (width - len(r)) for r in rows], columns=names,
                             dtype=object)
    frame.attrs["decimal_comma"] = commas
    return frame


def grade_class_list(path, output, *, mark="Mark", full_mark=None, full_mark_column=None,
                     thresholds=None, scale=None, missing="excused", decimal_comma=None,
                     delimiter=None, header=True, sheet=None, to=None, summary_csv=None,
                     force=False):
    """Grades a class list file into `output` exactly as kestavo-grade does,
    with its options under their names here (mark and full_mark may be
    lists, one per mark column; scale is a --scale file). The output is
    replaced only once every row is written. Returns what the run found:
    the rows, whether any may be graded wrong, and for each mark column its
    notes' counts and summary. A list that cannot be graded raises
    ClassListError."""
    if missing not in MISSING:
        raise ValueError(f"missing is one of {MISSING}, not {missing!r}")
    options = _kestavo.Options()
    options.input, options.output = str(path), str(output)
    options.marks = _texts(mark)
    options.full_marks = _texts(full_mark)
    options.full_mark_columns = _texts(full_mark_column)
    if thresholds is not None:
        options.thresholds = thresholds if isinstance(thresholds, str) else \
            ",".join(_number_text(t) for t in thresholds)
    options.scale_file = None if scale is None else str(scale)
    options.missing_as_zero = missing == "zero"
    options.decimal_comma, options.decimal_point = decimal_comma is True, decimal_comma is False
    options.delimiter = _delimiter(delimiter)
    options.header, options.sheet, options.to, options.force = bool(header), sheet, to, bool(force)
    options.summary_csv = None if summary_csv is None else str(summary_csv)
    return _kestavo.grade_class_list(options)


def _is_scalar(value):
    return isinstance(value, (str, numbers.Number, decimal.Decimal)) and not isinstance(value, bool)


def _values(values):
    """A sequence the module reads: a NumPy array of numbers as it is,
    anything else as Python values."""
    to_numpy = getattr(values, "to_numpy", None)
    if to_numpy is not None:  # a pandas Series or Index
        kind = getattr(values.dtype, "kind", "O")
        is_numpy = type(values.dtype).__module__ == "numpy"
        return to_numpy() if is_numpy and kind in "fiu" else to_numpy(dtype=object)
    if hasattr(values, "ndim"):
        if values.ndim != 1:
            raise ValueError("marks are one-dimensional")
        return values
    return values if isinstance(values, (list, tuple)) else list(values)


def _thresholds(thresholds):
    if thresholds is None:
        return None
    thresholds = list(thresholds)
    if len(thresholds) != 11:
        raise ValueError("a scale needs 11 thresholds, A+ down to D")
    return thresholds


def _number_text(value):
    return value if isinstance(value, str) else repr(value) if isinstance(value, float) else str(value)


def _texts(value):
    if value is None:
        return []
    if isinstance(value, (list, tuple)):
        return [_number_text(v) for v in value]
    return [_number_text(value)]


def _delimiter(delimiter):
    return "tab" if delimiter == "\t" else delimiter
