#pragma once

// What every workbook is: a zip archive, told from CSV by its first bytes.

#include <string_view>

namespace classlist::workbook {

// Whether bytes at the start of a file are those of a zip archive: a
// local file header, or the end record of an empty archive. Here in full,
// so that a program may tell a workbook without loading the formats.
inline bool LooksLikeZip(std::string_view head) {
    return head.starts_with("PK\x03\x04") || head.starts_with("PK\x05\x06");
}

}  // namespace classlist::workbook
