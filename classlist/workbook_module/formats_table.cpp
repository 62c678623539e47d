/*
 * Gathers the readers and writers of both workbook formats in one constant table of function
 * pointers, so that a caller needs only the table and the common row interfaces. The functions
 * here have the signatures that the table asks for and pass each call on to the Create of one
 * format.
 */
#include "classlist/workbook_module/formats_table.h"

#include "classlist/ods/ods_copy.h"
#include "classlist/ods/ods_reader.h"
#include "classlist/ods/ods_writer.h"
#include "classlist/workbook_module/open_workbook.h"
#include "classlist/xlsx/xlsx_copy.h"
#include "classlist/xlsx/xlsx_reader.h"
#include "classlist/xlsx/xlsx_writer.h"

namespace classlist::workbook {
namespace {

// Moves the concrete writer into a pointer to the common type, or passes its failure on unchanged.
template <class Writer>
std::expected<std::unique_ptr<RowWriter>, Failure> AsRowWriter(
    std::expected<std::unique_ptr<Writer>, Failure> writer) {
    if (!writer) return std::unexpected(writer.error());
    return std::unique_ptr<RowWriter>(std::move(*writer));
}

std::expected<std::unique_ptr<RowWriter>, Failure> XlsxWriter(ByteSink& sink, bool decimalComma) {
    return AsRowWriter(xlsx::XlsxRowWriter::Create(sink, {.decimalComma = decimalComma}));
}

std::expected<std::unique_ptr<RowWriter>, Failure> OdsWriter(ByteSink& sink, bool decimalComma) {
    return AsRowWriter(ods::OdsRowWriter::Create(sink, decimalComma));
}

// The reader tells the workbook's format and which of its sheets it reads.
std::expected<std::unique_ptr<RowWriter>, Failure> Copier(int fd, const RowReader& reader,
                                                          WorkbookKind format, ByteSink& sink) {
    // The reader's type and the wanted format must both match. An .ods reader with Xlsx asked for
    // fails both tests and gives null, which is no failure.
    if (const auto* xlsx = dynamic_cast<const xlsx::XlsxRowReader*>(&reader);
        xlsx != nullptr && format == WorkbookKind::Xlsx)
        return AsRowWriter(xlsx::XlsxCopyWriter::Create(fd, xlsx->sheetPart(), sink));
    if (const auto* ods = dynamic_cast<const ods::OdsRowReader*>(&reader);
        ods != nullptr && format == WorkbookKind::Ods)
        return AsRowWriter(ods::OdsCopyWriter::Create(fd, *ods, sink));
    return nullptr;
}

constexpr WorkbookFormats kFormats{
    .open = OpenWorkbook, .writer = XlsxWriter, .odsWriter = OdsWriter, .copier = Copier};

}  // namespace

const WorkbookFormats& FormatsTable() {
    return kFormats;
}

}  // namespace classlist::workbook
