/*
 * Turns a typed list, a preset name or a CSV file into a checked scale, and writes a scale back as
 * CSV text. A file goes through its layout, header, rows and rounding rule, and then IsWindowForm
 * sends it either to the eleven-row builder or to the builder for a scale of its own. The decimal
 * comma must be settled before any number is read, since AsRead depends on it. The rounding rule
 * is put on the scale before the grades are built, so both builders carry it over when they
 * replace the grades. A mistake comes back as a Failure value, and the first one found ends the
 * work.
 */
#include "classlist/scale.h"

#include "classlist/columns.h"
#include "classlist/csv/csv_reader.h"
#include "classlist/grouping_points.h"
#include "classlist/input_file.h"
#include "grading/decimal.h"
#include "grading/number_text.h"
#include "grading/presets.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

namespace classlist {
namespace {

using grading::kPassingGradeCount;

constexpr std::string_view kHeader[] = {"Grade", "Lowest mark"};
constexpr std::string_view kComment = "Comment";
constexpr std::string_view kClass = "Class";
// Only the default heading: HeaderColumns takes any heading it does not know as the name of the
// points column.
constexpr std::string_view kPoints = "Points";
constexpr std::string_view kRounding = "Rounding";
// The rows of grades a file may hold before it is refused unread: more
// than a scale holds, with room for the eleven-row form's mistakes.
constexpr std::size_t kMostRows = grading::kMostGrades + 1;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// [sign] digits [. digits] or [sign] . digits, then [e|E [sign] digits]:
// a number and nothing else, blanks around it aside.
bool IsWholeNumber(std::string_view text) {
    text = TrimBlanks(text);
    std::size_t i = 0;
    // Moves `i` past a run of digits and tells whether there was at least one, so the caller can
    // refuse an empty run.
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
    // Digits on one side of the point are enough: "5." and ".5" pass, while ".", "+" and an empty
    // text do not.
    if (!whole && !fraction) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (!digits()) return false;
    }
    // Anything left over refuses the text: "12a" stops with `i` at 2 of 3 characters.
    return i == text.size();
}

// A text as typed, with a decimal comma read as the point, and grouping
// points as marks are read.
std::string AsRead(std::string_view text, bool decimalComma, bool& grouped) {
    std::string read(TrimBlanks(text));
    // Here a comma stays in the text, so "90,5" later fails IsWholeNumber instead of being read as
    // 90. `grouped` is left as it was.
    if (!decimalComma) return read;
    // Grouping points must go while the decimal mark is still a comma; after the replacement below
    // the two could not be told apart. The call stands before `||` so that it runs for every text,
    // and a flag once set stays set for the whole scale.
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
        // The form is tested before the value, so that a text which is no number and a number with
        // no usable value give different failures. `typed` holds the texts as the user wrote them,
        // for the messages; the count is the grade's position, 0 for the first.
        if (!IsWholeNumber(text))
            return std::unexpected(
                Failure::Of(Failure::Kind::LowestMarkNotANumber, typed[row]).withCount(row));
        const auto value = grading::ParseLeadingNumber(text);
        if (!value)
            return std::unexpected(
                Failure::Of(Failure::Kind::LowestMarkOutOfRange, typed[row]).withCount(row));
        values[row] = *value;
        // Equal neighbours pass: 90, 90, 85 is accepted, while 80 followed by 85 is refused,
        // naming 85 and then 80.
        if (row > 0 && values[row] > values[row - 1])
            return std::unexpected(Failure::Of(Failure::Kind::LowestMarksRise, typed[row])
                                       .withCount(row)
                                       .withTexts({typed[row - 1]}));
    }
    // WindowScale returns a whole new set of grades, which would lose a rounding rule already read
    // from the file, so the rule is set aside and put back.
    const grading::RoundingRule rounding = scale.grades.rounding;
    scale.grades = grading::WindowScale(scale.lowestMarks);
    scale.grades.rounding = rounding;
    return scale;
}

// A failure of the CSV reader, told with the scale file's name; a file
// that is no text, or a workbook, is the scale file's.
Failure InFile(Failure failure, const std::string& path) {
    if (failure.kind == Failure::Kind::NotText || failure.kind == Failure::Kind::WorkbookAsCsv) {
        // The path takes the place of the detail, so what the reader said about the text moves to
        // the failure's texts. A workbook leaves an empty text there.
        const std::string what =
            failure.kind == Failure::Kind::NotText ? failure.detail : std::string();
        return Failure::Of(Failure::Kind::ScaleFileNotText, path).withTexts({what});
    }
    // A detail the reader has already given is kept; the path only fills an empty one.
    if (failure.detail.empty()) failure.detail = path;
    return failure;
}

Failure FileFailure(Failure::Kind kind, const std::string& path, std::size_t line) {
    return Failure::Of(kind, path).atLine(line);
}

// The position of a grade's letter in the scale.
std::optional<std::size_t> GradePosition(std::string_view letter) {
    const grading::GradeScale& scale = grading::GetGradeScale();
    // The result is also the index into `lowestMarks`. Only the passing rows are searched, so the
    // failing letter has no position and callers test for it with IsFailingLabel.
    for (std::size_t row = 0; row < kPassingGradeCount; ++row)
        if (SameName(scale.passingRows[row].letter, letter)) return row;
    return std::nullopt;
}

bool AllEmpty(const Row& row) {
    // Cells are not trimmed here, so one holding a blank makes the row count. A row without cells
    // is empty too.
    return std::all_of(row.cells.begin(), row.cells.end(),
                       [](const Cell& cell) { return cell.text.empty(); });
}

// Closes the descriptor on whichever return leaves the scope. A copy would close it a second time,
// so it must not be copied.
struct FileDescriptor {
    int fd;
    ~FileDescriptor() { ::close(fd); }
};

// A row of the file, kept: a scale has few.
struct ScaleRow {
    std::size_t line = 0;
    // Own copies of the texts, so the rows can be gone through several times after the reader has
    // moved on. The views that cell() and label() give are good only while these strings are
    // unchanged.
    std::vector<std::string> cells;
    std::string_view cell(std::size_t i) const {
        // A short row reads as if its missing cells were empty; code that must tell the two apart
        // looks at cells.size().
        return i < cells.size() ? std::string_view(cells[i]) : std::string_view();
    }
    std::string_view label() const { return TrimBlanks(cell(0)); }
};

// Where the header puts the columns beyond the first two.
struct ScaleColumns {
    // Cell positions counted from 0; none where the header lacks the column.
    std::optional<std::size_t> points, comment, classes;
    std::string pointsName = std::string(kPoints);
    std::size_t width = 2;  // up to the last named column
};

// A byte below the space, or DEL: no part of a grade's texts, which the
// terminal's summary, the result cells and --print-scale carry.
bool HoldsControl(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

bool IsFailingLabel(std::string_view label) {
    return SameName(label, grading::GetGradeScale().failingRow.letter);
}

bool IsRoundingRow(const ScaleRow& row) {
    return SameName(row.label(), kRounding);
}

std::expected<ScaleColumns, Failure> HeaderColumns(const Row& header, const std::string& path) {
    // The size is tested first, as the two cells are read straight after it.
    if (header.cells.size() < 2 || !SameName(header.cells[0].text, kHeader[0]) ||
        !SameName(header.cells[1].text, kHeader[1]))
        return std::unexpected(FileFailure(Failure::Kind::ScaleFileHeader, path, header.line));
    ScaleColumns columns;
    for (std::size_t i = 2; i < header.cells.size(); ++i) {
        const std::string_view name = TrimBlanks(header.cells[i].text);
        // A column without a heading is passed over here; GradeRow then refuses any text found
        // beneath it.
        if (name.empty()) continue;
        if (HoldsControl(name))
            return std::unexpected(FileFailure(Failure::Kind::ScaleFileHeader, path, header.line));
        // A heading that is neither "Comment" nor "Class" is the points column, whatever its name.
        // With "GPA" and "Credits" after the first two, "GPA" takes the place and "Credits" is
        // refused, because the column is already set. The reference lets one test and one
        // assignment serve all three columns.
        std::optional<std::size_t>& column = SameName(name, kComment) ? columns.comment
                                             : SameName(name, kClass) ? columns.classes
                                                                      : columns.points;
        if (column)
            return std::unexpected(FileFailure(Failure::Kind::ScaleFileColumn, path, header.line)
                                       .withTexts({std::string(name)}));
        column = i;
        // The addresses tell which column was chosen. Only points keep the file's own heading, for
        // the results and for writing the scale back.
        if (&column == &columns.points) columns.pointsName = std::string(name);
        columns.width = i + 1;
    }
    return columns;
}

// The rows under the header, blank ones left out; a file of more rows
// than any scale holds is refused.
std::expected<std::vector<ScaleRow>, Failure> ReadRows(CsvRowReader& reader,
                                                       const std::string& path) {
    std::vector<ScaleRow> rows;
    std::size_t grades = 0;
    for (;;) {
        // Three outcomes: a failure, a null pointer at the end of the file, or a row.
        const auto next = reader.next();
        if (!next) return std::unexpected(InFile(next.error(), path));
        if (*next == nullptr) return rows;
        const Row& row = **next;
        if (AllEmpty(row)) continue;
        ScaleRow kept{.line = row.line, .cells = {}};
        for (const Cell& cell : row.cells) kept.cells.emplace_back(cell.text);
        // The rounding row is no grade and is not counted. This limit only stops a long file
        // early: kMostGrades + 1 rows still get through, and CheckedGrades or WindowFormScale
        // judges them more exactly.
        if (!IsRoundingRow(kept) && ++grades > kMostRows)
            return std::unexpected(Failure::Of(Failure::Kind::ScaleFileGradeCount, path)
                                       .atLine(row.line)
                                       .withCount(grades));
        rows.push_back(std::move(kept));
    }
}

// A lowest mark that reads 0, or none: a bottom grade.
bool ReadsZero(std::string_view typed, bool decimalComma) {
    // A flag of its own, thrown away: asking whether a mark is zero must not record grouping
    // points on the scale.
    bool grouped = false;
    const std::string read = AsRead(typed, decimalComma, grouped);
    if (read.empty()) return true;
    // A text that is no number is not zero, so "x" in a row of F is refused by CheckFailingRow and
    // not taken for an empty mark.
    if (!IsWholeNumber(read)) return false;
    const auto value = grading::ParseLeadingNumber(read);
    return value && *value == 0;
}

bool HasPlusOrMinus(std::string_view label) {
    // Exactly two characters, so a label such as "Pass+" does not count.
    return label.size() == 2 && (label[1] == '+' || label[1] == '-');
}

// A letter, perhaps with "+" or "-": "E", "B+".
bool IsLetterGrade(std::string_view label) {
    const bool letter = !label.empty() && ((label[0] >= 'A' && label[0] <= 'Z') ||
                                           (label[0] >= 'a' && label[0] <= 'z'));
    return letter && (label.size() == 1 || HasPlusOrMinus(label));
}

// A file of the window's eleven-row form: two columns, and either letter
// grades with no bottom grade at 0 (which a scale of its own needs, and the
// window's form has below D), or every grade one of A+ to D and F, with a
// "+" or "-" grade among them or F alone. Any other is a scale of its own.
bool IsWindowForm(const std::vector<ScaleRow>& rows, const ScaleColumns& columns,
                  bool decimalComma) {
    if (columns.points || columns.comment || columns.classes) return false;
    // Those that start true must hold for every grade row, those that start false for at least
    // one. With no grade rows `letters` stays true and `bottom` false, so an empty table is taken
    // as the window's form and fails there for its first missing grade.
    bool windowLetters = true, letters = true, plusOrMinus = false, onlyF = true, bottom = false;
    for (const ScaleRow& row : rows) {
        if (IsRoundingRow(row)) continue;
        const bool failing = IsFailingLabel(row.label());
        const bool window = failing || GradePosition(row.label());
        windowLetters = windowLetters && window;
        letters = letters && IsLetterGrade(row.label());
        plusOrMinus = plusOrMinus || (window && HasPlusOrMinus(row.label()));
        onlyF = onlyF && failing;
        bottom = bottom || ReadsZero(row.cell(1), decimalComma);
    }
    // A, B, C, D and F with F at 0 fail both halves: there is a bottom grade, and no "+" or "-"
    // among them. They make a scale of their own. Add an A+ row and the second half holds, so the
    // file must then give all eleven grades. A, B and E without a zero go to the window's form by
    // the first half, where E is refused as an unknown grade.
    return (letters && !bottom) || (windowLetters && (plusOrMinus || onlyF));
}

std::expected<grading::RoundingRule, Failure> RuleOf(const ScaleRow& row, const std::string& path) {
    const std::string_view text = TrimBlanks(row.cell(1));
    const auto rule = grading::RoundingRule::Read(text);
    if (!rule)
        return std::unexpected(FileFailure(Failure::Kind::ScaleFileRounding, path, row.line)
                                   .withTexts({std::string(text)}));
    return *rule;
}

// The rounding row, where there is one; a second is refused.
std::expected<std::optional<grading::RoundingRule>, Failure> Rounding(
    const std::vector<ScaleRow>& rows, const std::string& path) {
    // An empty optional inside a good result means there was no such row, which is different from
    // a row whose rule cannot be read.
    std::optional<grading::RoundingRule> found;
    for (const ScaleRow& row : rows) {
        if (!IsRoundingRow(row)) continue;
        // Tested before the rule is read, so a second row is reported as a repeat even if its text
        // is also wrong.
        if (found)
            return std::unexpected(FileFailure(Failure::Kind::ScaleFileLabelTwice, path, row.line)
                                       .withTexts({std::string(row.label())}));
        const auto rule = RuleOf(row, path);
        if (!rule) return std::unexpected(rule.error());
        found = *rule;
    }
    return found;
}

// A row of F, with which teachers often end a scale. F is what lies below
// D: such a row holds a lowest mark of 0 or none, and says no more.
std::optional<Failure> CheckFailingRow(const ScaleRow& row, bool decimalComma,
                                       const std::string& path) {
    if (ReadsZero(row.cell(1), decimalComma)) return std::nullopt;
    return FileFailure(Failure::Kind::ScaleFileFailingRow, path, row.line)
        .withTexts({std::string(row.cell(1))});
}

// The eleven-row form: the lowest marks as typed, by grade.
std::expected<Scale, Failure> WindowFormScale(const std::vector<ScaleRow>& rows,
                                              const std::string& path, Scale scale) {
    // An unset place means the grade has not been seen. A row with an empty mark does set it, and
    // is refused later by Checked as no number.
    std::array<std::optional<std::string>, kPassingGradeCount> typed;
    bool failingRow = false;
    for (const ScaleRow& row : rows) {
        if (IsRoundingRow(row)) continue;
        if (IsFailingLabel(row.label())) {
            if (failingRow)
                return std::unexpected(
                    FileFailure(Failure::Kind::ScaleFileGradeTwice, path, row.line)
                        .withCount(kPassingGradeCount));
            if (auto failure = CheckFailingRow(row, scale.decimalComma, path))
                return std::unexpected(*failure);
            failingRow = true;
            // The row of F is checked but not stored, since the window's form keeps only the marks
            // of the passing grades.
            continue;
        }
        if (row.cells.size() < 2)
            return std::unexpected(FileFailure(Failure::Kind::ScaleFileRow, path, row.line));
        const std::optional<std::size_t> grade = GradePosition(row.cell(0));
        if (!grade)
            return std::unexpected(FileFailure(Failure::Kind::ScaleFileGrade, path, row.line)
                                       .withTexts({std::string(row.cell(0))}));
        if (typed[*grade])
            return std::unexpected(
                FileFailure(Failure::Kind::ScaleFileGradeTwice, path, row.line).withCount(*grade));
        typed[*grade] = std::string(row.cell(1));
    }
    std::array<std::string, kPassingGradeCount> marks;
    for (std::size_t row = 0; row < kPassingGradeCount; ++row) {
        // This goes in the scale's order and not the file's, so the highest missing grade is the
        // one named.
        if (!typed[row])
            return std::unexpected(
                Failure::Of(Failure::Kind::ScaleFileGradeMissing, path).withCount(row));
        // The text as typed is kept beside the one the engine reads, so that a failure can quote
        // what is in the file.
        marks[row] = *typed[row];
        scale.lowestMarks[row] = AsRead(marks[row], scale.decimalComma, scale.groupingPoints);
    }
    return Checked(std::move(scale), marks);
}

// A grade of a scale of its own, as read and checked.
struct ReadGrade {
    grading::ScaleGrade grade;
    // The mark is kept twice: as a decimal for its sign, the test for zero and the order of the
    // grades, and below as a double, to find marks that differ in the file but not to the engine.
    grading::Decimal lowest;
    double value = 0;
    std::size_t line = 0;
    std::string typed;  // its lowest mark
};

// A number of the file as the engine reads it: its text with the decimal
// point, which must be a number as a whole (else none) and finite.
std::optional<std::string> NumberCell(std::string_view typed, Scale& scale) {
    std::string read = AsRead(typed, scale.decimalComma, scale.groupingPoints);
    if (!IsWholeNumber(read)) return std::nullopt;
    return read;
}

bool Finite(const std::string& read) {
    // Meant for a text that has passed IsWholeNumber: only then does a missing value say that the
    // number is out of range and not that the text is no number.
    return grading::ParseLeadingNumber(read).has_value();
}

std::expected<ReadGrade, Failure> GradeRow(const ScaleRow& row, const ScaleColumns& columns,
                                           const std::string& path, Scale& scale) {
    // Each failure of the row carries the label first and the offending cell second, which is
    // empty where no cell is to blame.
    const auto failure = [&](Failure::Kind kind, std::string_view typed = {}) {
        return std::unexpected(FileFailure(kind, path, row.line)
                                   .withTexts({std::string(row.label()), std::string(typed)}));
    };
    if (row.label().empty()) return failure(Failure::Kind::ScaleFileLabelEmpty);
    // The cells are tested untrimmed, and before the row's length: cell() gives an empty text for
    // a missing one, which passes.
    for (const std::optional<std::size_t> column :
         {std::optional<std::size_t>(0), columns.comment, columns.classes})
        if (column && HoldsControl(row.cell(*column)))
            return failure(Failure::Kind::ScaleFileControl, row.cell(*column));
    if (row.cells.size() < 2) return failure(Failure::Kind::ScaleFileRow);
    // Text in a column the header does not name is refused rather than dropped. In a
    // comma-separated file "Pass,90,5" arrives as three cells, and would otherwise be read as a
    // mark of 90. A position never equals an empty optional, so absent columns excuse nothing.
    for (std::size_t i = 2; i < row.cells.size(); ++i)
        if (i != columns.points && i != columns.comment && i != columns.classes &&
            !TrimBlanks(row.cells[i]).empty())
            return failure(Failure::Kind::ScaleFileExtraCell, row.cells[i]);
    ReadGrade read{
        .grade = {}, .lowest = {}, .value = 0, .line = row.line, .typed = std::string(row.cell(1))};
    const auto lowest = NumberCell(row.cell(1), scale);
    if (!lowest) return failure(Failure::Kind::ScaleFileLowestMark, row.cell(1));
    if (!Finite(*lowest)) return failure(Failure::Kind::ScaleFileLowestMarkRange, row.cell(1));
    read.lowest = *grading::Decimal::Read(*lowest);
    // Finite has just shown that this has a value, so it is read without a test; the checks above
    // must stay ahead of it.
    read.value = *grading::ParseLeadingNumber(*lowest);
    if (read.lowest.negative()) return failure(Failure::Kind::ScaleFileBelowZero, row.cell(1));
    read.grade.label = std::string(row.label());
    read.grade.lowestMark = *lowest;
    if (columns.points) {
        // Once there is a points column each grade needs a number in it: a blank cell has no
        // digits and is refused. A negative number passes here, unlike a lowest mark.
        const auto points = NumberCell(row.cell(*columns.points), scale);
        if (!points || !Finite(*points))
            return failure(Failure::Kind::ScaleFilePoints, row.cell(*columns.points));
        read.grade.points = *points;
    }
    // Comments and classes may be blank or missing; the grade then holds an empty text.
    if (columns.comment) read.grade.comment = std::string(TrimBlanks(row.cell(*columns.comment)));
    if (columns.classes) read.grade.classText = std::string(TrimBlanks(row.cell(*columns.classes)));
    return read;
}

// Each grade's row checked in file order; then their count, the bottom
// grade and that no two share a lowest mark. In cascade order.
std::expected<std::vector<ReadGrade>, Failure> CheckedGrades(const std::vector<ScaleRow>& rows,
                                                             const ScaleColumns& columns,
                                                             const std::string& path,
                                                             Scale& scale) {
    std::vector<ReadGrade> grades;
    for (const ScaleRow& row : rows) {
        if (IsRoundingRow(row)) continue;
        // The label is compared before the rest of the row is checked, so a repeated grade is
        // reported as such whatever else is wrong with it.
        for (const ReadGrade& before : grades)
            if (SameName(before.grade.label, row.label()))
                return std::unexpected(
                    FileFailure(Failure::Kind::ScaleFileLabelTwice, path, row.line)
                        .withTexts({std::string(row.label())}));
        auto grade = GradeRow(row, columns, path, scale);
        if (!grade) return std::unexpected(grade.error());
        grades.push_back(std::move(*grade));
    }
    // Counted only after every row has passed, so a mistake in a row is told before a wrong number
    // of rows.
    if (grades.size() < grading::kFewestGrades || grades.size() > grading::kMostGrades)
        return std::unexpected(
            Failure::Of(Failure::Kind::ScaleFileGradeCount, path).withCount(grades.size()));
    // Negative marks are already refused, so a zero is the lowest mark there can be. Without one,
    // some marks would fall below every grade.
    if (std::none_of(grades.begin(), grades.end(),
                     [](const ReadGrade& grade) { return grade.lowest.isZero(); }))
        return std::unexpected(Failure::Of(Failure::Kind::ScaleFileNoBottom, path));
    // Sorting brings equal marks side by side, so the loop below need only compare neighbours.
    // Being stable, it leaves equal ones in file order.
    std::stable_sort(grades.begin(), grades.end(),
                     [](const ReadGrade& a, const ReadGrade& b) { return a.lowest > b.lowest; });
    // Two lowest marks the same, or the same to the engine's doubles: one
    // grade could never be given. The later row in the file is named.
    for (std::size_t i = 1; i < grades.size(); ++i) {
        const ReadGrade& above = grades[i - 1];
        const ReadGrade& below = grades[i];
        // A pair is in order only if it differs in both forms; marks apart by less than a double
        // can hold are caught by the second test.
        if (above.lowest != below.lowest && above.value != below.value) continue;
        // The order after sorting does not give the order in the file: of two marks that differ
        // only as decimals, the later row may hold the larger and so stand above.
        const bool belowLater = below.line > above.line;
        const ReadGrade& later = belowLater ? below : above;
        const ReadGrade& earlier = belowLater ? above : below;
        return std::unexpected(
            FileFailure(Failure::Kind::ScaleFileSameLowestMark, path, later.line)
                .withTexts({later.grade.label, later.typed, earlier.grade.label}));
    }
    return grades;
}

std::expected<Scale, Failure> OwnScale(const std::vector<ScaleRow>& rows,
                                       const ScaleColumns& columns, const std::string& path,
                                       Scale scale) {
    // The scale goes in by reference, because reading the numbers may set its flag for grouping
    // points.
    auto grades = CheckedGrades(rows, columns, path, scale);
    if (!grades) return std::unexpected(grades.error());
    scale.windowForm = false;
    // The eleven marks mean something only in the window's form, so none are left behind here. The
    // new grading::Scale below likewise drops any earlier grades, all but the rounding rule.
    scale.lowestMarks = {};
    const grading::RoundingRule rounding = scale.grades.rounding;
    scale.grades = grading::Scale{};
    scale.grades.rounding = rounding;
    scale.grades.hasPoints = columns.points.has_value();
    scale.grades.pointsName = columns.pointsName;
    scale.grades.hasComment = columns.comment.has_value();
    scale.grades.hasClass = columns.classes.has_value();
    for (ReadGrade& grade : *grades) scale.grades.grades.push_back(std::move(grade.grade));
    return scale;
}

// A cell of a scale written back: quoted where CSV needs it.
std::string Field(std::string_view text, char delimiter) {
    if (text.find_first_of(std::string{delimiter, '"', '\r', '\n'}) == std::string_view::npos)
        return std::string(text);
    std::string quoted = "\"";
    // A quote inside is doubled, so B"1 is written as "B""1". A comma alone needs no quotes where
    // the delimiter is a semicolon.
    for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string NumberField(std::string text, bool decimalComma) {
    // Undoes the comma step of AsRead, so 90.5 is written as 90,5. Grouping points are not put
    // back: a mark typed as 1.000 is written as 1000.
    if (decimalComma) std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

std::string WindowFormText(const Scale& scale, char delimiter) {
    std::string text = std::string(kHeader[0]) + delimiter + std::string(kHeader[1]) + "\n";
    const grading::GradeScale& usual = grading::GetGradeScale();
    // Marks and letters are matched by position alone, so both must run in the order of the
    // passing rows. No row of F is written, and the reader does not need one.
    for (std::size_t row = 0; row < kPassingGradeCount; ++row)
        text += std::string(usual.passingRows[row].letter) + delimiter +
                NumberField(scale.lowestMarks[row], scale.decimalComma) + "\n";
    return text;
}

std::string OwnScaleText(const Scale& scale, char delimiter) {
    const grading::Scale& grades = scale.grades;
    std::string text = std::string(kHeader[0]) + delimiter + std::string(kHeader[1]);
    // The extra columns are written in this fixed order, whatever order the file had, and the
    // cells of each row below must follow it. Points go out under their own heading, which may
    // need quotes.
    if (grades.hasPoints) text += delimiter + Field(grades.pointsName, delimiter);
    if (grades.hasComment) text += delimiter + std::string(kComment);
    if (grades.hasClass) text += delimiter + std::string(kClass);
    text += "\n";
    for (const grading::ScaleGrade& grade : grades.grades) {
        text += Field(grade.label, delimiter) + delimiter +
                NumberField(grade.lowestMark, scale.decimalComma);
        if (grades.hasPoints) text += delimiter + NumberField(grade.points, scale.decimalComma);
        if (grades.hasComment) text += delimiter + Field(grade.comment, delimiter);
        if (grades.hasClass) text += delimiter + Field(grade.classText, delimiter);
        text += "\n";
    }
    return text;
}

}  // namespace

Scale UsualScale() {
    Scale scale;
    const grading::GradeScale& usual = grading::GetGradeScale();
    // The marks are filled in beside the grades because WindowFormText writes from `lowestMarks`
    // and not from the grades.
    for (std::size_t row = 0; row < kPassingGradeCount; ++row)
        scale.lowestMarks[row] = usual.passingRows[row].defaultLowestMark;
    scale.grades = grading::UsualWindowScale();
    return scale;
}

std::expected<Scale, Failure> ScaleFromList(std::string_view list, bool decimalPoint) {
    // One semicolon anywhere settles it: "90,5;85" splits into 90,5 and 85, with the comma read as
    // a decimal mark unless `decimalPoint` is set.
    const char separator = list.find(';') != std::string_view::npos ? ';' : ',';
    Scale scale;
    scale.decimalComma = separator == ';' && !decimalPoint;
    std::array<std::string, kPassingGradeCount> typed;
    std::size_t count = 0;
    for (;;) {
        const std::size_t end = list.find(separator);
        // Texts past the last place are counted but not stored, so the array is not overrun and
        // the failure can give the true number. At the last text `end` is npos, and substr takes
        // all that is left.
        if (count < kPassingGradeCount) typed[count] = list.substr(0, end);
        ++count;
        // Must come before remove_prefix, as npos + 1 wraps round to 0 and the loop would not end.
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
    // Made only once the descriptor is known to be good, and kept until the reading below has
    // returned. ScaleFromDescriptor does not close it itself.
    const FileDescriptor keep{fd};
    return ScaleFromDescriptor(fd, path, decimalPoint);
}

std::expected<Scale, Failure> ScaleFromDescriptor(int fd, const std::string& path,
                                                  bool decimalPoint) {
    CsvRowReader reader(fd);
    const auto layout = reader.layout();
    if (!layout) return std::unexpected(InFile(layout.error(), path));
    Scale scale;
    // The delimiter decides how numbers are read, so the layout is asked for before any row.
    scale.decimalComma = layout->delimiter == ';' && !decimalPoint;
    const auto header = reader.next();
    if (!header) return std::unexpected(InFile(header.error(), path));
    if (*header == nullptr)
        return std::unexpected(FileFailure(Failure::Kind::ScaleFileHeader, path, 1));
    const auto columns = HeaderColumns(**header, path);
    if (!columns) return std::unexpected(columns.error());
    const auto rows = ReadRows(reader, path);
    if (!rows) return std::unexpected(rows.error());
    const auto rounding = Rounding(*rows, path);
    if (!rounding) return std::unexpected(rounding.error());
    // Set before the form is chosen, as the rounding row may stand in either; both builders keep
    // the rule.
    if (*rounding) scale.grades.rounding = **rounding;
    if (IsWindowForm(*rows, *columns, scale.decimalComma))
        return WindowFormScale(*rows, path, std::move(scale));
    return OwnScale(*rows, *columns, path, std::move(scale));
}

std::optional<Scale> ScaleFromPreset(std::string_view name, bool decimalComma) {
    std::optional<grading::Scale> grades = grading::PresetScale(name);
    if (!grades) return std::nullopt;
    // The window's preset also needs its eleven marks, which UsualScale supplies; the grades it
    // brings are then replaced by the preset's own.
    Scale scale = name == grading::kWindowPreset ? UsualScale() : Scale{};
    // `windowForm` starts out true, so it must be cleared for other presets, or ScaleText would
    // write eleven empty marks.
    scale.windowForm = name == grading::kWindowPreset;
    scale.grades = std::move(*grades);
    scale.decimalComma = decimalComma;
    return scale;
}

std::string ScaleText(const Scale& scale) {
    // Semicolons go with decimal commas, the same pairing ScaleFromDescriptor infers from the
    // delimiter, so a decimal comma never splits a cell when the text is read back.
    const char delimiter = scale.decimalComma ? ';' : ',';
    std::string text =
        scale.windowForm ? WindowFormText(scale, delimiter) : OwnScaleText(scale, delimiter);
    if (scale.grades.rounding.kind != grading::RoundingRule::Kind::Exact)
        text += std::string(kRounding) + delimiter + scale.grades.rounding.text() + "\n";
    return text;
}

}  // namespace classlist
