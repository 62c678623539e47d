#pragma once

// Class lists in workbooks: an Office Open XML workbook (.xlsx) or an
// OpenDocument spreadsheet (.ods), told apart from each other by what the
// zip archive holds, never by its name. The one place above the formats
// that knows them both.

#include "classlist/rows.h"

#include <expected>
#include <memory>
#include <optional>
#include <string>

namespace classlist::workbook {

// The rows of the first sheet of the workbook of a seekable descriptor, or
// of the sheet of that name. A zip that holds no workbook is NotAWorkbook.
std::expected<std::unique_ptr<RowReader>, Failure> OpenWorkbook(
    int fd, const std::optional<std::string>& sheet);

}  // namespace classlist::workbook
