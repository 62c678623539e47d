#include "classlist/row_format.h"

#include "classlist/csv_rows.h"

namespace classlist {
namespace {

// Decimal commas where asked for, or where the fields are separated by ";",
// as spreadsheets write lists where the comma is the decimal separator.
bool ReadsDecimalCommas(Decimals decimals, char delimiter) {
    return decimals == Decimals::Comma || (decimals == Decimals::ByDelimiter && delimiter == ';');
}

}  // namespace

std::expected<RowFormat, Failure> OpenRowFormat(const Request& request, int input, int output) {
    auto reader = std::make_unique<CsvRowReader>(input);
    const auto layout = reader->start(request.delimiter);
    if (!layout) return std::unexpected(layout.error());
    RowFormat format;
    format.decimalComma = ReadsDecimalCommas(request.decimals, layout->delimiter);
    format.writer = std::make_unique<CsvRowWriter>(output, *layout, format.decimalComma);
    format.reader = std::move(reader);
    return format;
}

}  // namespace classlist
