#pragma once

// What every workbook reader must hold, whatever bytes it is given: it
// ends, with rows in order within a sheet's bounds and numbers whose text
// reads back to them, or with a workbook failure.

#include "classlist/workbook/sheet_rows.h"
#include "classlist/workbook_module/open_workbook.h"
#include "fuzz/fuzz_check.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fuzz {

inline bool IsWorkbookFailure(classlist::Failure::Kind kind) {
    using Kind = classlist::Failure::Kind;
    return kind == Kind::DamagedWorkbook || kind == Kind::WorkbookTooLarge ||
           kind == Kind::WorkbookEntity || kind == Kind::NotAWorkbook ||
           kind == Kind::MissingSheet || kind == Kind::SheetPastLimit ||
           kind == Kind::WorkbookSheets || kind == Kind::WorkbookNesting ||
           kind == Kind::SharedStringsTooLarge || kind == Kind::WorkbookEntityReference ||
           kind == Kind::WorkbookEncrypted || kind == Kind::NoVisibleSheet ||
           kind == Kind::SheetNameAmbiguous;
}

inline void CheckRows(classlist::RowReader& reader) {
    std::size_t last = 0;
    for (;;) {
        const auto row = reader.next();
        if (!row) {
            FUZZ_CHECK(IsWorkbookFailure(row.error().kind));
            return;
        }
        if (*row == nullptr) return;
        const classlist::Row& r = **row;
        FUZZ_CHECK(r.line > last && r.line <= classlist::workbook::kMaxRows);
        FUZZ_CHECK(r.cells.size() <= classlist::workbook::kMaxColumns);
        FUZZ_CHECK(r.cells.empty() ||
                   std::any_of(r.cells.begin(), r.cells.end(), [](const classlist::Cell& cell) {
                       return cell.kind != classlist::CellKind::Empty;
                   }));
        for (const classlist::Cell& cell : r.cells) {
            const bool percent = cell.kind == classlist::CellKind::Percent;
            if (cell.kind != classlist::CellKind::Number && !percent) continue;
            // A percentage is its number's text, then "%".
            const std::string_view number =
                percent ? cell.text.substr(0, cell.text.size() - 1) : cell.text;
            FUZZ_CHECK(!percent || cell.text.ends_with('%'));
            double back = 0;
            const auto read = std::from_chars(number.data(), number.data() + number.size(), back);
            FUZZ_CHECK(read.ec == std::errc() && read.ptr == number.data() + number.size());
            FUZZ_CHECK(percent || back == cell.number);
        }
        last = r.line;
    }
}

// The workbook of `bytes` read through the one entry kestavo-grade uses.
inline void ReadWorkbook(std::string_view bytes, const std::optional<std::string>& sheet) {
    const int fd = ::memfd_create("workbook", MFD_CLOEXEC);
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()));
    auto reader = classlist::workbook::OpenWorkbook(fd, sheet);
    ::close(fd);
    if (!reader) {
        FUZZ_CHECK(IsWorkbookFailure(reader.error().kind));
        return;
    }
    CheckRows(**reader);
}

// A fuzz input as the workbook targets take it: a first byte of '!' asks
// for the sheet "Two", which the workbook may lack; then a whole zip (it
// starts "PK"), or parts that `wrap` makes into one.
template <class Wrap>
void ReadFuzzInput(const std::uint8_t* data, std::size_t size, Wrap wrap) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::optional<std::string> sheet;
    if (bytes.starts_with('!')) {
        sheet = "Two";
        bytes.remove_prefix(1);
    }
    if (bytes.starts_with("PK"))
        ReadWorkbook(bytes, sheet);
    else
        ReadWorkbook(wrap(bytes), sheet);
}

}  // namespace fuzz
