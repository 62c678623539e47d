#pragma once

// Class lists in workbooks: an Office Open XML workbook (.xlsx) or an
// OpenDocument spreadsheet (.ods), told apart from each other and from CSV
// by what the file holds, never by its name.

#include "classlist/rows.h"

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace classlist::workbook {

// Whether bytes at the start of a file are those of a zip archive: a
// local file header, or the end record of an empty archive. Here in full,
// so that a program may tell a workbook without loading the formats.
inline bool LooksLikeZip(std::string_view head) {
    return head.starts_with("PK\x03\x04") || head.starts_with("PK\x05\x06");
}

// The rows of the first sheet of the workbook of a seekable descriptor, or
// of the sheet of that name. A zip that holds no workbook is NotAWorkbook.
std::expected<std::unique_ptr<RowReader>, Failure> OpenWorkbook(
    int fd, const std::optional<std::string>& sheet);

}  // namespace classlist::workbook
