#include "listview/choices.h"

#include "classlist/columns.h"

#include <algorithm>

namespace listview {
namespace {

using classlist::Failure;

// How kestavo-grade is told a column of `header`: its name where that
// finds it, else its number. Either is checked by the rule that will read
// it; none where neither finds it.
std::optional<std::string> ColumnArgument(const classlist::Row& header, std::size_t column,
                                          bool& byNumber) {
    if (column >= header.cells.size()) return std::nullopt;
    const std::string name(classlist::TrimBlanks(header.cells[column].text));
    if (!name.empty() && classlist::FindColumn(name, header) == column) return name;
    const std::string number = std::to_string(column + 1);
    if (classlist::FindColumn(number, header) != column) return std::nullopt;
    byNumber = true;
    return number;
}

Failure Unnamed(std::size_t column) {
    return Failure::Of(Failure::Kind::Usage, "column " + std::to_string(column + 1) +
                                                 " can be given neither by its header nor by "
                                                 "its number, which another column's header is");
}

// --thresholds, where the boxes hold other than the usual marks. Each box's
// text goes in as it stands: a comma or a semicolon in it would be read as
// a separator or a decimal comma, which the window does not read.
std::expected<std::optional<std::string>, Failure> ThresholdsOption(const Thresholds& thresholds) {
    if (thresholds == UsualThresholds()) return std::nullopt;
    std::string list;
    for (std::size_t row = 0; row < thresholds.size(); ++row) {
        if (thresholds[row].find_first_of(",;") != std::string::npos)
            return std::unexpected(
                Failure::Of(Failure::Kind::LowestMarkNotANumber, thresholds[row]).withCount(row));
        list += (row == 0 ? "" : ",") + thresholds[row];
    }
    return list;
}

}  // namespace

Thresholds UsualThresholds() {
    Thresholds usual;
    const grading::GradeScale& scale = grading::GetGradeScale();
    for (std::size_t row = 0; row < usual.size(); ++row)
        usual[row] = scale.passingRows[row].defaultLowestMark;
    return usual;
}

std::expected<classlist::Options, Failure> OptionsFor(const ListChoices& choices,
                                                      const classlist::Row* header,
                                                      const std::string& path,
                                                      const Thresholds& thresholds,
                                                      const std::optional<std::string>& output) {
    classlist::Options options;
    options.input = path;
    options.output = output;
    options.sheet = choices.sheet;
    options.headerRow = choices.headerLine;
    auto listed = ThresholdsOption(thresholds);
    if (!listed) return std::unexpected(listed.error());
    options.thresholds = *listed;
    bool byNumber = false;
    if (header != nullptr) {
        for (const std::size_t column : choices.marks) {
            const auto argument = ColumnArgument(*header, column, byNumber);
            if (!argument) return std::unexpected(Unnamed(column));
            options.marks.push_back(*argument);
        }
    }
    switch (choices.fullMark.source) {
        case FullMarkChoice::Source::Row:
            break;
        case FullMarkChoice::Source::Number:
            options.fullMarks = {choices.fullMark.number};
            break;
        case FullMarkChoice::Source::Column: {
            const auto argument = header != nullptr
                                      ? ColumnArgument(*header, choices.fullMark.column, byNumber)
                                      : std::nullopt;
            if (!argument) return std::unexpected(Unnamed(choices.fullMark.column));
            options.fullMarkColumns = {*argument};
            break;
        }
    }
    // Columns by number only are found in the first row: the header stays
    // where it was found.
    if (byNumber && header != nullptr && !options.headerRow) options.headerRow = header->line;
    return options;
}

}  // namespace listview
