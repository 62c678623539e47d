#pragma once

// The workbook formats as the grading run meets them: a reader of a
// workbook's rows, the writers of an .xlsx and of an .ods, and a copy of
// the workbook read with the results added. In the installed program they
// stand in a module of their own, loaded only for a run that reads or
// writes a workbook, so that a CSV run never loads the libraries they use
// (zip, XML, the .xlsx writer and what those load in turn). Other builds
// link them in.

#include "classlist/failure.h"
#include "classlist/output/byte_sink.h"
#include "classlist/request.h"
#include "classlist/rows.h"

#include <expected>
#include <memory>
#include <optional>
#include <string>

namespace classlist {

struct WorkbookFormats {
    // The module and the program agree on this table where both hold the same number.
    static constexpr int kVersion = 5;
    int version = kVersion;
    // The rows of the first sheet of the workbook of a seekable
    // descriptor, or of the sheet of that name.
    std::expected<std::unique_ptr<RowReader>, Failure> (*open)(
        int fd, const std::optional<std::string>& sheet) = nullptr;
    // An .xlsx written into a sink, which the caller keeps; the list's texts
    // read as numbers with decimal commas where `decimalComma` says so.
    std::expected<std::unique_ptr<RowWriter>, Failure> (*writer)(ByteSink& sink,
                                                                 bool decimalComma) = nullptr;
    // An .ods written into a sink, likewise.
    std::expected<std::unique_ptr<RowWriter>, Failure> (*odsWriter)(ByteSink& sink,
                                                                    bool decimalComma) = nullptr;
    // The workbook that a reader of `open` reads from `fd`, copied whole
    // with the results added, into a sink; null where the workbook is not
    // of `format` (a new workbook of the rows is written then). The caller
    // keeps the descriptor, the reader and the sink.
    std::expected<std::unique_ptr<RowWriter>, Failure> (*copier)(int fd, const RowReader& reader,
                                                                 WorkbookKind format,
                                                                 ByteSink& sink) = nullptr;
};

// The formats, from the module or linked in; a failure where the module
// cannot be loaded (WorkbookModule, what the system said in `detail`).
// Defined by the library that the program links: workbooks_linked or
// workbooks_loaded.
std::expected<const WorkbookFormats*, Failure> LoadWorkbookFormats();

}  // namespace classlist
