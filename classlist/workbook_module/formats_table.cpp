#include "classlist/workbook_module/formats_table.h"

#include "classlist/ods/ods_writer.h"
#include "classlist/workbook_module/open_workbook.h"
#include "classlist/xlsx/xlsx_writer.h"

namespace classlist::workbook {
namespace {

std::expected<std::unique_ptr<RowWriter>, Failure> XlsxWriter(ByteSink& sink, bool decimalComma) {
    auto writer = xlsx::XlsxRowWriter::Create(sink, {.decimalComma = decimalComma});
    if (!writer) return std::unexpected(writer.error());
    return std::unique_ptr<RowWriter>(std::move(*writer));
}

std::expected<std::unique_ptr<RowWriter>, Failure> OdsWriter(ByteSink& sink, bool decimalComma) {
    auto writer = ods::OdsRowWriter::Create(sink, decimalComma);
    if (!writer) return std::unexpected(writer.error());
    return std::unique_ptr<RowWriter>(std::move(*writer));
}

constexpr WorkbookFormats kFormats{
    .open = OpenWorkbook, .writer = XlsxWriter, .odsWriter = OdsWriter};

}  // namespace

const WorkbookFormats& FormatsTable() {
    return kFormats;
}

}  // namespace classlist::workbook
