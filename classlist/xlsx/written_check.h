#pragma once

// A workbook that libxlsxwriter has written, read back before it goes
// anywhere: libxlsxwriter makes each part in a temporary file and never
// checks those writes, so that a full disk would give a zip archive whose
// parts are cut short, each with a right checksum. Every part must come
// out of the archive whole and every XML part be well-formed, and the
// graded sheet must hold every row that was written into it.

#include "classlist/failure.h"

#include <cstddef>
#include <expected>
#include <string_view>

namespace classlist::xlsx {

// `fd`: the workbook's file, read from its start; `sheetPart`: the part of
// the sheet that must hold `rows` rows. A part found cut short is
// WrittenWorkbookDamaged.
std::expected<void, Failure> CheckWrittenWorkbook(int fd, std::string_view sheetPart,
                                                  std::size_t rows);

}  // namespace classlist::xlsx
