#pragma once

// What the user chooses about a class list (the sheet, the header, the mark
// columns, the full mark), first as kestavo-grade would take it unasked,
// and the options of kestavo-grade that ask for the same: a list graded in
// the window is graded, and saved, as kestavo-grade grades it with them.

#include "classlist/failure.h"
#include "classlist/request.h"
#include "classlist/rows.h"
#include "grading/grade_scale.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace listview {

// Where the full marks come from.
struct FullMarkChoice {
    enum class Source : std::uint8_t {
        Row,     // a row of full marks under the header ("Out of", "Points Possible")
        Number,  // one for every row: --full-mark
        Column,  // each row's own: --full-mark-column
    };
    Source source = Source::Row;
    std::string number;      // Number: as typed
    std::size_t column = 0;  // Column: of the header, from 0
    bool operator==(const FullMarkChoice&) const = default;
};

struct ListChoices {
    std::optional<std::string> sheet;       // of a workbook; none: the first that is not hidden
    std::optional<std::size_t> headerLine;  // none: found by the first mark column's name
    std::vector<std::size_t> marks;         // the header's columns, from 0; none: "Mark"
    FullMarkChoice fullMark;
    bool operator==(const ListChoices&) const = default;
};

// The eleven lowest marks as the window's boxes hold them, A+ down to D.
using Thresholds = std::array<std::string, grading::kPassingGradeCount>;

// kestavo-grade's options for the list at `path` graded as chosen, with the
// thresholds as they stand, written to `output` (none: not written). The
// columns are the cells of `header`, the row the choices were made on: each
// by its name, or by its number where the name would not find it (a blank
// or repeated one), and then with the header's line. A threshold that
// kestavo-grade's list could not hold as it stands (a comma, a semicolon)
// fails as not a number.
std::expected<classlist::Options, classlist::Failure> OptionsFor(
    const ListChoices& choices, const classlist::Row* header, const std::string& path,
    const Thresholds& thresholds, const std::optional<std::string>& output);

// The usual lowest marks, as the window starts with them.
Thresholds UsualThresholds();

}  // namespace listview
