// The column a "no column" message suggests: by the words of the headers,
// and by what the first data rows hold.

#include "classlist/mark_like.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace classlist {
namespace {

using Wanted = MarkLikeColumns::Wanted;

// One cell of a case. It owns its text, while its kind and number have defaults, so a case that
// needs only a text can give just that.
struct Data {
    std::string text;
    CellKind kind = CellKind::Text;
    double number = 0;
};

// A header and its data rows with the suggestion they should lead to. The last two fields have
// defaults, so cases that look for marks with no column taken leave them out.
struct MarkLikeCase {
    const char* name;
    std::vector<std::string> header;
    std::vector<std::vector<Data>> rows;
    // Counted from 0: "Punkte" as the fourth header is 3. nullopt means that no column is
    // suggested.
    std::optional<std::size_t> expected;
    Wanted wanted = Wanted::Marks;
    // Columns already in use, counted from 0 like `expected`: with {1}, "Mark" is passed over and
    // "Punkte" at 2 is suggested.
    std::vector<std::size_t> taken = {};
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MarkLikeCase. Without it a failure would show the bytes of the struct.
void PrintTo(const MarkLikeCase& c, std::ostream* out) {
    *out << c.name;
}

std::vector<std::vector<Data>> Texts(std::initializer_list<std::vector<const char*>> rows) {
    std::vector<std::vector<Data>> data;
    for (const auto& row : rows) {
        data.emplace_back();
        // Each cell keeps the kind Text, even for "34", so cases built this way test that numbers
        // are told by their characters.
        for (const char* text : row) data.back().push_back({text});
    }
    return data;
}

class SuggestsAColumn : public testing::TestWithParam<MarkLikeCase> {};

TEST_P(SuggestsAColumn, ByItsHeaderAndItsData) {
    const MarkLikeCase& c = GetParam();
    // `c` refers to the suite's own parameter, so the header and the taken columns outlive
    // `columns`.
    MarkLikeColumns columns(c.header, c.wanted, c.taken);
    // All rows are passed on, even past kRows: stopping there is left to `columns`.
    for (const std::vector<Data>& data : c.rows) {
        std::vector<Cell> cells;
        // Copied by name because Data and Cell order kind and number differently.
        for (const Data& d : data)
            cells.push_back({.text = d.text, .number = d.number, .kind = d.kind});
        columns.look(Row{.cells = cells, .line = 0});
    }
    EXPECT_EQ(columns.best(), c.expected);
}

const Data kNumberCell{.text = "34", .kind = CellKind::Number, .number = 34};
// A date has a number too, so the kind is what sets it apart from kNumberCell.
const Data kDateCell{.text = "2024-03-01", .kind = CellKind::Date, .number = 45352};

// Twenty rows of remarks, then rows of numbers past the rows looked at.
std::vector<std::vector<Data>> RemarksThenNumbers() {
    std::vector<std::vector<Data>> rows(MarkLikeColumns::kRows, {{"Ann"}, {"late"}});
    // Needs kRows to be at least 3. With this row, kRows + 1 rows stand before the first number.
    rows.insert(rows.begin() + 3, {{""}, {""}});  // a blank row does not count
    for (int i = 0; i < 30; ++i) rows.push_back({{"Bob"}, {"30"}});
    return rows;
}

// Several cases set one rule against another. "Test" without data wins over Q1 with 34 and 28, as
// a word goes before numbers. "Note" has its word but holds two remarks to one number, so nothing
// is suggested, while "Score" with two numbers to one "absent" is. Without a word, B with two
// numbers wins over A with one, and ID loses to Q1 though all its cells are digits. For full
// marks, "Total" holding 40 is not enough. The lambda makes each name part of a test's name, so
// names must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Columns, SuggestsAColumn,
    testing::Values(
        MarkLikeCase{
            "AWordForMarks", {"Name", "Vorname", "Geburtsdatum", "Punkte", "Bemerkung"}, {}, 3},
        MarkLikeCase{"InCapitalsBeyondAscii", {"Name", "PRÜFUNG"}, {}, 1},
        MarkLikeCase{"InACompoundWord", {"Name", "Gesamtpunkte"}, {}, 1},
        MarkLikeCase{"WordsOfOtherThingsWin",
                     {"Student name", "Full mark", "Points Possible", "Max points", "Out of",
                      "Test date", "Notes"},
                     Texts({{"Ann", "40", "40", "40", "40", "3", "7"}}),
                     std::nullopt},
        MarkLikeCase{"NotTheResultsOfARunBefore",
                     {"Name", "Percentage", "Grade (Test 1)", "CGPA", "Class"},
                     Texts({{"Ann", "87", "87", "3.7", "4"}}),
                     std::nullopt},
        MarkLikeCase{"AWordForMarksOverRemarks",
                     {"Name", "Note"},
                     Texts({{"Ann", "late"}, {"Bob", "ill"}, {"Cid", "2"}}),
                     std::nullopt},
        MarkLikeCase{"AWordForMarksOverAbsentees",
                     {"Name", "Score"},
                     Texts({{"Ann", "34"}, {"Bob", "absent"}, {"Cid", ""}, {"Dan", "28"}}),
                     1},
        MarkLikeCase{"NumbersWithoutAWord",
                     {"Name", "ID", "Q1", "Comment"},
                     Texts({{"Ann", "10234", "34", "late"},
                            {"Bob", "10235", "absent", ""},
                            {"Cid", "10236", "28", ""}}),
                     2},
        MarkLikeCase{
            "IdsYearsAndDatesAreNoMarks",
            {"Name", "Ref", "Born", "Sat"},
            Texts({{"Ann", "10234", "2009", "01/03/2024"}, {"Bob", "10235", "2010", "12:30"}}),
            std::nullopt},
        MarkLikeCase{"AWordBeforeNumbers",
                     {"Name", "Q1", "Test"},
                     Texts({{"Ann", "34", ""}, {"Bob", "28", ""}}),
                     2},
        MarkLikeCase{"TheMostNumbersWithoutAWord",
                     {"Name", "A", "B"},
                     Texts({{"Ann", "34", "30"}, {"Bob", "", "28"}}),
                     2},
        MarkLikeCase{
            "TheLeftmostOfEquals", {"Name", "Test 1", "Test 2"}, Texts({{"Ann", "34", "30"}}), 1},
        MarkLikeCase{
            "NotAColumnTakenAlready", {"Name", "Mark", "Punkte"}, {}, 2, Wanted::Marks, {1}},
        MarkLikeCase{
            "AYearsGradeIsNoMark", {"Name", "Grade", "Grade %"}, Texts({{"Ann", "7", "87"}}), 2},
        MarkLikeCase{"NumberCellsAreNumbersAndDateCellsNot",
                     {"Name", "T1", "T2"},
                     {{{"Ann"}, kNumberCell, kDateCell}, {{"Bob"}, kNumberCell, kDateCell}},
                     1},
        MarkLikeCase{
            "OnlyTheFirstRowsAreLooked", {"Name", "X"}, RemarksThenNumbers(), std::nullopt},
        MarkLikeCase{"AFullMarkByItsWords",
                     {"Name", "Mark", "Max. points"},
                     Texts({{"Ann", "34", "40"}}),
                     2,
                     Wanted::FullMarks,
                     {1}},
        MarkLikeCase{"AFullMarkNeverByNumbersAlone",
                     {"Name", "Mark", "Total"},
                     Texts({{"Ann", "34", "40"}}),
                     std::nullopt,
                     Wanted::FullMarks,
                     {1}},
        MarkLikeCase{"NothingInAnEmptyHeader", {}, {}, std::nullopt}),
    [](const testing::TestParamInfo<MarkLikeCase>& info) { return info.param.name; });

}  // namespace
}  // namespace classlist
