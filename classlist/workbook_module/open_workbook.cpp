/*
 * Opens the zip archive of a descriptor and chooses the reader by what the archive holds. A
 * failure to open, an encrypted part or an archive of neither format ends the call before a reader
 * is made.
 */
#include "classlist/workbook_module/open_workbook.h"

#include "classlist/ods/ods_reader.h"
#include "classlist/workbook/zip_archive.h"
#include "classlist/xlsx/xlsx_reader.h"

namespace classlist::workbook {
namespace {

template <class Reader>
std::expected<std::unique_ptr<RowReader>, Failure> AsRowReader(
    std::expected<std::unique_ptr<Reader>, Failure> reader) {
    if (!reader) return std::unexpected(reader.error());
    return std::unique_ptr<RowReader>(std::move(*reader));
}

}  // namespace

std::expected<std::unique_ptr<RowReader>, Failure> OpenWorkbook(
    int fd, const std::optional<std::string>& sheet) {
    auto archive = ZipArchive::Open(fd);
    if (!archive) return std::unexpected(archive.error());
    if (auto encrypted = (*archive)->encryptedPart())
        return std::unexpected(
            Failure::Of(Failure::Kind::WorkbookEncrypted, std::move(*encrypted)));
    // An archive that passed both tests would be read as .xlsx, as that test comes first. The
    // reader takes the archive over, so `archive` must not be used afterwards.
    if (xlsx::HoldsWorkbook(**archive))
        return AsRowReader(xlsx::XlsxRowReader::Open(std::move(*archive), sheet));
    if (ods::HoldsSpreadsheet(**archive))
        return AsRowReader(ods::OdsRowReader::Open(std::move(*archive), sheet));
    return std::unexpected(Failure::Of(Failure::Kind::NotAWorkbook));
}

}  // namespace classlist::workbook
