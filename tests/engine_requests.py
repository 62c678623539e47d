"""The engine's own test cases as requests for another front end, read from
the engine's test sources rather than copied, and the native engine's
texts for them from the expected_texts helper (tests/web/expected_texts.cpp).

A request is 13 texts: the mark, the full mark and the eleven thresholds,
A+ down to D. An answer is the five texts the window shows, percentage,
grade, CGPA, comment and class, empty where the engine gives none."""

import re
import subprocess

USUAL_THRESHOLDS = ["97", "90", "87", "83", "80", "77", "73", "70", "67", "63", "60"]

LITERAL = r'"(?:[^"\\]|\\.)*"'
ESCAPES = {"n": b"\n", "t": b"\t", "r": b"\r", "0": b"\0", "\\": b"\\", '"': b'"', "'": b"'"}


def c_string(literals):
    """The text of adjacent C string literals; None where it is not UTF-8 or
    holds a NUL, which neither a database text nor a Python str may."""
    data = b""
    for literal in re.findall(LITERAL, literals):
        body = literal[1:-1]
        i = 0
        while i < len(body):
            if body[i] != "\\":
                data += body[i].encode()
                i += 1
            elif body[i + 1] == "x":
                digits = re.match(r"[0-9A-Fa-f]+", body[i + 2:]).group(0)
                data += bytes([int(digits, 16)])
                i += 2 + len(digits)
            else:
                data += ESCAPES[body[i + 1]]
                i += 2
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError:
        return None
    return None if "\0" in text else text


def grading_rules_requests(source):
    """Every request of tests/grading_rules_test.cpp, with the threshold
    each one changes."""
    text = open(source).read()
    rows = {name: int(value) for name, value in re.findall(r"\b(k\w+) = (\d+)\b", text)}
    requests = []
    for changed, mark, full, row, threshold in re.findall(
            rf"(WithThreshold\()?Request\(({LITERAL}), ({LITERAL})\)"
            rf"(?:, (k\w+), ({LITERAL})\))?", text):
        texts = [c_string(mark), c_string(full)] + list(USUAL_THRESHOLDS)
        if changed:
            texts[2 + rows[row]] = c_string(threshold)
        if None not in texts:
            requests.append(texts)
    return requests


def number_text_requests(source):
    """Each text that tests/number_text_test.cpp reads, written as literals,
    as a mark of 100 and as the full mark of 50."""
    texts = []
    for literals in re.findall(rf"TextCase\{{((?:{LITERAL}\s*)+),", open(source).read()):
        text = c_string(literals)
        if text is not None and text not in texts:
            texts.append(text)
    return ([[t, "100"] + USUAL_THRESHOLDS for t in texts] +
            [["50", t] + USUAL_THRESHOLDS for t in texts])


def engine_requests(grading_rules_test, number_text_test):
    return grading_rules_requests(grading_rules_test) + number_text_requests(number_text_test)


def escaped(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")


def engine_answers(expected_texts, requests):
    """The native engine's five texts for each request."""
    lines = subprocess.run([str(expected_texts), "--escaped"],
                           input="".join("\t".join(map(escaped, r)) + "\n" for r in requests),
                           capture_output=True, text=True, check=True).stdout.split("\n")[:-1]
    return [line.split("\t") for line in lines]
