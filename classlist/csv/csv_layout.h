#pragma once

// How a CSV file is written: what its first bytes and its first line tell.
// The reader finds it and the writer writes the graded list the same way.

namespace classlist {

// The text's encoding, as the file's first bytes show it.
enum class CsvEncoding {
    Utf8,          // no byte-order mark: any bytes, passed through as they are
    Utf8WithMark,  // EF BB BF before the first field
    Utf16Le,       // FF FE, as spreadsheets write "Unicode Text"
    Utf16Be,       // FE FF
};

// How a row ends.
enum class LineEnd { Lf, CrLf, Cr };

struct CsvLayout {
    char delimiter = ',';
    CsvEncoding encoding = CsvEncoding::Utf8;
    LineEnd lineEnd = LineEnd::Lf;  // as the first line that is not blank ends; LF where none does
};

}  // namespace classlist
