#include "classlist/row_format.h"

#include "classlist/csv/csv_reader.h"
#include "classlist/csv/csv_writer.h"
#ifdef KESTAVO_WORKBOOKS
#include "classlist/output/descriptor_io.h"
#include "classlist/workbook/workbook.h"
#include "classlist/workbook_formats.h"
#endif

namespace classlist {
namespace {

// Decimal commas where asked for, or where the fields are separated by ";",
// as spreadsheets write lists where the comma is the decimal separator.
bool ReadsDecimalCommas(Decimals decimals, char delimiter) {
    return decimals == Decimals::Comma || (decimals == Decimals::ByDelimiter && delimiter == ';');
}

#ifdef KESTAVO_WORKBOOKS
// Whether the input is a zip archive, as workbooks are: told by its first
// bytes where it can be read again from the start (a file, not a pipe).
bool IsZipFile(int input) {
    char head[4];
    const long long got = ReadAt(input, head, sizeof head, 0);
    return got == (long long)sizeof head && workbook::LooksLikeZip(std::string_view(head, 4));
}

std::expected<std::unique_ptr<RowWriter>, Failure> WriterOf(const Request& request,
                                                            ByteSink& output,
                                                            const CsvLayout& layout,
                                                            bool decimalComma) {
    if (request.toWorkbook) {
        const auto formats = LoadWorkbookFormats();
        if (!formats) return std::unexpected(formats.error());
        return request.workbook == WorkbookKind::Ods ? (*formats)->odsWriter(output, decimalComma)
                                                     : (*formats)->writer(output, decimalComma);
    }
#else
// A workbook given to a build that reads CSV only: the CSV reader tells it
// by what it holds.
Failure WithoutWorkbooks(Failure failure) {
    if (failure.kind == Failure::Kind::WorkbookAsCsv)
        return Failure::Of(Failure::Kind::WorkbooksNotBuilt);
    return failure;
}

std::expected<std::unique_ptr<RowWriter>, Failure> WriterOf(const Request& request,
                                                            ByteSink& output,
                                                            const CsvLayout& layout,
                                                            bool decimalComma) {
    if (request.toWorkbook)
        return std::unexpected(Failure::Of(Failure::Kind::WorkbooksNotBuilt, "write"));
#endif
    return std::make_unique<CsvRowWriter>(output, layout,
                                          CsvWriteOptions{.decimalComma = decimalComma});
}

#ifdef KESTAVO_WORKBOOKS
// A workbook's cells are numbers or texts already: its texts are read with
// decimal commas only where asked for, and CSV is written in the usual way.
std::expected<RowFormat, Failure> OpenWorkbookFormat(const Request& request, int input,
                                                     ByteSink& output) {
    const auto formats = LoadWorkbookFormats();
    if (!formats) return std::unexpected(formats.error());
    auto reader = (*formats)->open(input, request.sheet);
    if (!reader) return std::unexpected(reader.error());
    RowFormat format;
    format.decimalComma = request.decimals == Decimals::Comma;
    // A workbook graded to its own format is the teacher's workbook, whole.
    std::expected<std::unique_ptr<RowWriter>, Failure> writer = nullptr;
    if (request.toWorkbook) writer = (*formats)->copier(input, **reader, request.workbook, output);
    if (writer && *writer == nullptr)
        writer = WriterOf(request, output, CsvLayout{}, format.decimalComma);
    if (!writer) return std::unexpected(writer.error());
    format.reader = std::move(*reader);
    format.writer = std::move(*writer);
    return format;
}
#endif

}  // namespace

bool ReadsWorkbooks() {
#ifdef KESTAVO_WORKBOOKS
    return true;
#else
    return false;
#endif
}

std::expected<RowFormat, Failure> OpenRowFormat(const Request& request, int input,
                                                ByteSink& output) {
#ifdef KESTAVO_WORKBOOKS
    // Workbooks are told from CSV here, by the input's first bytes.
    if (IsZipFile(input)) return OpenWorkbookFormat(request, input, output);
#endif
    if (request.sheet)
        return std::unexpected(Failure::Of(
            Failure::Kind::Usage, "--sheet picks a sheet of a workbook, and the input is CSV"));
    auto reader =
        std::make_unique<CsvRowReader>(input, CsvReadOptions{.delimiter = request.delimiter});
    const auto layout = reader->layout();
#ifdef KESTAVO_WORKBOOKS
    if (!layout) return std::unexpected(layout.error());
#else
    if (!layout) return std::unexpected(WithoutWorkbooks(layout.error()));
#endif
    RowFormat format;
    format.decimalComma = ReadsDecimalCommas(request.decimals, layout->delimiter);
    auto writer = WriterOf(request, output, *layout, format.decimalComma);
    if (!writer) return std::unexpected(writer.error());
    format.writer = std::move(*writer);
    format.reader = std::move(reader);
    return format;
}

}  // namespace classlist
