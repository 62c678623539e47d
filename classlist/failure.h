#pragma once

// Why a class-list run stopped. Only kestavo-grade's main turns a failure
// into words for the terminal.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace classlist {

// The files a run reads and writes, as a failure names them.
enum class FileRole : unsigned char {
    Input,    // the class list
    Scale,    // --scale
    Output,   // -o, or standard output
    Summary,  // --summary-csv
    Notes,    // --notes-csv
};

// Why a run stopped, before or while reading, with nothing written to an
// output file.
struct Failure {
    enum class Kind {
        Usage,               // options that do not go together; `detail` says which
        ThresholdCount,      // `count` thresholds instead of eleven
        Delimiter,           // not one character that can separate fields
        NoHeaderColumnName,  // a column named where there is no header
        // `detail`: the column as given; `texts`: the header's columns; `count`: the
        // 1-based number of the most mark-like of them (mark_like.h), 0 for none.
        UnknownColumn,
        UnknownFullMarkColumn,  // the same for --full-mark-column
        OutputIsInput,          // `detail`: the output path (empty: standard output)
        FilesAreOne,            // `roles` name one file twice, as `texts[0]` and `texts[1]`
        CannotRead,             // `detail`: the path, `error`: errno
        CannotWrite,            // likewise
        InputShortened,         // another program shortened the input file while it was read
        UnterminatedQuote,      // `line`: where the field's row starts
        MisplacedQuote,         // a quote inside an unquoted field, or after a closing one
        EmptyList,              // no header: the input holds no row at all, only blank lines
        RowTooLong,             // `line`: where the row starts; `count`: the most bytes a row holds
        NotText,                // `detail`: what the input looks like, "a PDF document", ...
        WorkbookAsCsv,          // a workbook where CSV is read: from a pipe, or in a CSV-only build
        LinkNotFollowed,        // `detail`: the output path, through a link in a shared directory
        WriteProtected,         // `detail`: the output path, a file the user may not write
        DirectoryNotWritable,   // `detail`: the output's directory, `error`: errno
        OutputHeldOpen,         // `detail`: the output path, open in another program (Windows)
        DeviceName,             // `detail`: an output path whose name is a device's (Windows)
        ReadOnlyLost,           // `detail`: a destination left as it was, but no longer read-only
        InvalidUtf16,  // `line`: an unpaired surrogate there, or half a character at the end
        // The scale: `count` is the grade's position, A+ first; `detail` its text.
        LowestMarkNotANumber,   // not a number as a whole
        LowestMarkOutOfRange,   // beyond the range of numbers
        LowestMarksRise,        // `detail` above `texts[0]`, the text of the grade before
        ScaleFileHeader,        // `detail`: the file; `line`
        ScaleFileGrade,         // `texts[0]` is not a grade of the scale; `detail`, `line`
        ScaleFileGradeTwice,    // the grade at `count`, at `line` of `detail`
        ScaleFileGradeMissing,  // the grade at `count` has no row in `detail`
        ScaleFileRow,           // a row without a lowest mark, at `line` of `detail`
        ScaleFileFailingRow,    // an F row whose lowest mark `texts[0]` is not 0 or empty
        // A scale file of any shape: `detail` the file, `line` the row; `texts[0]` the grade's
        // label, `texts[1]` the cell as typed.
        ScaleFileColumn,           // the header holds `texts[0]`, a second column of points
        ScaleFileLabelEmpty,       // a row without a grade's label
        ScaleFileLabelTwice,       // `texts[0]` is given a second time
        ScaleFileLowestMark,       // `texts[1]` is not a number as a whole
        ScaleFileLowestMarkRange,  // `texts[1]` is beyond the range of numbers
        ScaleFileBelowZero,        // `texts[1]` is below 0
        ScaleFilePoints,           // the points `texts[1]` are not a finite number as a whole
        ScaleFileExtraCell,        // a cell with text beyond the header's columns
        ScaleFileControl,          // `texts[1]`, a label, comment or class, holds a control
                                   // character (a line break, a NUL)
        ScaleFileSameLowestMark,   // `texts[0]` has the lowest mark of `texts[2]`, `texts[1]`
        ScaleFileGradeCount,       // `count` grades: fewer than 2, or more than 40
        ScaleFileNoBottom,         // no grade has the lowest mark 0
        ScaleFileRounding,         // `texts[0]` is no rounding rule
        ScaleFileNotText,          // `detail`, the file, is `texts[0]` ("a PDF document", or a
                                   // workbook: empty), not CSV
        NoSuchRounding,            // --rounding `detail` is no rounding rule
        NoSuchScale,               // --scale `detail` is neither a preset nor a file (`error`)
        FullMarkNoNumber,          // `detail`: the --full-mark text
        FullMarkReadsZero,         // likewise
        FullMarkOutOfRange,        // likewise
        FullMarkGoesOn,            // likewise: the text goes on after its number ("28/40")
        FullMarkIsDate,            // likewise: a date or a time ("2024-03-01")
        // Workbooks. `detail` names the part of the zip (empty: the zip itself).
        DamagedWorkbook,     // truncated or damaged zip, or XML that is not well-formed (`line`)
        WorkbookTooLarge,    // a part expands beyond `count` bytes
        WorkbookEntity,      // XML that declares entities (`line`), which are never expanded
        NotAWorkbook,        // a zip that holds no spreadsheet workbook
        MissingSheet,        // `detail`: the sheet asked for; `texts`: the sheets there
        WorkbookRowTooLong,  // the row at `line` of a sheet holds more than `count` bytes of text
        WrittenWorkbookDamaged,  // a workbook made for the output, read back cut short:
                                 // `detail` the part (empty: the zip)
        WorkbookLimit,           // more than a sheet holds at `line`: `detail` "rows", "columns" or
                                 // "characters" (of a cell), `count` the most there may be
        // Reading a workbook, more than is ever read: `detail` the part, `count` the most.
        SheetPastLimit,           // a value past the sheet's last row or column at `line`:
                                  // `detail` "rows" or "columns" (not the part)
        WorkbookSheets,           // more than `count` sheets
        WorkbookNesting,          // XML elements nested more than `count` deep at `line`
        SharedStringsTooLarge,    // shared strings that take more than `count` bytes to hold
        WorkbookEntityReference,  // XML that refers to an entity it does not declare (`line`)
        WorkbookEncrypted,        // a part kept encrypted: a workbook saved with a password
        // A build without workbooks (KESTAVO_WORKBOOKS off) given one to read, or
        // asked to write one (`detail` "write").
        WorkbooksNotBuilt,
        // The module of the workbook formats could not be loaded: `detail` says why.
        WorkbookModule,
        // The header and the full marks, as the list's rows give them.
        // `detail`: the name given to --mark (or --full-mark-column) that more than one
        // column of the header at `line` holds; `numbers`: their 1-based numbers,
        // `texts`: their headers.
        MarkColumnTwice,
        FullMarkColumnTwice,
        // The row at `line` holds the mark column `detail`, but it holds a number too, or
        // a row above it is as wide: it may be a student's, and is not taken unasked.
        HeaderRowUnsure,
        HeaderRowMissing,  // no row of the list starts at --header-row's line, `line`
        // A mark column `detail` without a full mark: none given, and no row of full
        // marks under the header (`line` 0), or that row's cell holds none (`texts[0]`).
        NoFullMark,
        // Sheets: every sheet is hidden (`texts`: their names); --sheet `detail` names
        // each of `texts` but for case.
        NoVisibleSheet,
        SheetNameAmbiguous,
        // A copy of the input workbook with the results added: past 4 GiB or 65535 parts.
        WrittenWorkbookTooLarge,
        // `detail`: a part that such a copy changes and cannot add to: in UTF-16 or
        // UTF-32 (`count` 0), or its namespace prefixes bound to others (1).
        WorkbookNotCopied,
    };
    Kind kind = Kind::Usage;
    std::string detail;
    std::size_t line = 0;
    std::size_t count = 0;
    int error = 0;
    // More texts the message names: the header's columns of an unknown column, the
    // sheets of a workbook without the one asked for.
    std::vector<std::string> texts;
    // More numbers the message names: the columns of a name that two hold,
    // and the places in `texts` of the hidden sheets of a workbook.
    std::vector<std::size_t> numbers;
    std::pair<FileRole, FileRole> roles{};

    static Failure Of(Kind kind, std::string detail = {}) {
        Failure failure;
        failure.kind = kind;
        failure.detail = std::move(detail);
        return failure;
    }
    Failure& atLine(std::size_t where) {
        line = where;
        return *this;
    }
    Failure& withCount(std::size_t found) {
        count = found;
        return *this;
    }
    Failure& withError(int number) {
        error = number;
        return *this;
    }
    Failure& withTexts(std::vector<std::string> more) {
        texts = std::move(more);
        return *this;
    }
};

}  // namespace classlist
