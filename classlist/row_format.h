#pragma once

// The one place where a class list's reader and writer are chosen: by what
// the input holds and what the request asks.

#include "classlist/failure.h"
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

// Reads from `input` and writes to `output`, descriptors the caller keeps.
std::expected<RowFormat, Failure> OpenRowFormat(const Request& request, int input, int output);

}  // namespace classlist
