#pragma once

// The one place where a class list's reader and writer are chosen: by what
// the input holds and what the request asks.

#include "classlist/failure.h"
#include "classlist/output/byte_sink.h"
#include "classlist/request.h"
#include "classlist/rows.h"

#include <expected>
#include <memory>

namespace classlist {

struct RowFormat {
    std::unique_ptr<RowReader> reader;
    std::unique_ptr<RowWriter> writer;
    bool decimalComma = false;  // the list's texts are read, and its results written, so
};

// Whether this build reads and writes workbooks, or CSV only.
bool ReadsWorkbooks();

// Reads from `input`, a descriptor, and writes into `output`; the caller
// keeps both.
std::expected<RowFormat, Failure> OpenRowFormat(const Request& request, int input,
                                                ByteSink& output);

}  // namespace classlist
