#pragma once

// Why a class-list run stopped. Only kestavo-grade's main turns a failure
// into words for the terminal.

#include <cstddef>
#include <string>

namespace classlist {

// Why a run stopped, before or while reading, with nothing written to an
// output file.
struct Failure {
    enum class Kind {
        Usage,               // options that do not go together; `detail` says which
        ThresholdCount,      // `count` thresholds instead of eleven
        Delimiter,           // not one character that can separate fields
        NoHeaderColumnName,  // a column named where there is no header
        UnknownColumn,       // `detail`: the column as given
        OutputIsInput,
        CannotRead,            // `detail`: the path, `error`: errno
        CannotWrite,           // likewise
        UnterminatedQuote,     // `line`: where the field's row starts
        MisplacedQuote,        // a quote inside an unquoted field, or after a closing one
        LinkNotFollowed,       // `detail`: the output path, through a link in a shared directory
        WriteProtected,        // `detail`: the output path, a file the user may not write
        DirectoryNotWritable,  // `detail`: the output's directory, `error`: errno
        OutputHeldOpen,        // `detail`: the output path, open in another program (Windows)
    };
    Kind kind = Kind::Usage;
    std::string detail;
    std::size_t line = 0;
    std::size_t count = 0;
    int error = 0;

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
};

}  // namespace classlist
