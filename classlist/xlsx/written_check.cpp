/*
 * Checks a finished .xlsx by giving the shared archive check the sheet's part and the number of
 * `row` elements expected in it.
 */
#include "classlist/xlsx/written_check.h"

#include "classlist/workbook/written_check.h"

namespace classlist::xlsx {

std::expected<void, Failure> CheckWrittenWorkbook(int fd, std::string_view sheetPart,
                                                  std::size_t rows) {
    return workbook::CheckWrittenArchive(
        fd, {.part = sheetPart, .row = "row", .table = {}, .count = rows});
}

}  // namespace classlist::xlsx
