#include "classlist/scale.h"

#include "classlist/columns.h"
#include "classlist/csv/csv_reader.h"
#include "classlist/grouping_points.h"
#include "classlist/input_file.h"
#include "grading/number_text.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

namespace classlist {
namespace {

using grading::kPassingGradeCount;

constexpr std::string_view kHeader[] = {"Grade", "Lowest mark"};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// [sign] digits [. digits] or [sign] . digits, then [e|E [sign] digits]:
// a number and nothing else, blanks around it aside.
bool IsWholeNumber(std::string_view text) {
    text = TrimBlanks(text);
    std::size_t i = 0;
    const auto digits = [&text, &i] {
        const std::size_t from = i;
        while (i < text.size() && IsDigit(text[i])) ++i;
        return i > from;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const bool whole = digits();
    bool fraction = false;
    if (i < text.size() && text[i] == '.') {
        ++i;
        fraction = digits();
    }
    if (!whole && !fraction) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (!digits()) return false;
    }
    return i == text.size();
}

// A text as typed, with a decimal comma read as the point, and grouping
// points as marks are read.
std::string AsRead(std::string_view text, bool decimalComma, bool& grouped) {
    std::string read(TrimBlanks(text));
    if (!decimalComma) return read;
    grouped = DropGroupingPoints(read) || grouped;
    std::replace(read.begin(), read.end(), ',', '.');
    return read;
}

// Every lowest mark a number, none above the one before it.
std::expected<Scale, Failure> Checked(Scale scale,
                                      const std::array<std::string, kPassingGradeCount>& typed) {
    std::array<double, kPassingGradeCount> values{};
    for (std::size_t row = 0; row < kPassingGradeCount; ++row) {
        const std::string& text = scale.lowestMarks[row];
        if (!IsWholeNumber(text))
            return std::unexpected(
                Failure::Of(Failure::Kind::LowestMarkNotANumber, typed[row]).withCount(row));
        const auto value = grading::ParseLeadingNumber(text);
        if (!value)
            return std::unexpected(
                Failure::Of(Failure::Kind::LowestMarkOutOfRange, typed[row]).withCount(row));
        values[row] = *value;
        if (row > 0 && values[row] > values[row - 1])
            return std::unexpected(Failure::Of(Failure::Kind::LowestMarksRise, typed[row])
                                       .withCount(row)
                                       .withTexts({typed[row - 1]}));
    }
    return scale;
}

// A failure of the CSV reader, told with the scale file's name.
Failure InFile(Failure failure, const std::string& path) {
    if (failure.detail.empty()) failure.detail = path;
    return failure;
}

Failure FileFailure(Failure::Kind kind, const std::string& path, std::size_t line) {
    return Failure::Of(kind, path).atLine(line);
}

// The position of a grade's letter in the scale.
std::optional<std::size_t> GradePosition(std::string_view letter) {
    const grading::GradeScale& scale = grading::GetGradeScale();
    for (std::size_t row = 0; row < kPassingGradeCount; ++row)
        if (SameName(scale.passingRows[row].letter, letter)) return row;
    return std::nullopt;
}

bool AllEmpty(const Row& row) {
    return std::all_of(row.cells.begin(), row.cells.end(),
                       [](const Cell& cell) { return cell.text.empty(); });
}

// A row of F, with which teachers often end a scale. F is what lies below
// D: such a row holds a lowest mark of 0 or none, and says no more.
bool IsFailingRow(const Row& row) {
    return SameName(row.cells[0].text, grading::GetGradeScale().failingRow.letter);
}

std::optional<Failure> CheckFailingRow(const Row& row, bool decimalComma, const std::string& path) {
    const std::string_view typed = row.cells.size() < 2 ? "" : row.cells[1].text;
    bool grouped = false;
    const std::string read = AsRead(typed, decimalComma, grouped);
    if (read.empty()) return std::nullopt;
    if (IsWholeNumber(read))
        if (const auto value = grading::ParseLeadingNumber(read); value && *value == 0)
            return std::nullopt;
    return FileFailure(Failure::Kind::ScaleFileFailingRow, path, row.line)
        .withTexts({std::string(typed)});
}

struct FileDescriptor {
    int fd;
    ~FileDescriptor() { ::close(fd); }
};

// The lowest marks of a scale file's rows, as typed, by grade.
std::expected<std::array<std::optional<std::string>, kPassingGradeCount>, Failure> ScaleRows(
    CsvRowReader& reader, const std::string& path, bool decimalComma) {
    std::array<std::optional<std::string>, kPassingGradeCount> typed;
    bool header = true;
    bool failingRow = false;
    for (;;) {
        const auto next = reader.next();
        if (!next) return std::unexpected(InFile(next.error(), path));
        if (*next == nullptr) break;
        const Row& row = **next;
        if (header) {
            header = false;
            if (row.cells.size() < 2 || !SameName(row.cells[0].text, kHeader[0]) ||
                !SameName(row.cells[1].text, kHeader[1]))
                return std::unexpected(FileFailure(Failure::Kind::ScaleFileHeader, path, row.line));
            continue;
        }
        if (AllEmpty(row)) continue;
        if (IsFailingRow(row)) {
            if (failingRow)
                return std::unexpected(
                    FileFailure(Failure::Kind::ScaleFileGradeTwice, path, row.line)
                        .withCount(kPassingGradeCount));
            if (auto failure = CheckFailingRow(row, decimalComma, path))
                return std::unexpected(*failure);
            failingRow = true;
            continue;
        }
        if (row.cells.size() < 2)
            return std::unexpected(FileFailure(Failure::Kind::ScaleFileRow, path, row.line));
        const std::optional<std::size_t> grade = GradePosition(row.cells[0].text);
        if (!grade)
            return std::unexpected(FileFailure(Failure::Kind::ScaleFileGrade, path, row.line)
                                       .withTexts({std::string(row.cells[0].text)}));
        if (typed[*grade])
            return std::unexpected(
                FileFailure(Failure::Kind::ScaleFileGradeTwice, path, row.line).withCount(*grade));
        typed[*grade] = std::string(row.cells[1].text);
    }
    if (header) return std::unexpected(FileFailure(Failure::Kind::ScaleFileHeader, path, 1));
    return typed;
}

}  // namespace

Scale UsualScale() {
    Scale scale;
    const grading::GradeScale& usual = grading::GetGradeScale();
    for (std::size_t row = 0; row < kPassingGradeCount; ++row)
        scale.lowestMarks[row] = usual.passingRows[row].defaultLowestMark;
    return scale;
}

std::expected<Scale, Failure> ScaleFromList(std::string_view list, bool decimalPoint) {
    const char separator = list.find(';') != std::string_view::npos ? ';' : ',';
    Scale scale;
    scale.decimalComma = separator == ';' && !decimalPoint;
    std::array<std::string, kPassingGradeCount> typed;
    std::size_t count = 0;
    for (;;) {
        const std::size_t end = list.find(separator);
        if (count < kPassingGradeCount) typed[count] = list.substr(0, end);
        ++count;
        if (end == std::string_view::npos) break;
        list.remove_prefix(end + 1);
    }
    if (count != kPassingGradeCount)
        return std::unexpected(Failure::Of(Failure::Kind::ThresholdCount).withCount(count));
    for (std::size_t row = 0; row < kPassingGradeCount; ++row)
        scale.lowestMarks[row] = AsRead(typed[row], scale.decimalComma, scale.groupingPoints);
    return Checked(std::move(scale), typed);
}

std::expected<Scale, Failure> ScaleFromFile(const std::string& path, bool decimalPoint) {
    const int fd = OpenForReading(path);
    if (fd < 0)
        return std::unexpected(Failure::Of(Failure::Kind::CannotRead, path).withError(errno));
    const FileDescriptor keep{fd};
    CsvRowReader reader(fd);
    const auto layout = reader.layout();
    if (!layout) return std::unexpected(InFile(layout.error(), path));
    Scale scale;
    scale.decimalComma = layout->delimiter == ';' && !decimalPoint;
    const auto rows = ScaleRows(reader, path, scale.decimalComma);
    if (!rows) return std::unexpected(rows.error());
    std::array<std::string, kPassingGradeCount> typed;
    for (std::size_t row = 0; row < kPassingGradeCount; ++row) {
        if (!(*rows)[row])
            return std::unexpected(
                Failure::Of(Failure::Kind::ScaleFileGradeMissing, path).withCount(row));
        typed[row] = *(*rows)[row];
        scale.lowestMarks[row] = AsRead(typed[row], scale.decimalComma, scale.groupingPoints);
    }
    return Checked(std::move(scale), typed);
}

std::string ScaleText(const Scale& scale) {
    const char delimiter = scale.decimalComma ? ';' : ',';
    std::string text = std::string(kHeader[0]) + delimiter + std::string(kHeader[1]) + "\n";
    const grading::GradeScale& usual = grading::GetGradeScale();
    for (std::size_t row = 0; row < kPassingGradeCount; ++row) {
        std::string mark = scale.lowestMarks[row];
        if (scale.decimalComma) std::replace(mark.begin(), mark.end(), '.', ',');
        text += std::string(usual.passingRows[row].letter) + delimiter + mark + "\n";
    }
    return text;
}

}  // namespace classlist
