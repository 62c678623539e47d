#include "classlist/row_format.h"

#include "classlist/csv/csv_reader.h"
#include "classlist/csv/csv_writer.h"

namespace classlist {
namespace {

// Decimal commas where asked for, or where the fields are separated by ";",
// as spreadsheets write lists where the comma is the decimal separator.
bool ReadsDecimalCommas(Decimals decimals, char delimiter) {
    return decimals == Decimals::Comma || (decimals == Decimals::ByDelimiter && delimiter == ';');
}

}  // namespace

std::expected<RowFormat, Failure> OpenRowFormat(const Request& request, int input, int output) {
    // Workbooks are told from CSV here, by the input's first bytes.
    auto reader =
        std::make_unique<CsvRowReader>(input, CsvReadOptions{.delimiter = request.delimiter});
    const auto layout = reader->layout();
    if (!layout) return std::unexpected(layout.error());
    RowFormat format;
    format.decimalComma = ReadsDecimalCommas(request.decimals, layout->delimiter);
    format.writer = std::make_unique<CsvRowWriter>(
        output, *layout, CsvWriteOptions{.decimalComma = format.decimalComma});
    format.reader = std::move(reader);
    return format;
}

}  // namespace classlist
