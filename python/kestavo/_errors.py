"""The class-list library's failures, as Python exceptions."""


class ClassListError(Exception):
    """A class list that could not be read or graded. `kind` names the
    failure (such as "UnknownColumn" or "CannotRead"); `detail` is the text
    it is about (a column, a path), `line` where in the list, `count` a
    number it names, `errno` the system's error, `texts` more texts it names
    (the header's columns of an unknown column)."""

    def __init__(self, kind, detail="", line=0, count=0, errno=0, texts=()):
        self.kind, self.detail, self.line = kind, detail, line
        self.count, self.errno, self.texts = count, errno, list(texts)
        where = f" at line {line}" if line else ""
        about = f": {detail}" if detail else ""
        super().__init__(f"{kind}{about}{where}")
