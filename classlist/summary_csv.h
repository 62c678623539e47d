#pragma once

// The summary as a spreadsheet reads it: one row per figure, under the
// header "Mark column,Kind,Name,Value".

#include "classlist/failure.h"
#include "classlist/output/byte_sink.h"
#include "classlist/summary.h"

#include <expected>
#include <span>

namespace classlist {

// With decimal commas, the fields are separated by ";" and the
// percentages written "87,5".
std::expected<void, Failure> WriteSummaryCsv(ByteSink& sink, std::span<const ColumnSummary> columns,
                                             bool decimalComma);

}  // namespace classlist
