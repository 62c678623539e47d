#pragma once

// A workbook made for the output, read back before it goes anywhere: a
// library that writes a part into a temporary file may never check those
// writes, so that a full disk would give a zip archive whose parts are cut
// short, each with a right checksum. Every part must come out of the
// archive whole and every XML part be well-formed, and the graded sheet
// must hold every row that was written into it.

#include "classlist/failure.h"

#include <cstddef>
#include <expected>
#include <string_view>

namespace classlist::workbook {

// Where the graded sheet's rows stand: `part` holds `count` elements named
// `row` (local name) before the first end of an element named `table`
// (none: in the whole part).
struct WrittenRows {
    std::string_view part;
    std::string_view row;
    std::string_view table;
    std::size_t count = 0;
};

// `fd`: the workbook's file, read from its start. A part found cut short,
// or rows that are not all there, is WrittenWorkbookDamaged naming the part.
std::expected<void, Failure> CheckWrittenArchive(int fd, const WrittenRows& rows);

}  // namespace classlist::workbook
